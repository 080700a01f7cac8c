#include "sectors/expected_sectors.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace brantor_tools {
namespace {

std::vector<SectorKey> common(const std::vector<SectorKey>& a, const std::vector<SectorKey>& b) {
  std::vector<SectorKey> both;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
  return both;
}

// What every formatted neighbour shows; empty when none is formatted. At
// the first or last cylinder the one beyond the single neighbour stands in
// for the missing one, so that a neighbour with a sector of its own (an
// extra one on a protected track) is not taken for the format there too.
std::vector<SectorKey> neighboursShow(const DiskMerge& disk, uint32_t cylinder, uint32_t side) {
  const int64_t c = cylinder;
  const int64_t before = c > 0 ? c - 1 : c + 2;
  const int64_t after = c + 1 < int64_t{disk.cylinders} ? c + 1 : c - 2;
  std::optional<std::vector<SectorKey>> shown;
  for (const int64_t n : {before, after}) {
    if (n < 0 || n >= disk.cylinders) continue;
    const std::vector<SectorKey> keys = shownSectors(disk.at(static_cast<uint32_t>(n), side).side);
    if (keys.empty()) continue;
    shown = shown ? common(*shown, keys) : keys;
  }
  return shown ? *shown : std::vector<SectorKey>{};
}

}  // namespace

std::vector<SectorKey> expectedSectors(const DiskMerge& disk, uint32_t cylinder, uint32_t side) {
  if (disk.at(cylinder, side).side.unformatted()) return {};
  std::vector<SectorKey> own = shownSectors(disk.at(cylinder, side).side);
  const std::vector<SectorKey> around = neighboursShow(disk, cylinder, side);
  if (!own.empty() && common(own, around).empty()) return own;
  std::vector<SectorKey> all;
  std::set_union(own.begin(), own.end(), around.begin(), around.end(), std::back_inserter(all));
  return all;
}

}  // namespace brantor_tools
