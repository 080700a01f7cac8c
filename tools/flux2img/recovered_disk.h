// What the reads of a disk add up to: every side's merge as one disk, for
// the image writers and the tallies the sector tools share.
#ifndef TOOLS_FLUX2IMG_RECOVERED_DISK_H_
#define TOOLS_FLUX2IMG_RECOVERED_DISK_H_

#include <cstddef>
#include <ostream>

#include "flux2img/disk_recovery.h"
#include "sectors/disk_merge.h"
#include "sectors/sector_tally.h"

namespace brantor_tools {

// Every side's merge, track by track; a side 1 when any side 1 was read (a
// side 1 read alone makes a one-sided disk). The merges are moved out of
// `outcome`: what else it holds stays.
DiskMerge diskMergeOf(DiskOutcome& outcome);

// Sectors whose ID record failed its CRC in every read, so that no tally of
// sector IDs can count them: at least as many as one read saw ID records
// beyond the IDs ever read well. Writes a line for each side with any and
// adds them to `lost`, side by side.
void reportUnreadIds(const DiskOutcome& outcome, std::ostream& report, SideCounts& lost);

// A line for each sector read only by decoding on past the index, and for
// each side where the index cut a record that no flux after it finished.
// Adds the IDs so cut to `lost`, side by side: sectors that no tally of
// sector IDs can count.
void reportIndexCrossings(const DiskOutcome& outcome, std::ostream& report, SideCounts& lost);

// Of `lost`, the sectors that `tally` does not already count as missing on
// their side: those that only the lost IDs tell of.
size_t lostBeyondMissing(const SideCounts& lost, const SectorTally& tally);

}  // namespace brantor_tools

#endif  // TOOLS_FLUX2IMG_RECOVERED_DISK_H_
