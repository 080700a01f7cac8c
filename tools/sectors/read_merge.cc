/*
 * Merges a second read of a disk into the first, side by side and sector by sector. Sectors are
 * paired by ID and by how many equal IDs precede them, so repeated IDs on a side stay apart. The
 * work is done on a copy that replaces `merged` only when no side conflicts.
 */
#include "sectors/read_merge.h"

#include <optional>

namespace brantor_tools {
namespace {

// Where the `occurrence`-th sector with this ID stands on the side.
std::optional<size_t> findCopy(const SideRead& side, const SectorRead& id, size_t occurrence) {
  // The count drops only on a matching ID, as && skips the decrement otherwise.
  for (size_t i = 0; i < side.sectors.size(); ++i)
    if (side.sectors[i].sameId(id) && occurrence-- == 0) return i;
  return std::nullopt;
}

size_t occurrencesBefore(const SideRead& side, size_t index) {
  size_t n = 0;
  for (size_t i = 0; i < index; ++i) n += side.sectors[i].sameId(side.sectors[index]) ? 1 : 0;
  return n;
}

std::string sectorName(uint32_t cylinder, uint32_t side, const SectorRead& s) {
  return "track " + std::to_string(cylinder) + " side " + std::to_string(side) + " sector " +
         std::to_string(s.sector);
}

// A sector of `next` that `merged` lacks goes after the one that comes
// before it in `next`, so that the track order stays as read.
bool mergeSide(SideRead& merged, const SideRead& next, uint32_t cylinder, uint32_t side,
               std::string& difference) {
  // With 1, 3 in `merged` and 1, 2, 3 in `next`, sector 1 sets the cursor to 1, 2 is inserted
  // there, and 3 is then found at index 2.
  size_t cursor = 0;  // where the next new sector goes
  for (size_t i = 0; i < next.sectors.size(); ++i) {
    const SectorRead& copy = next.sectors[i];
    const std::optional<size_t> at = findCopy(merged, copy, occurrencesBefore(next, i));
    if (!at) {
      // A bad copy is taken in as well; a later read may replace it with a good one.
      merged.sectors.insert(merged.sectors.begin() + static_cast<std::ptrdiff_t>(cursor), copy);
      ++cursor;
      continue;
    }
    SectorRead& kept = merged.sectors[*at];
    // Only two good copies can contradict each other. The same data under another kind of data
    // mark counts as a conflict too.
    if (kept.good() && copy.good() && (kept.data != copy.data || kept.deleted != copy.deleted)) {
      difference = sectorName(cylinder, side, copy) + " reads well in both with other data";
      return false;
    }
    // A good copy is never replaced, and of two bad ones the earlier stays.
    if (!kept.good() && copy.good()) kept = copy;
    cursor = *at + 1;
  }
  return true;
}

}  // namespace

bool mergeRead(DiskRead& merged, const DiskRead& next, std::string& difference) {
  if (merged.cylinders != next.cylinders || merged.sides != next.sides) {
    difference = std::to_string(next.cylinders) + " cylinder(s) and " +
                 std::to_string(next.sides) + " side(s) instead of " +
                 std::to_string(merged.cylinders) + " and " + std::to_string(merged.sides);
    return false;
  }
  // A conflict may turn up after earlier sides have been changed, so the caller's read must not be
  // touched until the end.
  DiskRead result = merged;
  for (uint32_t cylinder = 0; cylinder < result.cylinders; ++cylinder)
    for (uint32_t side = 0; side < result.sides; ++side) {
      const size_t slot = size_t{cylinder} * result.sides + side;
      if (!mergeSide(result.tracks[slot], next.tracks[slot], cylinder, side, difference))
        return false;
    }
  merged = std::move(result);
  return true;
}

}  // namespace brantor_tools
