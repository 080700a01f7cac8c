// Amiga disks through flux2img: ADF images of whole and damaged disks made
// by vrxsynth, the family told from the capture, and images of the other
// family refused.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::bytesOf;
using tool_tests::Command;
using tool_tests::RunResult;
using tool_tests::ScratchDir;

constexpr size_t kSector = 512;
constexpr size_t kDdBytes = 80 * 2 * 11 * kSector;
constexpr size_t kHdBytes = 80 * 2 * 22 * kSector;

// vrxsynth `options` into DIR/`output`, its sector data into DIR/disk.adf.
void synthesizeAmiga(const ScratchDir& dir, const std::string& options, const std::string& output) {
  const RunResult made = Command(VRXSYNTH_BIN)
                             .options(options)
                             .arg("--write-image")
                             .arg(dir.path("disk.adf"))
                             .arg("-o")
                             .arg(dir.path(output))
                             .run();
  ASSERT_EQ(made.status, 0) << made.err;
}

RunResult flux2img(const std::vector<std::string>& words) {
  return Command(FLUX2IMG_BIN).args(words).run();
}

std::vector<uint8_t> sectorOf(const std::vector<uint8_t>& adf, uint32_t perSide, uint32_t track,
                              uint32_t side, uint32_t sector) {
  const size_t at = ((size_t{track} * 2 + side) * perSide + sector) * kSector;
  if (at + kSector > adf.size()) return {};
  return {adf.begin() + static_cast<std::ptrdiff_t>(at),
          adf.begin() + static_cast<std::ptrdiff_t>(at + kSector)};
}

struct WholeDisk {
  const char* name;
  const char* synth;
  const char* capture;  // the file or directory vrxsynth writes
  size_t bytes;
};

void PrintTo(const WholeDisk& d, std::ostream* out) { *out << d.name; }

class AmigaWholeDisk : public ::testing::TestWithParam<WholeDisk> {};

// Every capture kind, both densities, sectors cut by the index on most
// tracks, the disk off speed and the flux jittered.
TEST_P(AmigaWholeDisk, GivesBackEverySector) {
  const WholeDisk& d = GetParam();
  ScratchDir dir;
  synthesizeAmiga(dir, d.synth, d.capture);
  const RunResult r = flux2img({"-o", dir.path("out.adf"), dir.path(d.capture)});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.rfind("flux2img: Amiga disk; ", 0), 0u) << r.out;
  const std::string count = d.bytes == kHdBytes ? "3520" : "1760";
  EXPECT_NE(r.out.find(count + " sector(s): " + count + " good, 0 recovered, 0 bad, 0 missing"),
            std::string::npos)
      << r.out;
  const std::vector<uint8_t> adf = bytesOf(dir.path("out.adf"));
  EXPECT_EQ(adf.size(), d.bytes);
  EXPECT_TRUE(adf == bytesOf(dir.path("disk.adf")));
}

const WholeDisk kWholeDisks[] = {
    {"DdScpCutAnywhere",
     "--layout amiga --revs 2 --start-angle any --speed 2 --wow 1 --warp 1 --jitter 60",
     "disk.scp", kDdBytes},
    {"HdVrx", "--layout amiga-hd --revs 2 --start-angle any --speed -1 --jitter 30", "disk.vrx",
     kHdBytes},
    {"DdKryoFlux", "--layout amiga --revs 2 --start-angle any --wow 2", "kf/", kDdBytes},
    // Sector 0's syncs lie at cells 2160 and 2176 of 100,000: the index falls
    // between them, then just before the first.
    {"IndexBetweenTheSyncs", "--layout amiga --revs 2 --start-angle 7.8336", "disk.vrx", kDdBytes},
    {"IndexBeforeTheSyncs", "--layout amiga --revs 2 --start-angle 7.7700", "disk.vrx", kDdBytes},
};

INSTANTIATE_TEST_SUITE_P(Disks, AmigaWholeDisk, ::testing::ValuesIn(kWholeDisks),
                         [](const auto& info) { return std::string(info.param.name); });

// One disk with every fault: each place read badly is 00 with its line,
// the rest are written, and the status says the image is not whole.
TEST(AmigaDamagedDisk, ReportsAndFillsEachSector) {
  ScratchDir dir;
  std::string faults =
      "--layout amiga --revs 2 --start-angle any --bad-id-crc 3:0:4 --bad-data-crc 5:1:10 "
      "--missing 7:0:0 --wrong-track 9:1:3:12 --bad-data-crc 11:0:5@1";
  for (int s = 0; s < 11; ++s) faults += " --missing 20:1:" + std::to_string(s);
  synthesizeAmiga(dir, faults, "disk.vrx");
  const RunResult r = flux2img(
      {"-o", dir.path("out.adf"), "--map", dir.path("map.svg"), dir.path("disk.vrx")});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  for (const char* line : {
           "track 3 side 0 sector 4: not found, filled with 00\n",
           "track 5 side 1 sector 10: data checksum bad in every read, filled with 00\n",
           "track 7 side 0 sector 0: not found, filled with 00\n",
           "track 9 side 1 sector 3: its header names track 12 side 1, held in this track's place\n",
           "track 11 side 0 sector 5: recovered from revolution 2\n",
           "track 20 side 1: no AmigaDOS sector in any read",
           "flux2img: 1760 sector(s): 1745 good, 1 recovered, 1 bad, 13 missing, 0 in conflict, "
           "1 held in another track's place;",
       })
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  const std::vector<uint8_t> adf = bytesOf(dir.path("out.adf"));
  const std::vector<uint8_t> expected = bytesOf(dir.path("disk.adf"));
  ASSERT_EQ(adf.size(), kDdBytes);
  const std::vector<uint8_t> zeros(kSector, 0);
  for (uint32_t t = 0; t < 80; ++t)
    for (uint32_t h = 0; h < 2; ++h)
      for (uint32_t s = 0; s < 11; ++s) {
        const bool lost = (t == 3 && h == 0 && s == 4) || (t == 5 && h == 1 && s == 10) ||
                          (t == 7 && h == 0 && s == 0) || (t == 20 && h == 1);
        EXPECT_EQ(sectorOf(adf, 11, t, h, s), lost ? zeros : sectorOf(expected, 11, t, h, s))
            << t << ":" << h << ":" << s;
      }
  const std::vector<uint8_t> svg = bytesOf(dir.path("map.svg"));
  const std::string map(svg.begin(), svg.end());
  EXPECT_NE(map.find("1760 sector(s): 1745 good, 1 recovered, 1 bad, 13 missing"),
            std::string::npos);
  // The revolution that reads the weak sector well is not tried.
  const RunResult once =
      flux2img({"-o", dir.path("once.adf"), "--revs", "1", dir.path("disk.vrx")});
  EXPECT_EQ(once.status, 1);
  EXPECT_NE(once.out.find("track 11 side 0 sector 5: data checksum bad in every read"),
            std::string::npos)
      << once.out;
}

// One revolution, and an SCP file holds no flux after its last index: the
// sector the index cuts cannot be read, and the report says why.
TEST(AmigaDamagedDisk, SectorCutWithNothingAfterTheIndex) {
  ScratchDir dir;
  // Sector 0's data runs from cell 2192: the index falls inside it.
  synthesizeAmiga(dir, "--layout amiga --revs 1 --start-angle 18.63", "disk.scp");
  const RunResult r = flux2img({"-o", dir.path("out.adf"), "--tracks", "0-1", dir.path("disk.scp")});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  for (const char* line : {"track 0 side 0: a sector cut by the index, with no flux after it to "
                           "finish it\ntrack 0 side 0 sector 0: not found, filled with 00\n",
                           "track 1 side 1: a sector cut by the index",
                           "44 sector(s): 40 good, 0 recovered, 0 bad, 4 missing"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// The sector data of a disk can come from an ADF, and come back unchanged.
TEST(AmigaDamagedDisk, DataFromAnAdf) {
  ScratchDir dir;
  std::vector<uint8_t> adf(kDdBytes);
  uint32_t x = 12345;
  for (uint8_t& b : adf) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 23);
  ASSERT_TRUE(writeFile(dir.path("in.adf"), adf));
  const RunResult made = Command(VRXSYNTH_BIN)
                             .options("--layout amiga --revs 2 --start-angle any --image")
                             .arg(dir.path("in.adf"))
                             .arg("-o")
                             .arg(dir.path("disk.scp"))
                             .run();
  ASSERT_EQ(made.status, 0) << made.err;
  const RunResult r = flux2img({"-o", dir.path("out.adf"), dir.path("disk.scp")});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(bytesOf(dir.path("out.adf")) == adf);
}

// Tracks and a side left out are 00 and expected of no one; the ADF keeps
// its size for the emulators.
TEST(AmigaDamagedDisk, TracksAndSideChosen) {
  ScratchDir dir;
  synthesizeAmiga(dir, "--layout amiga --revs 1", "disk.vrx");
  const RunResult r =
      flux2img({"-o", dir.path("out.adf"), "--tracks", "2-4", "--side", "1", dir.path("disk.vrx")});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("33 sector(s): 33 good, 0 recovered, 0 bad, 0 missing"), std::string::npos)
      << r.out;
  const std::vector<uint8_t> adf = bytesOf(dir.path("out.adf"));
  const std::vector<uint8_t> expected = bytesOf(dir.path("disk.adf"));
  ASSERT_EQ(adf.size(), kDdBytes);
  const std::vector<uint8_t> zeros(kSector, 0);
  for (uint32_t t = 0; t < 80; ++t)
    for (uint32_t h = 0; h < 2; ++h) {
      const bool chosen = t >= 2 && t <= 4 && h == 1;
      EXPECT_EQ(sectorOf(adf, 11, t, h, 7), chosen ? sectorOf(expected, 11, t, h, 7) : zeros);
    }
}

struct Refusal {
  const char* name;
  const char* synth;
  const char* output;
  const char* message;
};

void PrintTo(const Refusal& d, std::ostream* out) { *out << d.name; }

class AmigaRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(AmigaRefusal, NamesTheFamilyAndWritesNothing) {
  const Refusal& d = GetParam();
  ScratchDir dir;
  synthesizeAmiga(dir, d.synth, "disk.vrx");
  const RunResult r = flux2img({"-o", dir.path(d.output), dir.path("disk.vrx")});
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.err.find(d.message), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.path(d.output)));
}

const Refusal kRefusals[] = {
    {"AdfOfAnIbmDisk", "--layout 80x2x9x512 --revs 1", "out.adf",
     "flux2img: the capture holds an IBM disk, not an Amiga one as ADF needs; write it as .udi, "
     ".trd, .img or .dsk\n"},
    {"ImgOfAnAmigaDisk", "--layout amiga --revs 1", "out.img",
     "flux2img: the capture holds an Amiga disk, not an IBM one as IMG needs; write it as .adf\n"},
    {"UdiOfAnAmigaDisk", "--layout amiga --revs 1", "out.udi",
     "not an IBM one as UDI needs; write it as .adf\n"},
    // The first track side shows nothing: the next ones tell.
    {"ImgOfAnAmigaDiskBlankAtFirst",
     "--layout amiga --revs 1 --missing 0:0:0 --missing 0:0:1 --missing 0:0:2 --missing 0:0:3 "
     "--missing 0:0:4 --missing 0:0:5 --missing 0:0:6 --missing 0:0:7 --missing 0:0:8 "
     "--missing 0:0:9 --missing 0:0:10",
     "out.img", "the capture holds an Amiga disk"},
};

INSTANTIATE_TEST_SUITE_P(Families, AmigaRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// vrxinspect names the family, judging it by the window it advises, and
// sends an Amiga disk to flux2img.
TEST(AmigaInspection, NamesTheFamily) {
  struct Case {
    const char* synth;
    const char* line;
  };
  for (const Case c : {Case{"--layout amiga --revs 1 --jitter 120 --rate 20M",
                            "family: Amiga (AmigaDOS tracks), judged by 11 sector(s) of the "
                            "first side(s) read; brantor writes no ADF:\n"
                            "  convert with: flux2img -o disk.adf "},
                       Case{"--layout amiga-hd --revs 1", "family: Amiga (AmigaDOS tracks), judged by 22 "},
                       Case{"--layout 80x2x9x512 --revs 1", "family: IBM (ID and data records), judged by 9 "}}) {
    SCOPED_TRACE(c.synth);
    ScratchDir dir;
    synthesizeAmiga(dir, c.synth, "disk.scp");
    const RunResult r = Command(VRXINSPECT_BIN).arg("--summary").arg(dir.path("disk.scp")).run();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace brantor_tools
