// The map of a disk read from flux: every sector expected on each side in
// the state the merge of its reads left it in, as the report counts it.
#ifndef TOOLS_FLUX2IMG_MERGE_MAP_H_
#define TOOLS_FLUX2IMG_MERGE_MAP_H_

#include <optional>
#include <string>

#include "sectors/disk_merge.h"
#include "sectors/sector_geometry.h"
#include "sectors/sector_map.h"
#include "sectors/sector_tally.h"

namespace brantor_tools {

// Each side's sectors are those expectedSectors gives it, the ones the
// report judges: good, recovered (good, marked), data CRC error or no data
// (the report's bad), missing; a conflict is marked on the copy kept. The
// caption gives `reported`, the counts the report ends with. An image that
// expects every place of its geometry (a TRD) passes it: then each side of
// the geometry expects those places, as the report counts them.
DiskMap mapOfMerge(const DiskMerge& disk, const SectorTally& reported,
                   const std::optional<SectorGeometry>& everyPlace = std::nullopt);

// "72 sector(s): 68 good, 2 recovered, 1 bad, 1 missing, 0 in conflict", as
// the report's last line counts them.
std::string mergeCaption(const SectorTally& tally);

}  // namespace brantor_tools

#endif  // TOOLS_FLUX2IMG_MERGE_MAP_H_
