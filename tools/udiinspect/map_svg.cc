/*
 * Turns a DiskMap into an SVG picture and writes it to a file. The layout is worked out once from
 * the map's track and row counts, and the drawing steps place frames, cells and legend from that
 * one result, so they must agree on its measures. Each side becomes a panel, with tracks running
 * across and sector numbers running down. The title lines and the legend take their figures from
 * the same map as the cells.
 */
#include "udiinspect/map_svg.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/file_io.h"
#include "pictures/svg_writer.h"

namespace brantor_tools {
namespace {

constexpr double kLeft = 80.0;   // room for the sector numbers
constexpr double kTop = 64.0;    // room for the title lines
constexpr double kPanelGap = 34.0;  // the side's name and the track numbers
constexpr double kRight = 20.0;
constexpr double kLegendRow = 18.0;

// Positions and sizes in SVG units. layOut fills it once and the drawing functions only read it,
// which keeps the labels, frames and cells aligned.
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
  // 80 tracks give cells 12 wide; 40 would give 24 and are held at 14. The max with 1 keeps a map
  // without tracks from dividing by zero.
  g.cellWidth = std::clamp(960.0 / std::max<uint32_t>(map.cylinders, 1), 4.0, 14.0);
  size_t rows = 0;
  for (uint32_t s = 0; s < map.sideCount; ++s) {
    // A side without rows still gets one, so its panel has a height and a no-data block can be
    // drawn in it.
    g.rowCount[s] = std::max<size_t>(map.rows[s].size(), 1);
    rows += g.rowCount[s];
  }
  // The height is shared by the rows of both sides: 18 + 18 rows give 480 / 36 = 13.3, while 9 + 9
  // would give 26.7 and are held at 14.
  g.cellHeight = std::clamp(480.0 / double(rows), 6.0, 14.0);
  double y = kTop;
  for (uint32_t s = 0; s < map.sideCount; ++s) {
    // The gap comes before the panel, as the side's name and track numbers are drawn above its
    // first row. The first panel starts at 64 + 34 = 98.
    g.panelTop[s] = y + kPanelGap;
    y = g.panelTop[s] + double(g.rowCount[s]) * g.cellHeight + 10.0;
  }
  // 80 tracks need 80 + 960 + 20 = 1060. A narrow map is widened to 720 so the title lines and at
  // least two legend columns have room.
  g.width = std::max(kLeft + map.cylinders * g.cellWidth + kRight, 720.0);
  g.legendTop = y + 24.0;
  return g;
}

std::string sideName(const SideMap& side) {
  return "track " + std::to_string(side.cylinder) + " side " + std::to_string(side.side);
}

// The row is the sector's index in the side's list, which must be sorted ascending for the binary
// search. With rows 1 to 9, sector 3 lands on row 2. A number not in the list would get the row of
// the next higher one.
double rowOf(const DiskMap& map, uint8_t side, uint8_t sector) {
  const std::vector<uint8_t>& rows = map.rows[side];
  return double(std::lower_bound(rows.begin(), rows.end(), sector) - rows.begin());
}

void drawPanelFrame(SvgWriter& svg, const DiskMap& map, const Grid& g, uint32_t s) {
  const double top = g.panelTop[s];
  svg.text(8, top - 20, "side " + std::to_string(s), 13, "#000000",
           SvgExtras().withWeight("bold"));
  // Labels are thinned to stay apart: 80 tracks are marked 0, 10, ... 70, and 40 tracks 0, 5, ...
  // 35.
  const uint32_t step = map.cylinders > 40 ? 10 : 5;
  for (uint32_t c = 0; c < map.cylinders; c += step)
    svg.text(kLeft + (c + 0.5) * g.cellWidth, top - 4, std::to_string(c), 10, "#000000",
             SvgExtras().withAnchor("middle"));
  // Rows less than 9 high would make the labels collide, so every second one is named.
  const double rowStep = g.cellHeight < 9.0 ? 2.0 : 1.0;
  for (size_t r = 0; r < map.rows[s].size(); r += size_t(rowStep))
    svg.text(kLeft - 6, top + (r + 0.8) * g.cellHeight, "sector " + std::to_string(map.rows[s][r]),
             std::min(10.0, g.cellHeight), "#000000", SvgExtras().withAnchor("end"));
  // Uses rowCount rather than the list's size, so a side without rows still gets a frame one row
  // high.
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

// side.side picks both the panel and the row list, so it must be below the map's side count.
void drawSide(SvgWriter& svg, const DiskMap& map, const Grid& g, const SideMap& side) {
  const double x = kLeft + side.cylinder * g.cellWidth;
  const double top = g.panelTop[side.side];
  const std::string name = sideName(side);
  // One block stands for the whole side, and the return keeps sector cells from being drawn over
  // it.
  if (side.noData) {
    svg.rect(x, top, g.cellWidth, double(g.rowCount[side.side]) * g.cellHeight, kNoDataColour,
             SvgExtras()
                 .withId(sideId(side))
                 .withTitle(name + ": no data found"));
    return;
  }
  for (const auto& [sector, state] : side.sectors) {
    const double y = top + rowOf(map, side.side, sector) * g.cellHeight;
    svg.rect(x, y, g.cellWidth, g.cellHeight, stateColour(state),
             SvgExtras()
                 .withId(sideId(side) + "r" + std::to_string(sector))
                 .withTitle(name + " sector " + std::to_string(sector) + ": " + stateName(state)),
             "#ffffff");
  }
}

size_t totalSectors(const DiskMap& map) {
  size_t n = 0;
  for (size_t c : map.counts) n += c;
  return n;
}

std::string layoutLine(const DiskMap& map) {
  // Built by appending: GCC 12 warns wrongly about "literal" + a temporary.
  std::string text = std::to_string(map.cylinders) + " tracks x " +
                     std::to_string(map.sideCount) + " side(s), ";
  text += std::to_string(map.usual[0].size());
  // The second count appears only when the sides differ, as in "9/8 sectors of 512 bytes".
  if (map.sideCount == 2 && map.usual[1].size() != map.usual[0].size())
    (text += "/") += std::to_string(map.usual[1].size());
  text += " sectors of ";
  // Size code 2 gives 128 << 2 = 512. The mask keeps the shift at 7 or less, so 16384 is the
  // largest size shown.
  text += std::to_string(128u << (map.sizeCode & 7));
  return text += " bytes";
}

std::string countsLine(const DiskMap& map) {
  // Only the states that occur: a healthy disk's line stays short.
  std::string text = std::to_string(totalSectors(map)) + " sectors: ";
  bool first = true;
  for (size_t i = 0; i < kSectorStates; ++i) {
    if (map.counts[i] == 0) continue;
    text += (first ? "" : ", ") + std::to_string(map.counts[i]) + " " +
            stateName(static_cast<SectorState>(i));
    first = false;
  }
  return text + "; " + std::to_string(map.noDataSides) + " side(s) with no data";
}

void drawLegend(SvgWriter& svg, const DiskMap& map, const Grid& g) {
  const double columnWidth = 220.0;
  // At least one column, since the loop divides by this. A width of 1060 gives 980 / 220, cut to 4
  // columns; 720 gives 2.
  const auto perRow = static_cast<size_t>(std::max(1.0, (g.width - kLeft) / columnWidth));
  // Runs one past the sector states: the last entry stands for sides with no data, which are
  // counted apart from sectors.
  for (size_t i = 0; i <= kSectorStates; ++i) {
    const double x = kLeft + double(i % perRow) * columnWidth;
    const double y = g.legendTop + double(i / perRow) * kLegendRow;
    const bool noData = i == kSectorStates;
    const std::string colour = noData ? kNoDataColour : stateColour(static_cast<SectorState>(i));
    const std::string label =
        noData ? "side with no data: " + std::to_string(map.noDataSides)
               : std::string(stateName(static_cast<SectorState>(i))) + ": " +
                     std::to_string(map.counts[i]);
    svg.rect(x, y, 14, 12, colour, SvgExtras().withId("legend-" + std::to_string(i)), "#555555");
    svg.text(x + 20, y + 10, label, 12);
  }
}

// Must arrive at the same number of columns as drawLegend, including its 220 column width, or the
// last legend rows would fall outside the picture.
double heightOf(const Grid& g) {
  const double legendRows = std::ceil(double(kSectorStates + 1) /
                                      std::max(1.0, std::floor((g.width - kLeft) / 220.0)));
  return g.legendTop + legendRows * kLegendRow + 12.0;
}

}  // namespace

// The switch has no default, so a compiler can warn when a new state lacks a colour. Black is left
// for values outside the enumeration.
const char* stateColour(SectorState state) {
  switch (state) {
    case SectorState::kGood: return "#4caf50";
    case SectorState::kDataCrc: return "#e53935";
    case SectorState::kIdCrc: return "#fb8c00";
    case SectorState::kNoData: return "#fdd835";
    case SectorState::kDeleted: return "#1e88e5";
    case SectorState::kWrongTrack: return "#8e24aa";
    case SectorState::kMissing: return "#9e9e9e";
  }
  return "#000000";
}

std::string mapSvg(const std::string& imageName, const DiskMap& map) {
  const Grid g = layOut(map);
  SvgWriter svg(g.width, heightOf(g));
  svg.text(8, 22, imageName + ": " + layoutLine(map), 15, "#000000",
           SvgExtras().withId("title").withWeight("bold"));
  svg.text(8, 42, countsLine(map), 11, "#000000", SvgExtras().withId("counts"));
  // SVG paints in document order, so the frames go first and the cells lie on top of them.
  for (uint32_t s = 0; s < map.sideCount; ++s) drawPanelFrame(svg, map, g, s);
  for (const SideMap& side : map.sides) drawSide(svg, map, g, side);
  drawLegend(svg, map, g);
  return svg.finish();
}

}  // namespace brantor_tools

namespace brantor_tools {

bool writeDiskMap(const std::string& outPath, const std::string& imagePath,
                  const UdiImage& image, SyncRule rule) {
  // Only '/' separates folders here: "disks/a.udi" is titled "a.udi", and a path without a slash
  // is used whole.
  const size_t slash = imagePath.find_last_of('/');
  const std::string name = slash == std::string::npos ? imagePath : imagePath.substr(slash + 1);
  const std::string svg = mapSvg(name, mapDisk(image, rule));
  return writeFile(outPath, std::vector<uint8_t>(svg.begin(), svg.end()));
}

}  // namespace brantor_tools
