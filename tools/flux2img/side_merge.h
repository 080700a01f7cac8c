// The reads of one track side merged sector by sector: sectors are matched
// by their ID as read, and each keeps the first copy that read well.
#ifndef TOOLS_FLUX2IMG_SIDE_MERGE_H_
#define TOOLS_FLUX2IMG_SIDE_MERGE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sectors/disk_reads.h"

namespace brantor_tools {

struct SectorConflict {
  size_t sector = 0;   // index into SideMerge::sectors
  uint32_t input = 0;  // the read whose good copy differs from the one kept
};

struct SideMerge {
  std::vector<SectorRead> sectors;  // in track order as first seen
  std::vector<SectorConflict> conflicts;

  size_t goodCount() const;
};

// Merges one read of the side, its sectors in track order. A sector not
// seen before takes its place after the last one this read shares with the
// merge; a copy better than the kept one replaces it (good over bad, data
// over none); a good copy with other data than a good one kept is a
// conflict. Sets each merged sector's `input` to `input`.
void mergeSideRead(SideMerge& merge, std::vector<SectorRead> read, uint32_t input);

}  // namespace brantor_tools

#endif  // TOOLS_FLUX2IMG_SIDE_MERGE_H_
