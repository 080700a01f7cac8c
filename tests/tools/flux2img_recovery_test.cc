// flux2img on synthesized disks that a single revolution at a fixed window
// loses: far off speed with wow, weak sectors that read badly in some
// revolutions only. Every sector must come back as planted, and the report
// must say where each one that was not good at first was found.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "edsk_reader.h"
#include "sectors/layout.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::bytesOf;
using tool_tests::Command;
using tool_tests::greaseweazle;
using tool_tests::onPath;
using tool_tests::RunResult;
using tool_tests::ScratchDir;
using tool_tests::wholeSectors;

// DIR/disk.vrx and the sector data it holds, DIR/disk.img.
void synthesize(const ScratchDir& dir, const std::string& options) {
  tool_tests::synthesizeDisk(dir, options);
}

RunResult flux2img(const ScratchDir& dir, const std::string& output,
                   const std::string& options = "") {
  Command c(FLUX2IMG_BIN);
  if (!options.empty()) c.options(options);
  return c.arg("-o").arg(dir.path(output)).arg(dir.path("disk.vrx")).run();
}

struct Lost {
  const char* name;
  const char* synth;
  const char* usualWindow;  // the density's, as a user would give brantor -w
  // Report lines that must appear: where each sector not good at first was found.
  std::vector<std::string> lines;
  // An image of one geometry is compared with the data planted; a disk of
  // mixed formats goes to an EDSK, whose count of sectors must be whole.
  const char* output = "out.img";
  const char* count = nullptr;  // "N sector(s): " for an EDSK
};

void PrintTo(const Lost& lost, std::ostream* out) { *out << lost.name; }

class RecoversWhatTheFixedWindowLoses : public ::testing::TestWithParam<Lost> {};

TEST_P(RecoversWhatTheFixedWindowLoses, EverySectorAsPlanted) {
  const Lost& lost = GetParam();
  ScratchDir dir;
  synthesize(dir, lost.synth);
  const std::vector<uint8_t> planted = bytesOf(dir.path("disk.img"));

  // The fixed window of the converter, revolution 1, loses some.
  RunResult r = Command(BRANTOR_BIN)
                    .options(std::string("-w ") + lost.usualWindow)
                    .arg("-O")
                    .arg(dir.path("fixed.udi"))
                    .arg(dir.path("disk.vrx"))
                    .run();
  ASSERT_EQ(r.status, 0) << r.err;
  r = Command(UDI2IMG_BIN).arg("-o").arg(dir.path("fixed.img")).arg(dir.path("fixed.udi")).run();
  EXPECT_NE(r.status, 0) << r.out;

  r = flux2img(dir, lost.output);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (const std::string& line : lost.lines)
    EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << "\n" << r.out;
  EXPECT_NE(r.out.find(" 0 bad, 0 missing, 0 in conflict; "), std::string::npos) << r.out;
  if (lost.count == nullptr)
    EXPECT_EQ(bytesOf(dir.path(lost.output)), planted);
  else
    EXPECT_NE(r.out.find(std::string("flux2img: ") + lost.count), std::string::npos) << r.out;
}

const Lost kLost[] = {
    {"DdSlowWithWow", "--layout 40x2x9x512 --revs 2 --speed -15 --wow 2 --jitter 40 --seed 3",
     "0.000002", {}},
    {"DdFastWithWow", "--layout 40x2x9x512 --revs 2 --speed +15 --wow 2 --jitter 40 --seed 4",
     "0.000002", {}},
    {"HdFastWithWow",
     "--layout 20x2x18x512hd --revs 2 --speed +15 --wow 2 --jitter 20 --seed 5", "0.000001", {}},
    {"WeakSectors",
     "--layout 12x2x9x512 --revs 4 --bad-data-crc 2:0:3@1 --bad-data-crc 2:0:4@1,2 "
     "--bad-id-crc 5:1:9@1,2,3 --bad-id-crc 0:0:1@1 --bad-data-crc 11:1:5@1,2,4",
     "0.000002",
     {"track 2 side 0 sector 3: recovered from revolution 2",
      "track 2 side 0 sector 4: recovered from revolution 3",
      "track 5 side 1 sector 9: recovered from revolution 4",
      "track 0 side 0 sector 1: recovered from revolution 2",
      "track 11 side 1 sector 5: recovered from revolution 3"}},
    {"WeakSectorsOffSpeed",
     "--layout 20x2x18x512hd --revs 3 --speed -12 --wow 2 --jitter 20 "
     "--bad-data-crc 7:1:18@1,2 --bad-id-crc 8:0:1@1",
     "0.000001",
     {"track 7 side 1 sector 18: recovered from revolution 3",
      "track 8 side 0 sector 1: recovered from revolution 2"}},
    // Speed that changes within the revolution, faster than any one window
    // follows: only the clock that follows the flux reads it.
    {"Warped", "--layout 6x2x18x512hd --revs 3 --warp 14x8 --jitter 20", "0.000001",
     {"with the PLL"}},
    // Five 1024-byte sectors on tracks 0-9, nine numbered 41-49 hex on side
    // 0 of tracks 15-19, nine from 1 elsewhere.
    {"MixedFormats",
     "--layout 20x2x9x512 --track-format 0-9:5x1024 --track-format 15-19:0:9x512@0x41 "
     "--revs 2 --speed -15 --wow 2 --jitter 40",
     "0.000002", {}, "out.dsk", "280 sector(s): 280 good"},
    // TR-DOS disks whose side 1 IDs say head 0: matched by the side read.
    {"TrDosSide1Head0",
     "--layout 20x2x16x256 --revs 2 --side1-head 0 --speed +15 --wow 2 --jitter 40", "0.000002",
     {}, "out.trd"},
};

INSTANTIATE_TEST_SUITE_P(Disks, RecoversWhatTheFixedWindowLoses, ::testing::ValuesIn(kLost),
                         [](const auto& info) { return std::string(info.param.name); });

// Sides are read on as many threads as the process has processors; the
// image, the report and the map must not depend on how many that is, nor
// on which side a thread happened to take first. The disk has sides that
// read whole at once beside sides that need every kind of attempt.
TEST(Flux2ImgThreads, TheSameResultOnOneProcessorAsOnAll) {
  const std::string taskset = onPath("taskset");
  if (taskset.empty()) GTEST_SKIP() << "taskset, to run flux2img on one processor, is not on PATH";
  ScratchDir dir;
  synthesize(dir,
             "--layout 12x2x18x512hd --revs 3 --speed -3 --wow 1 --jitter 30 "
             "--bad-data-crc 2:0:3@1,2 --bad-id-crc 5:1:9@1 --bad-data-crc 7:1:4 --missing 9:0:11");
  struct Run {
    std::string image, map;
    RunResult result;
  };
  std::vector<Run> runs;
  for (const bool oneProcessor : {true, false}) {
    const std::string name = oneProcessor ? "one" : "all";
    Command c(oneProcessor ? taskset : FLUX2IMG_BIN);
    if (oneProcessor) c.arg("-c").arg("0").arg(FLUX2IMG_BIN);
    const RunResult r = c.arg("--map").arg(dir.path(name + ".svg")).arg("-o")
                            .arg(dir.path(name + ".udi")).arg(dir.path("disk.vrx")).run();
    runs.push_back({name + ".udi", name + ".svg", r});
  }
  ASSERT_EQ(runs[0].result.status, 1) << runs[0].result.out << runs[0].result.err;
  EXPECT_EQ(runs[1].result.status, runs[0].result.status);
  const auto withoutNames = [](std::string text) {
    for (const char* name : {"one.", "all."})
      for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, 4, "out.");
    return text;
  };
  EXPECT_EQ(withoutNames(runs[1].result.out), withoutNames(runs[0].result.out));
  EXPECT_NE(runs[0].result.out.find("recovered from revolution"), std::string::npos)
      << runs[0].result.out;
  EXPECT_EQ(bytesOf(dir.path(runs[1].image)), bytesOf(dir.path(runs[0].image)));
  const auto text = [&](const std::string& name) {
    const std::vector<uint8_t> bytes = bytesOf(dir.path(name));
    return withoutNames(std::string(bytes.begin(), bytes.end()));
  };
  EXPECT_EQ(text(runs[1].map), text(runs[0].map));
}

// A peer's PLL decoder on the same SCP files: flux2img reads every sector it
// reads. (bench/flux2img_vs_gw.sh does the same on whole disks.)
TEST(Flux2ImgPeer, ReadsEverySectorGreaseweazleReads) {
  const std::string gw = greaseweazle();
  if (gw.empty()) GTEST_SKIP() << "Greaseweazle's gw is neither on PATH nor named by BRANTOR_GW";
  const struct {
    const char* synth;
    const char* format;
    size_t size;
  } disks[] = {
      {"--layout 80x2x9x512 --revs 2 --speed -15 --wow 2 --jitter 40 "
       "--bad-data-crc 3:0:5@1 --bad-id-crc 7:1:2@1",
       "ibm.720", 512},
      {"--layout 80x2x18x512hd --revs 2 --warp 14x8 --jitter 20", "ibm.1440", 512},
  };
  for (const auto& disk : disks) {
    SCOPED_TRACE(disk.synth);
    ScratchDir dir;
    RunResult r = Command(VRXSYNTH_BIN)
                      .options(std::string(disk.synth) + " --write-image")
                      .arg(dir.path("disk.img"))
                      .arg("-o")
                      .arg(dir.path("disk.scp"))
                      .run();
    ASSERT_EQ(r.status, 0) << r.err;
    r = Command(gw).options(std::string("convert --format ") + disk.format)
            .arg(dir.path("disk.scp")).arg(dir.path("gw.img")).run();
    ASSERT_TRUE(std::filesystem::exists(dir.path("gw.img"))) << r.out << r.err;
    r = Command(FLUX2IMG_BIN).arg("-o").arg(dir.path("out.img")).arg(dir.path("disk.scp")).run();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<uint8_t> planted = bytesOf(dir.path("disk.img"));
    const std::set<size_t> byGw = wholeSectors(planted, bytesOf(dir.path("gw.img")), disk.size);
    const std::set<size_t> byUs = wholeSectors(planted, bytesOf(dir.path("out.img")), disk.size);
    for (size_t sector : byGw) EXPECT_EQ(byUs.count(sector), 1u) << "sector index " << sector;
    EXPECT_EQ(byUs.size(), planted.size() / disk.size);
  }
}

}  // namespace
}  // namespace brantor_tools
