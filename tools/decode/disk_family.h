// Which family of MFM disk a capture holds: IBM's (ID and data records,
// the PC, Spectrum, CPC, Atari ST and their kin) or AmigaDOS's (whole
// tracks of sectors with checksums), judged by what the first track sides
// read as either.
#ifndef TOOLS_DECODE_DISK_FAMILY_H_
#define TOOLS_DECODE_DISK_FAMILY_H_

#include <vector>

#include "decode/side_flux.h"
#include "decode/window_advice.h"

namespace brantor_tools {

enum class DiskFamily { kNone, kIbm, kAmiga };

// "IBM", "Amiga", or "unknown" for kNone.
const char* familyName(DiskFamily family);

// The family whose sectors the sides show more of, from revolution 1 of
// their first read at the advised window: the first few sides that show
// any sector are judged, so that a disk costs a few decodes more at most.
// kNone when none shows a sector of either.
DiskFamily findFamily(const std::vector<SideFlux>& sides, const WindowAdvice& advice);

}  // namespace brantor_tools

#endif  // TOOLS_DECODE_DISK_FAMILY_H_
