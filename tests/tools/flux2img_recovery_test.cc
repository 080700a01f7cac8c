// flux2img on synthesized disks that a single revolution at a fixed window
// loses: far off speed with wow, weak sectors that read badly in some
// revolutions only. Every sector must come back as planted, and the report
// must say where each one that was not good at first was found.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "edsk_reader.h"
#include "sectors/layout.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::Command;
using tool_tests::onPath;
using tool_tests::RunResult;
using tool_tests::ScratchDir;

std::vector<uint8_t> bytesOf(const std::string& path) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(readFile(path, bytes)) << path;
  return bytes;
}

// DIR/disk.vrx and the sector data it holds, DIR/disk.img.
void synthesize(const ScratchDir& dir, const std::string& options) {
  const RunResult r = Command(VRXSYNTH_BIN)
                          .options(options + " --write-image")
                          .arg(dir.path("disk.img"))
                          .arg("-o")
                          .arg(dir.path("disk.vrx"))
                          .run();
  ASSERT_EQ(r.status, 0) << r.err;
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

  r = flux2img(dir, "out.img");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(bytesOf(dir.path("out.img")), planted);
  for (const std::string& line : lost.lines)
    EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << "\n" << r.out;
  EXPECT_NE(r.out.find(" 0 bad, 0 missing, 0 in conflict; IMG"), std::string::npos) << r.out;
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
};

INSTANTIATE_TEST_SUITE_P(Disks, RecoversWhatTheFixedWindowLoses, ::testing::ValuesIn(kLost),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brantor_tools
