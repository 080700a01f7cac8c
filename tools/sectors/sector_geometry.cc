#include "sectors/sector_geometry.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace brantor_tools {
namespace {

// A side's shape: its lowest and highest sector number and its size code.
using Shape = std::tuple<uint8_t, uint8_t, uint8_t>;

uint8_t usualSizeCode(const SideRead& side) {
  std::map<uint8_t, size_t> counts;
  for (const SectorRead& s : side.sectors) ++counts[s.sizeCode];
  return std::max_element(counts.begin(), counts.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

Shape shapeOf(const SideRead& side) {
  const auto [low, high] = std::minmax_element(
      side.sectors.begin(), side.sectors.end(),
      [](const SectorRead& a, const SectorRead& b) { return a.sector < b.sector; });
  return {low->sector, high->sector, usualSizeCode(side)};
}

}  // namespace

std::optional<SectorGeometry> usualGeometry(const DiskRead& disk) {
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
