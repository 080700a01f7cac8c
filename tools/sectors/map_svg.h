// The disk at a glance: one cell per sector per track side, coloured by its
// state, with a legend and the counts.
#ifndef TOOLS_SECTORS_MAP_SVG_H_
#define TOOLS_SECTORS_MAP_SVG_H_

#include <string>

#include "sectors/sector_map.h"

namespace brantor_tools {

// Each sector's cell is a rect with the id "tTsSrR" (track, side, sector,
// in decimal) and a title naming its state, and a corner mark "tTsSrRh"
// when its ID names another head; a side with no data, or unformatted, is
// one rect "tTsS" as tall as its panel. Each row's label has the id
// "row-S-R", each side's name "side-S".
std::string mapSvg(const std::string& imageName, const DiskMap& map);

// Draws the map and writes it to `outPath`, naming the image by the last
// part of `imagePath`. Prints what went wrong.
bool writeDiskMap(const std::string& outPath, const std::string& imagePath, const DiskMap& map);
bool writeDiskMap(const std::string& outPath, const std::string& imagePath,
                  const UdiImage& image, SyncRule rule);

// The fill of each state, of a side with no data, and of an unformatted
// side: pale, as a side that holds nothing to lose.
const char* stateColour(MapState state);
inline constexpr const char* kNoDataColour = "#212121";
inline constexpr const char* kUnformattedColour = "#cfd8dc";
// The corner mark of a sector whose ID names another head than its side.
inline constexpr const char* kOtherHeadColour = "#000000";
// The marks of a merge's map: a sector recovered by a later read, and one
// read well twice with other data.
inline constexpr const char* kRecoveredColour = "#ffffff";
inline constexpr const char* kConflictColour = "#000000";

}  // namespace brantor_tools

#endif  // TOOLS_SECTORS_MAP_SVG_H_
