// Which family of MFM disk a capture holds: IBM's (ID and data records,
// the PC, Spectrum, CPC, Atari ST and their kin) or AmigaDOS's (whole
// tracks of sectors with checksums), judged by what the first track sides
// read as either.
#ifndef TOOLS_DECODE_DISK_FAMILY_H_
#define TOOLS_DECODE_DISK_FAMILY_H_

#include <cstddef>
#include <vector>

#include "decode/side_flux.h"
#include "decode/window_advice.h"

namespace brantor_tools {

enum class DiskFamily { kNone, kIbm, kAmiga };

// "IBM", "Amiga", or "unknown" for kNone.
const char* familyName(DiskFamily family);

// Sides that show sectors judged where one shows both families' (a false
// header of one among the other's sectors), and sides tried in all: a disk
// whose first tracks are blank or copy-protected is judged further in.
inline constexpr size_t kFamilySidesJudged = 2;
inline constexpr size_t kFamilyMostSidesTried = 24;

// The sectors of either family that revolution 1 of a side's first read
// shows at `window`, and the disk's sum of them.
struct FamilyTally {
  size_t ibm = 0;
  size_t amiga = 0;
  size_t sidesWithSectors = 0;
  void add(const SideFlux& side, float window);
  // Whether more sides could change the verdict.
  bool undecided() const {
    return sidesWithSectors == 0 || (sidesWithSectors < kFamilySidesJudged && ibm != 0 && amiga != 0);
  }
  // The family with more, kNone with none.
  DiskFamily family() const;
};

// The family whose sectors the sides show more of, from revolution 1 of
// their first read at the advised window: the first side that shows any
// sector is judged (two where it shows both), so that a disk costs two
// decodes more or so. kNone when none shows a sector of either.
DiskFamily findFamily(const std::vector<SideFlux>& sides, const WindowAdvice& advice);

}  // namespace brantor_tools

#endif  // TOOLS_DECODE_DISK_FAMILY_H_
