// An ADF: the 512-byte sectors of an AmigaDOS disk, 80 cylinders of two
// heads, 11 sectors a track side (DD, 901,120 bytes) or 22 (HD, 1,802,240),
// numbered from 0, in cylinder, head, sector order and nothing else. A
// sector not read well is 00 bytes: the format has no way to flag it.
#ifndef TOOLS_SECTORS_ADF_IMAGE_H_
#define TOOLS_SECTORS_ADF_IMAGE_H_

#include <cstdint>
#include <ostream>
#include <vector>

#include "sectors/sector_geometry.h"
#include "sectors/sector_tally.h"
#include "sectors/side_merge.h"

namespace brantor_tools {

// One track side as read, by its physical place.
struct AdfSide {
  uint32_t cylinder = 0;
  uint32_t head = 0;
  const SideMerge* merge = nullptr;
  bool cutByIndex = false;  // every read ended inside a sector begun before the index
};

struct AdfImage {
  std::vector<uint8_t> bytes;
  SectorGeometry geometry;  // 80 x 2 x 11 (or 22) x 512 from sector 0
  SectorTally tally;
};

// The ADF's geometry: DD, or HD when `highDensity`.
SectorGeometry adfGeometry(bool highDensity);

// The ADF of the sides read: HD when a side shows a sector past DD's 11.
// Every place of a side read is expected; the places of sides not read
// (left out by the tracks or side asked for) are filled and counted as
// empty. Writes a line to `report` for each sector not good at first
// (recovered, bad, missing), for a sector held whose info names another
// track, for sectors the ADF cannot hold, and one for a side read that
// shows no AmigaDOS sector at all (a custom or copy-protected track, or an
// unformatted one), whose sectors are then counted missing, and one for a
// side whose reads all end inside a sector the index cut.
AdfImage buildAdfImage(const std::vector<AdfSide>& sides, std::ostream& report);

}  // namespace brantor_tools

#endif  // TOOLS_SECTORS_ADF_IMAGE_H_
