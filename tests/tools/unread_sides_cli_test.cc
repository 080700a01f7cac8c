// Captures and images that name track sides they cannot give: an SCP file
// cut short, a KryoFlux set whose last cylinder's streams are damaged, a
// UDI image cut short. flux2img, flux2vrx and udi2img each name every side
// lost, write what they read, and exit 1, even where no neighbour expects
// the lost sides' sectors.
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "capture/vrx_file.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::bytesOf;
using tool_tests::Command;
using tool_tests::RunResult;
using tool_tests::ScratchDir;
using tool_tests::wholeSectors;

constexpr size_t kSectorBytes = 512;

void keepFirst(const std::string& path, size_t bytes) {
  std::vector<uint8_t> kept = bytesOf(path);
  ASSERT_GT(kept.size(), bytes);
  kept.resize(bytes);
  ASSERT_TRUE(writeFile(path, kept));
}

struct Damage {
  const char* name;
  const char* capture;  // made by vrxsynth
  const char* input;    // what the tools are given
  void (*spoil)(const ScratchDir&);
  std::vector<std::string> lost;  // "track T side S"
  std::vector<std::string> lostAsCylinders;  // flux2vrx's names for them
  size_t sidesRead;
};

void PrintTo(const Damage& d, std::ostream* out) { *out << d.name; }

class SidesACaptureCannotGive : public ::testing::TestWithParam<Damage> {};

TEST_P(SidesACaptureCannotGive, AreNamedAndTheStatusIsOne) {
  const Damage& d = GetParam();
  ScratchDir dir;
  if (std::string(d.capture).back() == '/') dir.makeDir(d.capture);
  RunResult r = Command(VRXSYNTH_BIN)
                    .options("--layout 6x2x9x512 --write-image")
                    .arg(dir.path("disk.img"))
                    .arg("-o")
                    .arg(dir.path(d.capture))
                    .run();
  ASSERT_EQ(r.status, 0) << r.err;
  d.spoil(dir);

  r = Command(FLUX2IMG_BIN).arg("-o").arg(dir.path("out.img")).arg(dir.path(d.input)).run();
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  for (const std::string& side : d.lost)
    EXPECT_NE(r.out.find(side + ": named by " + dir.path(d.input) +
                         " but could not be read; its sectors are not in the image\n"),
              std::string::npos)
        << side << "\n" << r.out;
  EXPECT_NE(r.out.find("flux2img: " + std::to_string(d.lost.size()) +
                       " track side(s) the captures name could not be read\n"),
            std::string::npos)
      << r.out;
  // What was read is written, every sector of it as planted.
  EXPECT_EQ(wholeSectors(bytesOf(dir.path("disk.img")), bytesOf(dir.path("out.img")),
                         kSectorBytes).size(),
            d.sidesRead * 9);

  r = Command(FLUX2VRX_BIN).arg("-o").arg(dir.path("out.vrx")).arg(dir.path(d.input)).run();
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  for (const std::string& side : d.lostAsCylinders)
    EXPECT_NE(r.err.find("flux2vrx: " + side + " left out: "), std::string::npos)
        << side << "\n" << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Captures, SidesACaptureCannotGive,
    ::testing::Values(
        // Cut inside track entry 7's header: entries 7 to 11 lie past the end.
        Damage{"ScpCutShort", "disk.scp", "disk.scp",
               [](const ScratchDir& dir) {
                 const std::vector<uint8_t> scp = bytesOf(dir.path("disk.scp"));
                 const size_t entry7 = 0x10 + 7 * 4;  // the track table's eighth offset
                 keepFirst(dir.path("disk.scp"),
                           size_t{scp[entry7]} | size_t{scp[entry7 + 1]} << 8 |
                               size_t{scp[entry7 + 2]} << 16 | size_t{scp[entry7 + 3]} << 24);
               },
               {"track 3 side 1", "track 4 side 0", "track 4 side 1", "track 5 side 0",
                "track 5 side 1"},
               {"cylinder 3 side 1", "cylinder 5 side 1"},
               7},
        // The last cylinder: no neighbour after it expects its sectors.
        Damage{"KryoFluxLastCylinderDamaged", "set/", "set",
               [](const ScratchDir& dir) {
                 ASSERT_TRUE(writeFile(dir.path("set/track05.0.raw"), {0x0B, 0x0B, 0x0B}));
                 keepFirst(dir.path("set/track05.1.raw"), 5000);
               },
               {"track 5 side 0", "track 5 side 1"},
               {"cylinder 5 side 0", "cylinder 5 side 1"},
               10}),
    [](const auto& info) { return std::string(info.param.name); });

// A VRX capture names no side ahead of its records: cut short, it gives the
// records before the cut, says it is cut short, and the status is 1.
TEST(SidesACaptureCannotGive, AVrxCutShortGivesItsWholeRecords) {
  ScratchDir dir;
  RunResult r = Command(VRXSYNTH_BIN)
                    .options("--layout 6x2x9x512 --write-image")
                    .arg(dir.path("disk.img"))
                    .arg("-o")
                    .arg(dir.path("disk.vrx"))
                    .run();
  ASSERT_EQ(r.status, 0) << r.err;
  // Into the intervals of the seventh record of twelve.
  const std::vector<uint8_t> whole = bytesOf(dir.path("disk.vrx"));
  std::vector<VrxRecordView> records;
  ASSERT_TRUE(parseVrxViews(whole, records));
  ASSERT_EQ(records.size(), 12u);
  keepFirst(dir.path("disk.vrx"),
            static_cast<size_t>(records[6].intervals.data() - whole.data()) + 100);
  r = Command(FLUX2IMG_BIN).arg("-o").arg(dir.path("out.img")).arg(dir.path("disk.vrx")).run();
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find(": cut short or damaged; reading the 6 whole record(s) before the fault\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("flux2img: " + dir.path("disk.vrx") + " is cut short or damaged: the " +
                       "sides after its fault are not in the image\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(wholeSectors(bytesOf(dir.path("disk.img")), bytesOf(dir.path("out.img")),
                         kSectorBytes).size(),
            6u * 9);
}

// A UDI image cut short gives the sides before the cut; each one after it
// is named, and the status is 1, unless another image of the disk gives it.
TEST(SidesAnImageCannotGive, AreNamedAndTheStatusIsOne) {
  ScratchDir dir;
  RunResult r = Command(VRXSYNTH_BIN)
                    .options("--layout 6x2x9x512 --write-image")
                    .arg(dir.path("disk.img"))
                    .arg("-o")
                    .arg(dir.path("disk.vrx"))
                    .run();
  ASSERT_EQ(r.status, 0) << r.err;
  r = Command(FLUX2IMG_BIN).arg("-o").arg(dir.path("whole.udi")).arg(dir.path("disk.vrx")).run();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<uint8_t> whole = bytesOf(dir.path("whole.udi"));
  // Into the block of track 4 side 0: eight sides before it.
  ASSERT_TRUE(writeFile(dir.path("cut.udi"),
                        std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() * 3 / 4)));

  r = Command(UDI2IMG_BIN).arg("-o").arg(dir.path("cut.img")).arg(dir.path("cut.udi")).run();
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("cut short or damaged; reading the 8 of its 12 track side(s)"),
            std::string::npos)
      << r.err;
  for (const char* side : {"track 4 side 0", "track 4 side 1", "track 5 side 0", "track 5 side 1"})
    EXPECT_NE(r.out.find(std::string(side) + ": named by " + dir.path("cut.udi") +
                         " but could not be read; its sectors are not in the image\n"),
              std::string::npos)
        << side << "\n" << r.out;
  EXPECT_EQ(wholeSectors(bytesOf(dir.path("disk.img")), bytesOf(dir.path("cut.img")),
                         kSectorBytes).size(),
            8u * 9);

  r = Command(UDI2IMG_BIN)
          .arg("-o").arg(dir.path("both.img"))
          .arg(dir.path("cut.udi")).arg(dir.path("whole.udi"))
          .run();
  EXPECT_NE(r.out.find("track 5 side 1: named by " + dir.path("cut.udi") +
                       " but could not be read; read from another image\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("its sectors are not in the image"), std::string::npos) << r.out;
  EXPECT_EQ(bytesOf(dir.path("both.img")), bytesOf(dir.path("disk.img")));
}

}  // namespace
}  // namespace brantor_tools
