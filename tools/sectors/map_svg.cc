#include "sectors/map_svg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "base/file_io.h"
#include "pictures/svg_writer.h"

namespace brantor_tools {
namespace {

constexpr double kLeft = 80.0;   // room for the sector numbers
constexpr double kTop = 80.0;    // room for the title lines
constexpr double kPanelGap = 34.0;  // the side's name and the track numbers
constexpr double kRight = 20.0;
constexpr double kLegendRow = 18.0;

struct Grid {
  double cellWidth = 10.0;
  double cellHeight = 12.0;
  std::array<double, 2> panelTop{};  // y of each side's first row
  std::array<size_t, 2> rowCount{};
  double width = 0.0;
  double legendTop = 0.0;
};

// Cells shrink with the tracks and rows so that the map stays about a
// screen wide, but never below what still shows a colour.
Grid layOut(const DiskMap& map) {
  Grid g;
  g.cellWidth = std::clamp(960.0 / std::max<uint32_t>(map.cylinders, 1), 4.0, 14.0);
  size_t rows = 0;
  for (uint32_t s = 0; s < map.sideCount; ++s) {
    g.rowCount[s] = std::max<size_t>(map.rows[s].size(), 1);
    rows += g.rowCount[s];
  }
  g.cellHeight = std::clamp(480.0 / double(rows), 6.0, 14.0);
  double y = kTop;
  for (uint32_t s = 0; s < map.sideCount; ++s) {
    g.panelTop[s] = y + kPanelGap;
    y = g.panelTop[s] + double(g.rowCount[s]) * g.cellHeight + 10.0;
  }
  // Wide enough for the line of formats too, at about 6.5 units a letter.
  const double formats = 16.0 + 6.5 * double(formatsLine(map).size());
  g.width = std::max({kLeft + map.cylinders * g.cellWidth + kRight, 720.0, formats});
  g.legendTop = y + 24.0;
  return g;
}

std::string sideName(const SideMap& side) {
  return "track " + std::to_string(side.cylinder) + " side " + std::to_string(side.side);
}

double rowOf(const DiskMap& map, uint8_t side, uint8_t sector) {
  const std::vector<uint8_t>& rows = map.rows[side];
  return double(std::lower_bound(rows.begin(), rows.end(), sector) - rows.begin());
}

// "IDs say head 0" when every ID read on the side names another head than
// the side (as some TR-DOS disks have it), or how many do when some do.
std::string headNote(const DiskMap& map, uint32_t s) {
  size_t read = 0;
  std::array<size_t, 256> heads{};
  for (const SideMap& side : map.sides) {
    if (side.side != s) continue;
    for (const auto& [number, sector] : side.sectors) {
      if (sector.state == MapState::kMissing) continue;
      ++read;
      if (sector.idHead != s) ++heads[sector.idHead];
    }
  }
  size_t other = 0;
  for (size_t n : heads) other += n;
  if (other == 0) return "";
  const auto usual = std::max_element(heads.begin(), heads.end());
  if (*usual == read) return ": IDs say head " + std::to_string(usual - heads.begin());
  return ": " + std::to_string(other) + " ID(s) say another head";
}

void drawPanelFrame(SvgWriter& svg, const DiskMap& map, const Grid& g, uint32_t s) {
  const double top = g.panelTop[s];
  svg.text(8, top - 20, "side " + std::to_string(s) + headNote(map, s), 13, "#000000",
           SvgExtras().withId("side-" + std::to_string(s)).withWeight("bold"));
  const uint32_t step = map.cylinders > 40 ? 10 : 5;
  for (uint32_t c = 0; c < map.cylinders; c += step)
    svg.text(kLeft + (c + 0.5) * g.cellWidth, top - 4, std::to_string(c), 10, "#000000",
             SvgExtras().withAnchor("middle"));
  const double rowStep = g.cellHeight < 9.0 ? 2.0 : 1.0;
  for (size_t r = 0; r < map.rows[s].size(); r += size_t(rowStep)) {
    const uint8_t number = map.rows[s][r];
    svg.text(kLeft - 6, top + (r + 0.8) * g.cellHeight, "sector " + sectorLabel(map, number),
             std::min(10.0, g.cellHeight), "#000000",
             SvgExtras()
                 .withId("row-" + std::to_string(s) + "-" + std::to_string(number))
                 .withAnchor("end"));
  }
  svg.rect(kLeft, top, map.cylinders * g.cellWidth, double(g.rowCount[s]) * g.cellHeight,
           "none", {}, "#bbbbbb");
}

// "t<cylinder>s<side>", the id of a side's cells; built by appending, as
// GCC 12 warns wrongly about "literal" + a temporary string.
std::string sideId(const SideMap& side) {
  std::string id = "t";
  id += std::to_string(side.cylinder);
  id += "s";
  return id += std::to_string(side.side);
}

// A recovered sector is good, so it keeps good's colour with a white mark in
// its lower left corner; a conflict gets a black one in its lower right.
void drawMergeMarks(SvgWriter& svg, const Grid& g, double x, double y, const MapSector& sector,
                    const std::string& id) {
  const double mark = std::min(g.cellWidth, g.cellHeight) / 3.0;
  if (sector.recovered)
    svg.rect(x, y + g.cellHeight - mark, mark, mark, kRecoveredColour,
             SvgExtras().withId(id + "v"));
  if (sector.conflict)
    svg.rect(x + g.cellWidth - mark, y + g.cellHeight - mark, mark, mark, kConflictColour,
             SvgExtras().withId(id + "c"));
}

void drawSide(SvgWriter& svg, const DiskMap& map, const Grid& g, const SideMap& side) {
  const double x = kLeft + side.cylinder * g.cellWidth;
  const double top = g.panelTop[side.side];
  const std::string name = sideName(side);
  if (side.noData) {
    svg.rect(x, top, g.cellWidth, double(g.rowCount[side.side]) * g.cellHeight,
             side.unformatted ? kUnformattedColour : kNoDataColour,
             SvgExtras()
                 .withId(sideId(side))
                 .withTitle(name + (side.unformatted ? ": unformatted, no ID or data mark found"
                                                     : ": no data found")));
    return;
  }
  for (const auto& [number, sector] : side.sectors) {
    const double y = top + rowOf(map, side.side, number) * g.cellHeight;
    const std::string id = sideId(side) + "r" + std::to_string(number);
    std::string title = name + " sector " + sectorLabel(map, number) + ": " +
                        stateName(sector.state);
    if (sector.state != MapState::kMissing && sector.sizeCode <= 7)
      title += ", " + std::to_string(128u << sector.sizeCode) + " bytes";
    const bool otherHead = sector.state != MapState::kMissing && sector.idHead != side.side;
    if (otherHead) title += ", its ID says head " + std::to_string(sector.idHead);
    if (sector.recovered) title += ", recovered by a later read";
    if (sector.conflict) title += ", read well twice with other data";
    svg.rect(x, y, g.cellWidth, g.cellHeight, stateColour(sector.state),
             SvgExtras().withId(id).withTitle(title), "#ffffff");
    // A corner mark: the head a sector's ID names is easy to miss otherwise.
    if (otherHead) {
      const double mark = std::min(g.cellWidth, g.cellHeight) / 3.0;
      svg.rect(x + g.cellWidth - mark, y, mark, mark, kOtherHeadColour,
               SvgExtras().withId(id + "h"));
    }
    drawMergeMarks(svg, g, x, y, sector, id);
  }
}

size_t otherHeads(const DiskMap& map) {
  size_t n = 0;
  for (const SideMap& side : map.sides)
    for (const auto& [number, sector] : side.sectors)
      n += sector.state != MapState::kMissing && sector.idHead != side.side;
  return n;
}

size_t marked(const DiskMap& map, bool MapSector::*flag) {
  size_t n = 0;
  for (const SideMap& side : map.sides)
    for (const auto& [number, sector] : side.sectors) n += sector.*flag;
  return n;
}

// The states, a side with no data, and the corner mark of another head; a
// merge's map adds the marks of the recovered and of the conflicts. An
// unformatted side comes last.
size_t legendEntries(const DiskMap& map) { return kSectorStates + (map.merged ? 5 : 3); }

void drawMarkEntry(SvgWriter& svg, double x, double y, const SvgExtras& id, const char* colour,
                   double markX, double markY, const std::string& label) {
  svg.rect(x, y, 14, 12, stateColour(MapState::kGood), id, "#555555");
  svg.rect(x + markX, y + markY, 4, 4, colour);
  svg.text(x + 20, y + 10, label, 12);
}

void drawLegend(SvgWriter& svg, const DiskMap& map, const Grid& g) {
  const double columnWidth = 220.0;
  const auto perRow = static_cast<size_t>(std::max(1.0, (g.width - kLeft) / columnWidth));
  for (size_t i = 0; i < legendEntries(map); ++i) {
    const double x = kLeft + double(i % perRow) * columnWidth;
    const double y = g.legendTop + double(i / perRow) * kLegendRow;
    const SvgExtras id = SvgExtras().withId("legend-" + std::to_string(i));
    if (i + 1 == legendEntries(map)) {
      svg.rect(x, y, 14, 12, kUnformattedColour, id, "#555555");
      svg.text(x + 20, y + 10, "unformatted side: " + std::to_string(map.unformattedSides), 12);
      continue;
    }
    if (i == kSectorStates + 2) {
      drawMarkEntry(svg, x, y, id, kRecoveredColour, 0, 8,
                    "recovered by a later read: " +
                        std::to_string(marked(map, &MapSector::recovered)));
      continue;
    }
    if (i == kSectorStates + 3) {
      drawMarkEntry(svg, x, y, id, kConflictColour, 10, 8,
                    "read well twice with other data: " +
                        std::to_string(marked(map, &MapSector::conflict)));
      continue;
    }
    if (i == kSectorStates + 1) {
      svg.rect(x, y, 14, 12, "#ffffff", id, "#555555");
      svg.rect(x + 10, y, 4, 4, kOtherHeadColour);
      svg.text(x + 20, y + 10, "ID names another head: " + std::to_string(otherHeads(map)), 12);
      continue;
    }
    const bool noData = i == kSectorStates;
    const std::string colour = noData ? kNoDataColour : stateColour(static_cast<MapState>(i));
    // A merge's good cells hold the recovered too; its caption tells them apart.
    const bool mergedGood = map.merged && i == static_cast<size_t>(MapState::kGood);
    const std::string name =
        mergedGood ? "good, at first or later" : stateName(static_cast<MapState>(i));
    const std::string label = noData ? "side with no data: " + std::to_string(map.noDataSides)
                                     : name + ": " + std::to_string(map.counts[i]);
    svg.rect(x, y, 14, 12, colour, id, "#555555");
    svg.text(x + 20, y + 10, label, 12);
  }
}

double heightOf(const DiskMap& map, const Grid& g) {
  const double legendRows = std::ceil(double(legendEntries(map)) /
                                      std::max(1.0, std::floor((g.width - kLeft) / 220.0)));
  return g.legendTop + legendRows * kLegendRow + 12.0;
}

}  // namespace

const char* stateColour(MapState state) {
  switch (state) {
    case MapState::kGood: return "#4caf50";
    case MapState::kDataCrc: return "#e53935";
    case MapState::kIdCrc: return "#fb8c00";
    case MapState::kNoData: return "#fdd835";
    case MapState::kDeleted: return "#1e88e5";
    case MapState::kWrongTrack: return "#8e24aa";
    case MapState::kMissing: return "#9e9e9e";
  }
  return "#000000";
}

std::string mapSvg(const std::string& imageName, const DiskMap& map) {
  const Grid g = layOut(map);
  SvgWriter svg(g.width, heightOf(map, g));
  // Built by appending: GCC 12 warns wrongly about "literal" + a temporary.
  std::string title = imageName + ": ";
  ((title += std::to_string(map.cylinders)) += " tracks x ") += std::to_string(map.sideCount);
  svg.text(8, 22, title + " side(s)", 15, "#000000",
           SvgExtras().withId("title").withWeight("bold"));
  svg.text(8, 42, formatsLine(map), 11, "#000000", SvgExtras().withId("formats"));
  svg.text(8, 58, map.caption.empty() ? countsLine(map) : map.caption, 11, "#000000",
           SvgExtras().withId("counts"));
  for (uint32_t s = 0; s < map.sideCount; ++s) drawPanelFrame(svg, map, g, s);
  for (const SideMap& side : map.sides) drawSide(svg, map, g, side);
  drawLegend(svg, map, g);
  return svg.finish();
}

}  // namespace brantor_tools

namespace brantor_tools {

bool writeDiskMap(const std::string& outPath, const std::string& imagePath, const DiskMap& map) {
  const size_t slash = imagePath.find_last_of('/');
  const std::string name = slash == std::string::npos ? imagePath : imagePath.substr(slash + 1);
  // Written as it stands: a map of a whole disk runs to half a megabyte.
  const std::string svg = mapSvg(name, map);
  return replaceFile(outPath, std::vector<uint8_t>(svg.begin(), svg.end()));
}

bool writeDiskMap(const std::string& outPath, const std::string& imagePath,
                  const UdiImage& image, SyncRule rule) {
  return writeDiskMap(outPath, imagePath, mapDisk(image, rule));
}

}  // namespace brantor_tools
