// Which sectors a track side is expected to hold, judged by that side and
// its neighbours, never by one geometry for the whole disk: a disk may mix
// formats from track to track.
#ifndef TOOLS_SECTORS_EXPECTED_SECTORS_H_
#define TOOLS_SECTORS_EXPECTED_SECTORS_H_

#include <cstdint>
#include <vector>

#include "sectors/disk_merge.h"
#include "sectors/sector_tally.h"

namespace brantor_tools {

// The sectors any read shows on the side, and those that every formatted
// neighbour on the same side (the cylinders before and after it that show
// any sector) shows, when the side shows one of those too or nothing at
// all. A sector lost in every read between two tracks of one format is so
// expected; a track of another format expects nothing of its neighbours,
// and an unformatted side (read, and not one mark found) expects nothing at
// all. In number order.
std::vector<SectorKey> expectedSectors(const DiskMerge& disk, uint32_t cylinder, uint32_t side);

}  // namespace brantor_tools

#endif  // TOOLS_SECTORS_EXPECTED_SECTORS_H_
