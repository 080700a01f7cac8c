/*
 * Joins the recovered sides into one DiskMerge and accounts for sectors that left no readable ID.
 * The two reports add to one SideCounts, keyed by track and side, and lostBeyondMissing sets those
 * sums against the tally. reportUnreadIds needs the merges still in the outcome, so it has to run
 * before diskMergeOf.
 */
#include "flux2img/recovered_disk.h"

#include <algorithm>
#include <utility>

namespace brantor_tools {
namespace {

bool hasSide0(const DiskOutcome& outcome) {
  return std::any_of(outcome.sides.begin(), outcome.sides.end(),
                     [](const SideOutcome& s) { return s.side == 0; });
}

}  // namespace

DiskMerge diskMergeOf(DiskOutcome& outcome) {
  const bool side0 = hasSide0(outcome);
  uint32_t cylinders = 0, sides = 1;
  for (const SideOutcome& s : outcome.sides) {
    // Tracks count from 0, so a highest track of 79 makes 80 cylinders; a track with no outcome
    // keeps its blank merge.
    cylinders = std::max(cylinders, s.track + 1);
    if (side0 && s.side == 1) sides = 2;
  }
  DiskMerge disk = blankMerge(cylinders, sides);
  for (SideOutcome& s : outcome.sides) disk.at(s.track, side0 ? s.side : 0) = std::move(s.merge);
  return disk;
}

void reportUnreadIds(const DiskOutcome& outcome, std::ostream& report, SideCounts& lost) {
  for (const SideOutcome& s : outcome.sides) {
    const size_t read = s.merge.side.sectors.size();
    // On an unformatted side an ID mark after a lone sync byte is noise.
    if (s.mostIdRecords <= read || s.merge.side.unformatted()) continue;
    // A read that saw 9 ID records on a side with 7 sectors merged leaves 2. The test above keeps
    // this from wrapping below 0.
    const size_t unread = s.mostIdRecords - read;
    lost[{s.track, s.side}] += unread;
    report << "track " << s.track << " side " << s.side << ": " << unread
           << " sector(s) whose ID record failed its CRC in every read\n";
  }
}

void reportIndexCrossings(const DiskOutcome& outcome, std::ostream& report, SideCounts& lost) {
  for (const SideOutcome& s : outcome.sides) {
    for (const SectorKey& key : onlyAcrossIndex(s))
      report << "track " << s.track << " side " << s.side << " sector "
             << unsigned{key.sector} << ": read across the index\n";
    if (s.cutByIndex == 0) continue;
    report << "track " << s.track << " side " << s.side << ": " << s.cutByIndex
           << " record(s) cut by the index, with no flux after it";
    if (s.idsCutByIndex > 0) report << "; " << s.idsCutByIndex << " of them an ID, its sector unread";
    report << "\n";
    if (s.idsCutByIndex > 0) lost[{s.track, s.side}] += s.idsCutByIndex;
  }
}

size_t lostBeyondMissing(const SideCounts& lost, const SectorTally& tally) {
  size_t beyond = 0;
  for (const auto& [where, n] : lost) {
    const auto missing = tally.missingOnSide.find(where);
    const size_t known = missing == tally.missingOnSide.end() ? 0 : missing->second;
    // The counts are unsigned, so a side with fewer lost than missing has to give 0 by a test.
    beyond += n > known ? n - known : 0;
  }
  return beyond;
}

}  // namespace brantor_tools
