// Checks a UDI image against the raw sector image of the disk it should
// hold: every sector found by a reader, with a good CRC, the right ID and
// the same bytes.
#ifndef TOOLS_SECTORS_SECTOR_COMPARE_H_
#define TOOLS_SECTORS_SECTOR_COMPARE_H_

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "sectors/layout.h"
#include "udi/udi_image.h"
#include "udi/udi_records.h"

namespace brantor_tools {

struct CompareResult {
  size_t expected = 0;     // sectors the layout has
  size_t matching = 0;     // of them, read back intact
  size_t differences = 0;  // lines reported
};

// Writes one line per difference to `report`.
CompareResult compareSectors(const UdiImage& image, const Layout& layout,
                             const std::vector<uint8_t>& sectors, SyncRule rule,
                             std::ostream& report);

}  // namespace brantor_tools

#endif  // TOOLS_SECTORS_SECTOR_COMPARE_H_
