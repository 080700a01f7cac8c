// Raw sector images: every sector's data, track by track, side 0 before
// side 1, sectors in number order, with nothing else. A TR-DOS .trd file is
// one of 16 sectors of 256 bytes from sector 1; a PC .img may be any shape.
#ifndef TOOLS_SECTORS_RAW_SECTORS_H_
#define TOOLS_SECTORS_RAW_SECTORS_H_

#include <cstdint>
#include <vector>

#include "sectors/disk_sides.h"
#include "sectors/sector_geometry.h"

namespace brantor_tools {

// Users of sector images expect empty space to read as zeros, as dd and
// ddrescue leave the sectors they could not read.
inline constexpr uint8_t kMissingSectorFill = 0x00;

// A sector with a data CRC error is written as read; one with no data is
// filled with `fill`. REQUIRES: geometry.sizeCode <= 3 (the sizes data is
// read for).
std::vector<uint8_t> rawSectors(const DiskSides& disk, const SectorGeometry& geometry,
                                uint8_t fill);

// 16 sectors of 256 bytes from sector 1, on the tracks and sides given.
SectorGeometry trdosGeometry(uint32_t tracks, uint32_t sides);

}  // namespace brantor_tools

#endif  // TOOLS_SECTORS_RAW_SECTORS_H_
