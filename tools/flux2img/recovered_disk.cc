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
    cylinders = std::max(cylinders, s.track + 1);
    if (side0 && s.side == 1) sides = 2;
  }
  DiskMerge disk = blankMerge(cylinders, sides);
  for (SideOutcome& s : outcome.sides) disk.at(s.track, side0 ? s.side : 0) = std::move(s.merge);
  return disk;
}

size_t reportUnreadIds(const DiskOutcome& outcome, std::ostream& report) {
  size_t total = 0;
  for (const SideOutcome& s : outcome.sides) {
    const size_t read = s.merge.side.sectors.size();
    // On an unformatted side an ID mark after a lone sync byte is noise.
    if (s.mostIdRecords <= read || s.merge.side.unformatted()) continue;
    const size_t lost = s.mostIdRecords - read;
    total += lost;
    report << "track " << s.track << " side " << s.side << ": " << lost
           << " sector(s) whose ID record failed its CRC in every read\n";
  }
  return total;
}

size_t reportIndexCrossings(const DiskOutcome& outcome, std::ostream& report) {
  size_t ids = 0;
  for (const SideOutcome& s : outcome.sides) {
    for (const SectorKey& key : onlyAcrossIndex(s))
      report << "track " << s.track << " side " << s.side << " sector "
             << unsigned{key.sector} << ": read across the index\n";
    if (s.cutByIndex == 0) continue;
    report << "track " << s.track << " side " << s.side << ": " << s.cutByIndex
           << " record(s) cut by the index, with no flux after it";
    if (s.idsCutByIndex > 0) report << "; " << s.idsCutByIndex << " of them an ID, its sector unread";
    report << "\n";
    ids += s.idsCutByIndex;
  }
  return ids;
}

}  // namespace brantor_tools
