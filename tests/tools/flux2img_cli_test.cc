// flux2img's command line: what it writes and the status it ends with for
// whole disks, damaged ones, the options that choose tracks and sides, and
// inputs and outputs it cannot use.
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "capture/vrx_file.h"
#include "sectors/map_svg.h"
#include "sectors/layout.h"
#include "picture_probe.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::bytesOf;
using tool_tests::Command;
using tool_tests::readSvg;
using tool_tests::SvgFile;
using tool_tests::RunResult;
using tool_tests::ScratchDir;

void synthesize(const ScratchDir& dir, const std::string& options, const std::string& name = "disk") {
  tool_tests::synthesizeDisk(dir, options, name);
}

RunResult flux2img(const std::vector<std::string>& words) {
  return Command(FLUX2IMG_BIN).args(words).run();
}

std::vector<uint8_t> slice(const std::vector<uint8_t>& image, const Layout& l, uint32_t track,
                           uint32_t side) {
  const size_t bytes = size_t{l.sectors} * l.sectorSize;
  const auto at = image.begin() + static_cast<std::ptrdiff_t>(sectorOffset(l, track, side, 1));
  return {at, at + static_cast<std::ptrdiff_t>(bytes)};
}

struct Damage {
  const char* name;
  const char* synth;
  const char* output;
  int status;
  std::vector<std::string> lines;  // in the report, whole lines or their start
};

void PrintTo(const Damage& d, std::ostream* out) { *out << d.name; }

class ExitStatus : public ::testing::TestWithParam<Damage> {};

TEST_P(ExitStatus, FollowsWhatCouldNotBeRead) {
  const Damage& d = GetParam();
  ScratchDir dir;
  synthesize(dir, d.synth);
  const RunResult r = flux2img({"-o", dir.path(d.output), dir.path("disk.vrx")});
  EXPECT_EQ(r.status, d.status) << r.out << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir.path(d.output)));
  for (const std::string& line : d.lines)
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

const Damage kDamage[] = {
    {"Whole", "--layout 6x2x9x512 --revs 3", "out.img", 0,
     {"flux2img: 108 sector(s): 108 good, 0 recovered, 0 bad, 0 missing, 0 in conflict; IMG of "
      "6 x 2 x 9 x 512 from sector 1 written to"}},
    {"DataBadInEveryRevolution", "--layout 6x2x9x512 --revs 3 --bad-data-crc 1:0:2", "out.img", 1,
     {"track 1 side 0 sector 2: data CRC error, kept as read\n",
      "108 sector(s): 107 good, 0 recovered, 1 bad, 0 missing"}},
    // The neighbours hold sector 4: an EDSK, which holds what each side
    // holds, still counts it missing.
    {"MissingWhereTheNeighboursHaveIt", "--layout 6x2x9x512 --revs 3 --missing 3:0:4", "out.dsk",
     1,
     {"track 3 side 0 sector 4: not found, left out\n",
      "108 sector(s): 107 good, 0 recovered, 0 bad, 1 missing"}},
    {"MissingFromTheImage", "--layout 6x2x9x512 --revs 3 --missing 3:0:4", "out.img", 1,
     {"track 3 side 0 sector 4: not found, filled with 00\n"}},
    {"IdNeverRead", "--layout 6x2x9x512 --revs 3 --bad-id-crc 0:1:9", "out.dsk", 1,
     {"track 0 side 1: 1 sector(s) whose ID record failed its CRC in every read"}},
    // Its neighbours lack it, so neither they nor it count a sector missing.
    {"ExtraSectorIsNoFault", "--layout 5x2x9x512 --revs 2 --extra 2:1:10", "out.dsk", 0,
     {"91 sector(s): 91 good, 0 recovered, 0 bad, 0 missing, 0 in conflict; EDSK"}},
    // Nor are tracks the disk never had formatted.
    {"UnformattedTracksAreNoFault", "--layout 6x1x9x512 --revs 2 --track-format 4-5:unformatted",
     "out.dsk", 0,
     {"flux2img: 36 sector(s): 36 good, 0 recovered, 0 bad, 0 missing, 0 in conflict; "
      "2 track side(s) unformatted; EDSK"}},
    // Marks whose records all fail are a formatted track's: it is no
    // unformatted one.
    {"EveryIdBadIsStillFormatted",
     "--layout 4x1x9x512 --revs 2 --bad-id-crc 2:0:1 --bad-id-crc 2:0:2 --bad-id-crc 2:0:3 "
     "--bad-id-crc 2:0:4 --bad-id-crc 2:0:5 --bad-id-crc 2:0:6 --bad-id-crc 2:0:7 "
     "--bad-id-crc 2:0:8 --bad-id-crc 2:0:9",
     "out.dsk", 1,
     {"track 2 side 0: 9 sector(s) whose ID record failed its CRC in every read\n",
      " missing, 0 in conflict; EDSK written to"}},
    // The same data in every turn, however the other windows read it: one copy.
    {"DataBadAlikeInEveryRevolutionIsNotWeak",
     "--layout 6x2x9x512 --revs 3 --jitter 40 --bad-data-crc 1:0:2", "out.dsk", 1,
     {"track 1 side 0 sector 2: data CRC error, kept as read and flagged\n",
      "108 sector(s): 107 good, 0 recovered, 1 bad, 0 missing, 0 in conflict; EDSK"}},
};

INSTANTIATE_TEST_SUITE_P(Disks, ExitStatus, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Flux2ImgCli, UnusableInputsWriteNothingAndEndWithStatus2) {
  ScratchDir dir;
  synthesize(dir, "--layout 2x1x9x512 --revs 2");
  const std::string garbage = dir.writeFile("garbage.vrx", std::string("not a capture at all"));
  const std::string empty = dir.writeFile("empty.vrx", std::string());
  const std::string folder = dir.makeDir("folder");
  // A capture of nothing but long intervals: no sector anywhere.
  VrxRecord blank;
  blank.sampleRate = 25000000;
  blank.flux.intervals.assign(50000, 200);
  blank.flux.revolutionLengths = {50000};
  const std::string noise = dir.writeFile("blank.vrx", encodeVrxRecord(blank));
  const std::string capture = dir.path("disk.vrx");
  // A capture named like an image, given as the output too.
  std::filesystem::copy_file(capture, dir.path("capture.img"));
  const std::string out = dir.path("out.img");
  const struct {
    std::vector<std::string> words;
    const char* message;
  } cases[] = {
      {{"-o", out, dir.path("absent.vrx")}, "No such file or directory"},
      {{"-o", out, folder}, "no KryoFlux stream files"},  // a folder is a KryoFlux set
      {{"-o", out, "/dev/zero"}, "not a regular file"},
      {{"-o", out, garbage}, "not a capture it can read"},
      {{"-o", out, empty}, "not a capture it can read"},
      {{"-o", out, capture, garbage}, "not a capture it can read"},
      {{"-o", out, noise}, "no sector found"},
      {{"-o", dir.path("out.xyz"), capture}, "cannot tell the format"},
      {{"-o", dir.path("capture.img"), capture, dir.path("capture.img")}, "one of the input files"},
      {{capture}, "give -o OUT"},
      {{"-o", out}, "give -o OUT"},
      {{"-o", out, "--revs", "0", capture}, "--revs 0"},
      {{"-o", out, "--tracks", "5-2", capture}, "--tracks 5-2"},
      {{"-o", out, "--tracks", "0,x", capture}, "--tracks 0,x"},
      {{"-o", out, "--side", "2", capture}, "--side 2"},
      {{"-o", out, "--tracks", "40-79", capture}, "no capture holds"},
      {{"-o", dir.path("out.trd"), capture}, "not a TR-DOS disk"},
      {{"-o", out, "--bogus", capture}, "unknown option --bogus"},
      {{"-o", out, "--map", capture, capture}, "one of the input files"},
      {{"-o", out, "--map", out, capture}, "the image's own name"},
  };
  const std::vector<uint8_t> before = bytesOf(capture);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const RunResult r = flux2img(c.words);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(dir.path("out.trd")));
    EXPECT_FALSE(std::filesystem::exists(dir.path("out.xyz")));
  }
  EXPECT_EQ(bytesOf(capture), before);
  // Nothing but the files made here: no temporary file left behind.
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path("")))
    entries += entry.path().filename().string().rfind(".", 0) == 0 ? 100 : 1;
  EXPECT_EQ(entries, 7u);  // 6 files and a folder
}

TEST(Flux2ImgCli, AnExistingImageSurvivesAFailedRun) {
  ScratchDir dir;
  const std::string out = dir.writeFile("out.img", std::string("the old image"));
  const std::string garbage = dir.writeFile("garbage.vrx", std::string("not a capture"));
  const RunResult r = flux2img({"-o", out, garbage});
  EXPECT_EQ(r.status, 2);
  const std::vector<uint8_t> kept = bytesOf(out);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "the old image");
}

TEST(Flux2ImgCli, TracksSideAndDoubleStepChooseWhatTheImageHolds) {
  ScratchDir dir;
  synthesize(dir, "--layout 10x2x9x512 --revs 2");
  Layout l;
  ASSERT_TRUE(parseLayout("10x2x9x512", l));
  const std::vector<uint8_t> disk = bytesOf(dir.path("disk.img"));

  RunResult r = flux2img({"-o", dir.path("part.img"), "--tracks", "0-2", "--side", "1",
                          dir.path("disk.vrx")});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::vector<uint8_t> expected;
  for (uint32_t t = 0; t < 3; ++t) {
    const std::vector<uint8_t> s = slice(disk, l, t, 1);
    expected.insert(expected.end(), s.begin(), s.end());
  }
  EXPECT_EQ(bytesOf(dir.path("part.img")), expected);

  // Cylinders 0, 2, 4, 6, 8 as tracks 0 to 4. Their IDs name the
  // cylinders, which a disk written in a 40-track drive would not: the
  // report says so.
  r = flux2img({"-o", dir.path("step.img"), "--double-step", dir.path("disk.vrx")});
  ASSERT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("90 good, 0 recovered, 0 bad, 0 missing, 0 in conflict, 72 held in "
                       "another track's place"),
            std::string::npos)
      << r.out;
  expected.clear();
  for (uint32_t t = 0; t < 10; t += 2)
    for (uint32_t side = 0; side < 2; ++side) {
      const std::vector<uint8_t> s = slice(disk, l, t, side);
      expected.insert(expected.end(), s.begin(), s.end());
    }
  EXPECT_EQ(bytesOf(dir.path("step.img")), expected);
}

TEST(Flux2ImgCli, RevsLimitsTheRevolutionsTried) {
  ScratchDir dir;
  synthesize(dir, "--layout 4x1x9x512 --revs 3 --bad-data-crc 1:0:5@1");
  RunResult r = flux2img({"-o", dir.path("one.img"), "--revs", "1", dir.path("disk.vrx")});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  r = flux2img({"-o", dir.path("two.img"), "--revs", "2", dir.path("disk.vrx")});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(bytesOf(dir.path("two.img")), bytesOf(dir.path("disk.img")));
}

// Two captures of one disk, each lacking what the other holds.
TEST(Flux2ImgCli, SeveralCapturesOfOneDiskAreMerged) {
  ScratchDir dir;
  synthesize(dir, "--layout 4x2x9x512 --revs 1 --bad-data-crc 2:1:3", "a");
  synthesize(dir, "--layout 4x2x9x512 --revs 1 --bad-data-crc 3:0:7", "b");
  ASSERT_EQ(bytesOf(dir.path("a.img")), bytesOf(dir.path("b.img")));
  const RunResult r =
      flux2img({"-o", dir.path("out.img"), dir.path("a.vrx"), dir.path("b.vrx")});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(bytesOf(dir.path("out.img")), bytesOf(dir.path("a.img")));
  EXPECT_NE(r.out.find("track 2 side 1 sector 3: recovered from capture 2 revolution 1\n"),
            std::string::npos)
      << r.out;
}

// The UDI holds each side's read with the most good sectors: here
// revolution 2 or 3 of every side, so udi2img reads the whole disk from it.
TEST(Flux2ImgCli, UdiHoldsEachSidesBestRead) {
  ScratchDir dir;
  synthesize(dir, "--layout 6x2x9x512 --revs 3 --bad-data-crc 1:0:2@1 --bad-id-crc 4:1:8@1,2");
  RunResult r = flux2img({"-o", dir.path("out.udi"), dir.path("disk.vrx")});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  r = Command(UDI2IMG_BIN).arg("-o").arg(dir.path("out.img")).arg(dir.path("out.udi")).run();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(bytesOf(dir.path("out.img")), bytesOf(dir.path("disk.img")));
}

// The counts of the report's last line, "N sector(s): ... in conflict",
// without the "flux2img: " before it and what follows the semicolon.
std::string reportedCounts(const std::string& out) {
  std::smatch m;
  const std::regex last(R"(flux2img: (\d+ sector\(s\): [^;\n]*); )");
  return std::regex_search(out, m, last) ? m[1].str() : "";
}

// The fills of the sectors' cells, and how many carry each mark.
std::map<std::string, size_t> cellFills(const SvgFile& svg) {
  std::map<std::string, size_t> fills;
  const std::regex cell(R"(t\d+s\d+r\d+)"), mark(R"(t\d+s\d+r\d+([a-z]))");
  std::smatch m;
  for (const auto& [id, element] : svg.byId) {
    if (std::regex_match(id, cell)) ++fills[element.fill];
    else if (std::regex_match(id, m, mark)) ++fills["mark " + m[1].str()];
  }
  return fills;
}

// A sector bad in revolution 1 only comes good from revolution 2; one bad in
// every revolution stays bad; one that no revolution holds, where its
// neighbours hold it, stays missing. Whatever the image's format, the map
// draws each so and its caption says what the report says.
TEST(Flux2ImgCli, MapDrawsEachSectorAsTheReportCountsIt) {
  ScratchDir dir;
  synthesize(dir, "--layout 5x2x9x512 --revs 3 --bad-data-crc 1:0:5@1 --bad-data-crc 2:1:3 "
                  "--missing 3:0:4");
  for (const char* image : {"out.dsk", "out.img", "out.udi"}) {
    SCOPED_TRACE(image);
    const std::string map = dir.path(std::string(image) + ".svg");
    const RunResult r = flux2img({"-o", dir.path(image), "--map", map, dir.path("disk.vrx")});
    ASSERT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(reportedCounts(r.out),
              "90 sector(s): 87 good, 1 recovered, 1 bad, 1 missing, 0 in conflict")
        << r.out;
    const SvgFile svg = readSvg(map, dir);
    ASSERT_TRUE(svg.wellFormed) << svg.problem;
    EXPECT_EQ(svg.byId.at("counts").title, reportedCounts(r.out));
    EXPECT_EQ(svg.byId.at("t1s0r5").fill, stateColour(MapState::kGood));
    EXPECT_EQ(svg.byId.count("t1s0r5v"), 1u);
    EXPECT_NE(svg.byId.at("t1s0r5").title.find("recovered by a later read"), std::string::npos);
    EXPECT_EQ(svg.byId.at("t2s1r3").fill, stateColour(MapState::kDataCrc));
    EXPECT_EQ(svg.byId.at("t3s0r4").fill, stateColour(MapState::kMissing));
    const std::map<std::string, size_t> want = {{stateColour(MapState::kGood), 88},
                                                {stateColour(MapState::kDataCrc), 1},
                                                {stateColour(MapState::kMissing), 1},
                                                {"mark v", 1}};
    EXPECT_EQ(cellFills(svg), want);
  }
}

TEST(Flux2ImgCli, AMapThatCannotBeWrittenIsRefusedBeforeAnyWork) {
  ScratchDir dir;
  synthesize(dir, "--layout 2x1x9x512 --revs 2");
  const RunResult r = flux2img({"-o", dir.path("out.img"), "--map",
                                dir.path("no/such/dir/map.svg"), dir.path("disk.vrx")});
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_EQ(r.err, "flux2img: cannot write " + dir.path("no/such/dir/map.svg") +
                       ": No such file or directory\n");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(dir.path("out.img")));
  EXPECT_FALSE(std::filesystem::exists(dir.path("no")));
}

}  // namespace
}  // namespace brantor_tools
