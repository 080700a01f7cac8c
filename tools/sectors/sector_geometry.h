// The geometry of a sector image (TRD, raw IMG): how many tracks and sides,
// which sector numbers each side holds and how large they are.
#ifndef TOOLS_SECTORS_SECTOR_GEOMETRY_H_
#define TOOLS_SECTORS_SECTOR_GEOMETRY_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "sectors/disk_sides.h"

namespace brantor_tools {

struct SectorGeometry {
  uint32_t tracks = 0;
  uint32_t sides = 0;
  uint32_t firstSector = 1;  // sectors are numbered firstSector, firstSector + 1, ...
  uint32_t sectors = 0;      // per track side
  uint8_t sizeCode = 0;      // 128 << sizeCode bytes each

  // An ID may carry any size code; past 7 there is no size to speak of.
  uint32_t sectorBytes() const { return sizeCode <= 7 ? uint32_t{128} << sizeCode : 0; }
  size_t imageBytes() const { return size_t{tracks} * sides * sectors * sectorBytes(); }
  bool operator==(const SectorGeometry&) const = default;
};

// The geometry the disk's IDs give: the sector numbers and size that most
// of its formatted sides carry (a side's numbers run from its lowest to its
// highest), the tracks up to the last one with a sector on it, and two
// sides when a side 1 has one. Empty when no side has a sector.
std::optional<SectorGeometry> usualGeometry(const DiskSides& disk);

// The geometry of a raw image that holds the sectors the disk's sides hold:
// the size most sectors have, the sector numbers from the lowest to the
// highest that at least a quarter of the sides with sectors of that size
// hold (so that a sector added to one track, as some disks carry, does not
// make every track of the image longer), the tracks up to the last one with
// a sector on it, and two sides when a side 1 has one. Empty when no side
// has a sector.
std::optional<SectorGeometry> heldGeometry(const DiskSides& disk);

// "80 x 2 x 9 x 512 from sector 1"
std::string describe(const SectorGeometry& geometry);

}  // namespace brantor_tools

#endif  // TOOLS_SECTORS_SECTOR_GEOMETRY_H_
