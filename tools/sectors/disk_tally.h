// The tally and report of a whole merged disk, as the image written holds it.
#ifndef TOOLS_SECTORS_DISK_TALLY_H_
#define TOOLS_SECTORS_DISK_TALLY_H_

#include <ostream>

#include "sectors/disk_merge.h"
#include "sectors/sector_geometry.h"
#include "sectors/sector_tally.h"

namespace brantor_tools {

// An image that holds every track side as read (EDSK, UDI): each side is
// judged by the sectors expectedSectors gives it.
SectorTally tallyAsRead(const DiskMerge& disk, ImageKind kind, std::ostream& report);

// A raw image of `geometry` (TRD, IMG), side by side. With `everyPlace` (a
// TRD, or a layout the user gave) every place of the geometry is expected;
// without it only those expectedSectors gives, and the other places are
// filled and counted as empty. An unformatted side's places are filled
// too, with one line for the side: the image claims sectors there that the
// disk never had. Then a line for each sector found that the
// image cannot hold (another number or size, a second copy, a side outside
// the geometry: one line for the side), for a sector held whose ID names
// another track, and for deleted data held as data.
SectorTally tallyRawImage(const DiskMerge& disk, const SectorGeometry& geometry, bool everyPlace,
                          std::ostream& report);

}  // namespace brantor_tools

#endif  // TOOLS_SECTORS_DISK_TALLY_H_
