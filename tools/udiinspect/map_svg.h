// The disk at a glance: one cell per sector per track side, coloured by its
// state, with a legend and the counts.
#ifndef TOOLS_UDIINSPECT_MAP_SVG_H_
#define TOOLS_UDIINSPECT_MAP_SVG_H_

#include <string>

#include "sectors/sector_map.h"

namespace brantor_tools {

// Each sector's cell is a rect with the id "tTsSrR" (track, side, sector)
// and a title naming its state; a side with no data is one rect "tTsS"
// as tall as its panel.
std::string mapSvg(const std::string& imageName, const DiskMap& map);

// Maps the image, draws it and writes it to `outPath`, naming the image by
// the last part of `imagePath`. Prints what went wrong.
bool writeDiskMap(const std::string& outPath, const std::string& imagePath,
                  const UdiImage& image, SyncRule rule);

// The fill of each state, and of a side with no data.
const char* stateColour(SectorState state);
inline constexpr const char* kNoDataColour = "#212121";

}  // namespace brantor_tools

#endif  // TOOLS_UDIINSPECT_MAP_SVG_H_
