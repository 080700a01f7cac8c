// What became of each sector a disk's geometry expects, over one or more
// reads of the disk.
#ifndef TOOLS_SECTORS_SECTOR_TALLY_H_
#define TOOLS_SECTORS_SECTOR_TALLY_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>

#include "sectors/disk_reads.h"
#include "sectors/sector_geometry.h"

namespace brantor_tools {

struct SectorTally {
  size_t good = 0;       // read well by the first read of the disk
  size_t recovered = 0;  // read well by a later read only
  size_t bad = 0;        // found, but with a data CRC error or without data in every read
  size_t missing = 0;    // no good ID in any read

  size_t expected() const { return good + recovered + bad + missing; }
};

// The sector a sector image holds at an address, or null. Sector numbers
// past 255 are never found.
const SectorRead* expectedSector(const DiskRead& disk, const SectorGeometry& geometry,
                                 uint32_t track, uint32_t side, uint32_t sector);

// Counts the sectors `geometry` expects and writes a line to `report` for
// each one that is not good. `fill` is the byte a raw image fills a sector
// without data with; without it (EDSK) such sectors are flagged or left
// out. A raw image also gets a line for each sector outside the geometry.
SectorTally tallySectors(const DiskRead& disk, const SectorGeometry& geometry,
                         std::optional<uint8_t> fill, std::ostream& report);

}  // namespace brantor_tools

#endif  // TOOLS_SECTORS_SECTOR_TALLY_H_
