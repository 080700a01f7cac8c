/*
 * Works out the shape of a raw sector image from the IDs read off a disk. One route,
 * usualGeometry, lets each side vote once with its whole shape; the other, heldGeometry, picks the
 * commonest size over all sectors and then the numbers that enough sides hold. Both walk every
 * cylinder and side, and return nothing when no sector turns up. That check has to come before the
 * helpers' results are used, since they dereference what max_element finds.
 */
#include "sectors/sector_geometry.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace brantor_tools {
namespace {

// A side's shape: its lowest and highest sector number and its size code.
using Shape = std::tuple<uint8_t, uint8_t, uint8_t>;

// Needs a side with at least one sector. The map is ordered and max_element keeps the first
// maximum, so a tie goes to the smaller size code.
uint8_t usualSizeCode(const SideRead& side) {
  std::map<uint8_t, size_t> counts;
  for (const SectorRead& s : side.sectors) ++counts[s.sizeCode];
  return std::max_element(counts.begin(), counts.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

// Gaps do not show: a side holding 1, 2 and 9 has the same low and high as one holding 1 to 9. An
// empty side would dereference end(), so callers skip those.
Shape shapeOf(const SideRead& side) {
  const auto [low, high] = std::minmax_element(
      side.sectors.begin(), side.sectors.end(),
      [](const SectorRead& a, const SectorRead& b) { return a.sector < b.sector; });
  return {low->sector, high->sector, usualSizeCode(side)};
}

// Each sector read counts here, so a side with many small sectors weighs more than one with a few
// large ones.
uint8_t commonestSizeCode(const DiskSides& disk) {
  std::map<uint8_t, size_t> counts;
  for (uint32_t c = 0; c < disk.cylinders; ++c)
    for (uint32_t h = 0; h < disk.sides; ++h)
      for (const SectorRead& s : disk.at(c, h).sectors) ++counts[s.sizeCode];
  return std::max_element(counts.begin(), counts.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

// How many sides hold each sector number of this size, and how many hold
// any sector of it.
size_t countHolders(const DiskSides& disk, uint8_t sizeCode, std::map<uint8_t, size_t>& holders) {
  size_t sides = 0;
  for (uint32_t c = 0; c < disk.cylinders; ++c)
    for (uint32_t h = 0; h < disk.sides; ++h) {
      // A set, so that a number found twice on one side still counts as one holder.
      std::set<uint8_t> numbers;
      for (const SectorRead& s : disk.at(c, h).sectors)
        if (s.sizeCode == sizeCode) numbers.insert(s.sector);
      for (uint8_t n : numbers) ++holders[n];
      sides += numbers.empty() ? 0 : 1;
    }
  return sides;
}

}  // namespace

std::optional<SectorGeometry> heldGeometry(const DiskSides& disk) {
  SectorGeometry g;
  for (uint32_t cylinder = 0; cylinder < disk.cylinders; ++cylinder)
    for (uint32_t side = 0; side < disk.sides; ++side)
      if (!disk.at(cylinder, side).sectors.empty()) {
        // Cylinders come in rising order, so the last assignment stands for the highest one used,
        // and empty cylinders below it stay in the count.
        g.tracks = cylinder + 1;
        g.sides = std::max(g.sides, side + 1);
      }
  if (g.tracks == 0) return std::nullopt;
  g.sizeCode = commonestSizeCode(disk);
  std::map<uint8_t, size_t> holders;
  const size_t sides = countHolders(disk, g.sizeCode, holders);
  size_t most = 0;
  for (const auto& entry : holders) most = std::max(most, entry.second);
  // Where numbers are spread thinner than that, the commonest ones.
  const size_t enough = std::min(most, (sides + 3) / 4);
  std::optional<uint32_t> low, high;
  for (const auto& [number, count] : holders) {
    // With 160 sides the bar is (160 + 3) / 4 = 40: a number on 40 sides counts, one on 39 does
    // not, unless no number reaches 40.
    if (count < enough) continue;
    if (!low) low = number;
    high = number;
  }
  // Both are set by now: the number held by the most sides always reaches the bar.
  g.firstSector = *low;
  // Numbers inside the range that missed the bar still get a place, so 1 and 9 alone give 9
  // sectors.
  g.sectors = *high - *low + 1;
  return g;
}

std::optional<SectorGeometry> usualGeometry(const DiskSides& disk) {
  std::map<Shape, size_t> shapes;
  SectorGeometry g;
  for (uint32_t cylinder = 0; cylinder < disk.cylinders; ++cylinder)
    for (uint32_t side = 0; side < disk.sides; ++side) {
      const SideRead& read = disk.at(cylinder, side);
      if (read.sectors.empty()) continue;
      ++shapes[shapeOf(read)];
      g.tracks = cylinder + 1;
      g.sides = std::max(g.sides, side + 1);
    }
  if (shapes.empty()) return std::nullopt;
  // Of shapes equally common the lowest wins: max_element keeps the first.
  const auto usual = std::max_element(
      shapes.begin(), shapes.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  const auto [low, high, sizeCode] = usual->first;
  g.firstSector = low;
  // Counted in 32 bits, because numbers 0 to 255 make 256 sectors, more than a byte holds.
  g.sectors = uint32_t{high} - low + 1;
  g.sizeCode = sizeCode;
  return g;
}

std::string describe(const SectorGeometry& g) {
  return std::to_string(g.tracks) + " x " + std::to_string(g.sides) + " x " +
         std::to_string(g.sectors) + " x " + std::to_string(g.sectorBytes()) + " from sector " +
         std::to_string(g.firstSector);
}

}  // namespace brantor_tools
