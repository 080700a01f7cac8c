// Copies of brantor's images for readers that want three flagged A1 bytes
// before every mark and the format's reference checksum.
//
// Brantor records a sync flag wherever its decoder locked on a sync pattern.
// The last cells of a 00 run and the first A1 pattern also form the C2
// pattern, so the usual 00 00 A1 A1 A1 comes out as 00 00 14 52 A1 A1 with
// 14 and 52 flagged: one flagged A1 short of what such readers look for.
#ifndef TOOLS_COMMON_STRICT_COPY_H_
#define TOOLS_COMMON_STRICT_COPY_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/udi_image.h"

namespace brantor_tools {

struct SyncRepair {
  size_t marks = 0;      // ID and data marks seen
  size_t rewritten = 0;  // of them, with a sync run that had to change
  size_t tooEarly = 0;   // marks fewer than three bytes from the track start
};

// Rewrites the flagged run before every ID and data mark (a mark right after
// a flagged A1) so that the three bytes before the mark are flagged A1s and
// no flagged byte remains before them; those earlier flagged bytes stand
// where the 00 run was written and become unflagged 00.
SyncRepair repairSyncRuns(UdiTrack& track);

// The file with every track repaired and the reference checksum; same size,
// header unchanged.
std::vector<uint8_t> makeStrictCopy(const std::vector<uint8_t>& file, const UdiImage& image,
                                    SyncRepair& total);

}  // namespace brantor_tools

#endif  // TOOLS_COMMON_STRICT_COPY_H_
