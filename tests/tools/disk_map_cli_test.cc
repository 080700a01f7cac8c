// udiinspect --map on images with planted faults: each sector's cell has its
// state's colour in the SVG and in what a real renderer draws of it.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "synth/disk_plan.h"
#include "base/file_io.h"
#include "udi/udi_image.h"
#include "picture_probe.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::Command;
using tool_tests::RunResult;
using tool_tests::ScratchDir;

constexpr const char* kGood = "#4caf50";
constexpr const char* kUnformatted = "#cfd8dc";

RunResult drawMap(const ScratchDir& dir, const std::string& image) {
  return Command(UDIINSPECT_BIN).options("--summary --map").arg(dir.path("map.svg")).arg(image).run();
}

struct Planted {
  const char* id;
  const char* colour;
  const char* state;
};

TEST(DiskMapCli, PlantedFaultsCarryTheirStatesColour) {
  ScratchDir dir;
  const RunResult s = Command(VRXSYNTH_BIN)
                          .options("--layout 6x2x9x512 --rate 25M --jitter 30 --speed 1"
                                   " --bad-data-crc 1:1:5 --bad-id-crc 2:0:3 --missing 3:0:4"
                                   " --wrong-track 4:0:2:9 --deleted 5:1:7 --extra 2:1:11 -o")
                          .arg(dir.path("cap.vrx"))
                          .run();
  ASSERT_EQ(s.status, 0) << s.err;
  const RunResult b =
      Command(BRANTOR_BIN).arg("-O").arg(dir.path("disk.udi")).arg(dir.path("cap.vrx")).run();
  ASSERT_EQ(b.status, 0) << b.err;
  const RunResult m = drawMap(dir, dir.path("disk.udi"));
  ASSERT_EQ(m.status, 0) << m.err;

  const tool_tests::SvgFile svg = tool_tests::readSvg(dir.path("map.svg"), dir);
  ASSERT_TRUE(svg.wellFormed) << svg.problem;
  const Planted planted[] = {
      {"t1s1r5", "#e53935", "data CRC error"}, {"t2s0r3", "#fb8c00", "ID CRC error"},
      {"t3s0r4", "#9e9e9e", "missing"},        {"t4s0r2", "#8e24aa", "another track number"},
      {"t5s1r7", "#1e88e5", "deleted data mark"}, {"t2s1r11", kGood, "good"},
  };
  for (const Planted& p : planted) {
    const auto at = svg.byId.find(p.id);
    ASSERT_NE(at, svg.byId.end()) << p.id;
    EXPECT_EQ(at->second.fill, p.colour) << p.id;
    EXPECT_NE(at->second.title.find(std::string(": ") + p.state), std::string::npos)
        << at->second.title;
  }
  // Every other sector is good: 6 x 2 x 9 cells and the extra one.
  size_t cells = 0, good = 0;
  for (const auto& [id, e] : svg.byId) {
    if (e.tag != "rect" || id[0] != 't') continue;
    ++cells;
    good += e.fill == kGood;
  }
  EXPECT_EQ(cells, 6u * 2 * 9 + 1);
  EXPECT_EQ(good, cells - 5);

  if (const std::string why = tool_tests::renderingUnavailable(); !why.empty()) GTEST_SKIP() << why;
  std::vector<tool_tests::Pixel> pixels;
  for (const Planted& p : planted) pixels.push_back(tool_tests::centreOf(svg.byId.at(p.id)));
  const tool_tests::Rendering png = tool_tests::render(dir.path("map.svg"), dir.path("map.png"), pixels, dir);
  ASSERT_TRUE(png.ok) << png.problem;
  EXPECT_EQ(png.width, static_cast<int>(std::ceil(svg.width)));
  EXPECT_EQ(png.height, static_cast<int>(std::ceil(svg.height)));
  for (size_t i = 0; i < pixels.size(); ++i)
    EXPECT_EQ(png.colours[i], planted[i].colour) << planted[i].id;
}

TEST(DiskMapCli, AnUnformattedSideStandsOut) {
  ScratchDir dir;
  Layout l;
  ASSERT_TRUE(parseLayout("3x2x9x512", l));
  std::vector<UdiTrack> tracks = tool_tests::perfectDisk(l, seededSectors(l, 3));
  UdiTrack& blank = tracks[1 * 2 + 0];
  std::fill(blank.bytes.begin(), blank.bytes.end(), 0x4E);
  std::fill(blank.sync.begin(), blank.sync.end(), 0);
  ASSERT_TRUE(writeFile(dir.path("disk.udi"), encodeUdi(tracks, true, UdiChecksum::kBrantor)));
  ASSERT_EQ(drawMap(dir, dir.path("disk.udi")).status, 0);

  const tool_tests::SvgFile svg = tool_tests::readSvg(dir.path("map.svg"), dir);
  ASSERT_TRUE(svg.wellFormed) << svg.problem;
  ASSERT_TRUE(svg.byId.count("t1s0"));
  const tool_tests::SvgElement& column = svg.byId.at("t1s0");
  EXPECT_EQ(column.fill, kUnformatted);
  EXPECT_EQ(column.title, "track 1 side 0: unformatted, no ID or data mark found");
  // As tall as the nine sectors beside it.
  const tool_tests::SvgElement& first = svg.byId.at("t0s0r1");
  EXPECT_NEAR(column.height, 9 * first.height, 0.01);
  EXPECT_FALSE(svg.byId.count("t1s0r1"));
  EXPECT_NE(svg.byId.at("counts").title.find("; 0 side(s) with no data; 1 side(s) unformatted"),
            std::string::npos)
      << svg.byId.at("counts").title;
  if (const std::string why = tool_tests::renderingUnavailable(); !why.empty()) GTEST_SKIP() << why;
  const tool_tests::Rendering png = tool_tests::render(
      dir.path("map.svg"), dir.path("map.png"),
      {tool_tests::centreOf(column), tool_tests::centreOf(svg.byId.at("t1s1r1"))}, dir);
  ASSERT_TRUE(png.ok) << png.problem;
  EXPECT_EQ(png.colours[0], kUnformatted);
  EXPECT_EQ(png.colours[1], kGood);
}

TEST(DiskMapCli, MixedFormatsShowNoSectorTheirTrackNeverHad) {
  // Sectors 41h-49h, five of 1 KB on tracks 10-19 and side 1 with head 0
  // in its IDs; one sector lost.
  ScratchDir dir;
  const RunResult s = Command(VRXSYNTH_BIN)
                          .options("--layout 40x2x9x512 --jitter 30 --track-format 0-39:9x512@0x41"
                                   " --track-format 10-19:5x1024 --side1-head 0"
                                   " --missing 25:0:0x49 -o")
                          .arg(dir.path("cap.vrx"))
                          .run();
  ASSERT_EQ(s.status, 0) << s.err;
  const RunResult b =
      Command(BRANTOR_BIN).arg("-O").arg(dir.path("disk.udi")).arg(dir.path("cap.vrx")).run();
  ASSERT_EQ(b.status, 0) << b.err;
  const RunResult m = drawMap(dir, dir.path("disk.udi"));
  ASSERT_EQ(m.status, 0) << m.err;
  const std::string counts =
      "640 sectors: 639 good, 1 missing; 0 side(s) with no data";  // 60 x 9 + 20 x 5
  EXPECT_NE(m.out.find("\n" + counts + "\n"), std::string::npos) << m.out;
  EXPECT_NE(m.out.find("formats: 9 x 512 (sectors 41h-49h) on 60 sides, "
                       "5 x 1024 (sectors 1-5) on 20 sides\n"),
            std::string::npos)
      << m.out;

  const tool_tests::SvgFile svg = tool_tests::readSvg(dir.path("map.svg"), dir);
  ASSERT_TRUE(svg.wellFormed) << svg.problem;
  EXPECT_EQ(svg.byId.at("counts").title, counts);  // the caption says what the report says
  EXPECT_EQ(svg.byId.at("row-0-65").title, "sector 41h");
  EXPECT_EQ(svg.byId.at("row-1-1").title, "sector 1");
  EXPECT_EQ(svg.byId.at("side-0").title, "side 0");
  EXPECT_EQ(svg.byId.at("side-1").title, "side 1: IDs say head 0");
  EXPECT_EQ(svg.byId.at("t25s0r73").title, "track 25 side 0 sector 49h: missing");
  EXPECT_EQ(svg.byId.at("t12s1r3").title,
            "track 12 side 1 sector 3: good, 1024 bytes, its ID says head 0");
  size_t cells = 0, marks = 0;
  for (const auto& [id, e] : svg.byId) {
    if (e.tag != "rect" || id[0] != 't') continue;
    if (id.back() == 'h') {
      ++marks;
      EXPECT_EQ(id.substr(0, id.find('r')).back(), '1') << id << ": a mark on side 0";
      continue;
    }
    ++cells;
    if (e.title.find(": missing") != std::string::npos) continue;
    const bool large = e.title.find("track 1") == 0 && e.title[7] != ' ';  // tracks 10-19
    EXPECT_NE(e.title.find(large ? "1024 bytes" : "512 bytes"), std::string::npos) << e.title
        << " " << large;
  }
  EXPECT_EQ(cells, 640u);
  EXPECT_EQ(marks, 30u * 9 + 10 * 5);  // every sector read on side 1
}

}  // namespace
}  // namespace brantor_tools
