// Copies of brantor's images for readers that read as a real controller does
// (see strict_reader.h) and check the format's reference checksum.
//
// Brantor records a sync flag wherever its decoder locked on a sync pattern.
// The last cells of a 00 run and the first A1 pattern also form the C2
// pattern, so the usual 00 00 A1 A1 A1 comes out as 00 00 14 52 A1 A1 with
// 14 and 52 flagged: one flagged A1 short of what such readers look for. And
// a false sync behind a record's CRC leaves the gap after it misframed (see
// gap_fill.h), which ends READ SECTOR when it lies between an ID and its data.
#ifndef TOOLS_UDI_STRICT_COPY_H_
#define TOOLS_UDI_STRICT_COPY_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "udi/udi_image.h"

namespace brantor_tools {

struct StrictRepair {
  size_t marks = 0;     // ID and data marks seen
  size_t syncRuns = 0;  // of them, with a sync run that had to change
  size_t noRoom = 0;    // marks fewer than three bytes after the track start or the record before
  size_t gaps = 0;      // gaps behind a record's CRC that had to change
};

// Repairs one track in place; its length and the place of every record stay.
//  - Before every ID and data mark (a mark right after a flagged A1, as
//    brantor's lenient readers find them) the three bytes become flagged A1s
//    and the flagged bytes before them, back to the record before, become
//    unflagged 00: they stand where the 00 run was written.
//  - Every gap behind a record's CRC, up to the sync run before the next
//    mark (a record mark, or the index mark FC after flagged C2), becomes 4E
//    bytes and then the 00 bytes before that run (see fillGap). A gap that
//    meets no mark before the track ends is 4E to the end, as a controller
//    writes it up to the index.
//  - Records (marks, ID, data and CRC bytes, good or bad) are never changed.
//    A data mark without a good ID before it has no known end: nothing behind
//    it is taken for a gap.
StrictRepair repairTrack(UdiTrack& track);

// The first step alone, the sync runs, with the gaps left as read: what a
// copy held before the gaps were rewritten. Strict readers lose the sectors
// behind a misframed gap from such a copy.
StrictRepair repairSyncRuns(UdiTrack& track);

// The file with every track repaired and the reference checksum; same size,
// header unchanged.
std::vector<uint8_t> makeStrictCopy(const std::vector<uint8_t>& file, const UdiImage& image,
                                    StrictRepair& total);

}  // namespace brantor_tools

#endif  // TOOLS_UDI_STRICT_COPY_H_
