// A sector image of a merged disk: TR-DOS .trd, raw .img or Extended DSK,
// with the tally of what it holds and the report's lines.
#ifndef TOOLS_SECTORS_SECTOR_IMAGE_H_
#define TOOLS_SECTORS_SECTOR_IMAGE_H_

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sectors/disk_merge.h"
#include "sectors/layout.h"
#include "sectors/sector_geometry.h"
#include "sectors/sector_tally.h"

namespace brantor_tools {

enum class ImageFormat { kTrd, kImg, kDsk };

// "TRD", "IMG" or "EDSK".
const char* formatName(ImageFormat format);

struct SectorImage {
  std::vector<uint8_t> bytes;
  std::optional<SectorGeometry> geometry;  // a raw image's; none for an EDSK
  SectorTally tally;
};

// Builds the image of `merged` in `format`; a raw one of `layout` when one is
// given, else of the geometry the disk's sides give (a TRD must have the
// shape of one). Writes the report's lines to `report`. Returns false when
// nothing can be written, with why in `problem` (empty when the EDSK writer
// printed its own message).
bool buildSectorImage(const DiskMerge& merged, ImageFormat format, const std::optional<Layout>& layout,
                      SectorImage& out, std::ostream& report, std::string& problem);

// The report's last words before the image is named:
// "72 sector(s) of 4 x 2 x 9 x 512 from sector 1: 70 good, 2 recovered from
// LATERREAD, 0 bad, 0 missing", or "... on 4 x 2 track sides, each as read:
// ..." for an EDSK, then "; N place(s) no side shows a sector for, filled
// with 00" where there are any; "no sector found" when there is nothing.
std::string describeImage(const DiskMerge& merged, const SectorImage& image,
                          const std::string& laterRead);

}  // namespace brantor_tools

#endif  // TOOLS_SECTORS_SECTOR_IMAGE_H_
