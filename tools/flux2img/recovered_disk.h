// What the reads of a disk add up to: every side's merge as one disk, for
// the image writers and the tallies the sector tools share.
#ifndef TOOLS_FLUX2IMG_RECOVERED_DISK_H_
#define TOOLS_FLUX2IMG_RECOVERED_DISK_H_

#include <cstddef>
#include <ostream>

#include "flux2img/disk_recovery.h"
#include "sectors/disk_merge.h"

namespace brantor_tools {

// Every side's merge, track by track; a side 1 when any side 1 was read (a
// side 1 read alone makes a one-sided disk). The merges are moved out of
// `outcome`: what else it holds stays.
DiskMerge diskMergeOf(DiskOutcome& outcome);

// Sectors whose ID record failed its CRC in every read, so that no tally of
// sector IDs can count them: at least as many as one read saw ID records
// beyond the IDs ever read well. Writes a line for each side with any and
// returns how many.
size_t reportUnreadIds(const DiskOutcome& outcome, std::ostream& report);

// A line for each sector read only by decoding on past the index, and for
// each side where the index cut a record that no flux after it finished.
// Returns the IDs so cut: sectors that no tally of sector IDs can count.
size_t reportIndexCrossings(const DiskOutcome& outcome, std::ostream& report);

}  // namespace brantor_tools

#endif  // TOOLS_FLUX2IMG_RECOVERED_DISK_H_
