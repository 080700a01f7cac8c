/*
 * Builds a flat sector image by walking the geometry in track, side, sector order and appending
 * one block of equal size for each sector, found or not.
 */
#include "sectors/raw_sectors.h"

#include <cassert>


namespace brantor_tools {
namespace {

// Sector numbers past 255 are never found.
const SectorRead* placed(const DiskSides& disk, const SectorGeometry& g, uint32_t track,
                         uint32_t side, uint32_t sector) {
  // Tested before the cast below, which would turn sector 256 into 0 and find the wrong one.
  if (track >= disk.cylinders || side >= disk.sides || sector > 255) return nullptr;
  return pickSector(disk.at(track, side), static_cast<uint8_t>(sector), g.sizeCode);
}

}  // namespace

std::vector<uint8_t> rawSectors(const DiskSides& disk, const SectorGeometry& geometry,
                                uint8_t fill) {
  assert(geometry.sizeCode <= 3);
  std::vector<uint8_t> image;
  image.reserve(geometry.imageBytes());
  for (uint32_t track = 0; track < geometry.tracks; ++track)
    for (uint32_t side = 0; side < geometry.sides; ++side)
      for (uint32_t i = 0; i < geometry.sectors; ++i) {
        const SectorRead* s = placed(disk, geometry, track, side, geometry.firstSector + i);
        // Data of another length is replaced by fill too: one short or long block would shift
        // every sector after it.
        if (s != nullptr && s->data.size() == geometry.sectorBytes())
          image.insert(image.end(), s->data.begin(), s->data.end());
        else
          image.insert(image.end(), geometry.sectorBytes(), fill);
      }
  return image;
}

SectorGeometry trdosGeometry(uint32_t tracks, uint32_t sides) {
  return SectorGeometry{tracks, sides, 1, 16, 1};
}

}  // namespace brantor_tools
