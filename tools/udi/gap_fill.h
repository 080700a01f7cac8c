// The gaps behind records, rewritten the way a controller writes them.
//
// Behind a record's CRC the decoder can lock on a false sync: when the CRC's
// low byte is x1, 0A or 8A, its last cells and those of the first 4E form the
// C2 pattern 0x5224, which ends on a clock cell. The gap is then framed on
// its clock cells, flagged where it locked (4E reads as 12, 00 as FF), up to
// the next A1 run, which frames it right again. Strict readers look for the
// data mark in the bytes behind an ID and take nothing there but 4E and 00.
#ifndef TOOLS_UDI_GAP_FILL_H_
#define TOOLS_UDI_GAP_FILL_H_

#include <cstddef>

#include "udi/udi_image.h"

namespace brantor_tools {

// The 00 bytes a controller writes before an A1 or C2 sync run, at double
// and high density alike.
inline constexpr size_t kSyncZeros = 12;

// Rewrites the track's bytes [begin, end) without sync flags: 4E bytes, then,
// when a sync run starts at `end`, the 00 bytes before it (kSyncZeros, or
// the unflagged 00 bytes already standing at the gap's end when there are
// more, never more than the gap holds). A gap that already reads as 4E bytes
// then 00 bytes, none flagged, is left as it is. Returns whether anything
// changed. REQUIRES: begin <= end <= the track's length.
bool fillGap(UdiTrack& track, size_t begin, size_t end, bool syncFollows);

}  // namespace brantor_tools

#endif  // TOOLS_UDI_GAP_FILL_H_
