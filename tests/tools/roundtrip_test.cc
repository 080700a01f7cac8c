// Whole disks through both programs: synthesize a capture, convert it with
// brantor, inspect the image. The tools read MFM, VRX and UDI without any of
// brantor's code, so agreement means two implementations agree.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "sectors/layout.h"
#include "udi/strict_copy.h"
#include "udi/udi_image.h"
#include "udi/udi_records.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::Command;
using tool_tests::RunResult;
using tool_tests::ScratchDir;

struct Trip {
  const char* name;
  const char* layout;
  const char* noise;  // vrxsynth's flux options
  int revolution = 1; // the one brantor converts
};

struct Converted {
  RunResult synth;
  RunResult brantor;
};

std::string window(const Layout& l) { return l.highDensity ? " -w 0.000001" : ""; }

Converted convert(const ScratchDir& dir, const std::string& synthArgs, const Layout& layout,
                  const std::string& brantorArgs = "") {
  Converted c;
  c.synth = Command(VRXSYNTH_BIN)
                .options(synthArgs + " --write-image")
                .arg(dir.path("disk.img"))
                .arg("-o")
                .arg(dir.path("disk.vrx"))
                .run();
  if (c.synth.status != 0) return c;
  c.brantor = Command(BRANTOR_BIN)
                  .options(window(layout) + brantorArgs + " -O")
                  .arg(dir.path("disk.udi"))
                  .arg(dir.path("disk.vrx"))
                  .run();
  return c;
}

RunResult compare(const ScratchDir& dir, const std::string& layout, const std::string& image,
                  const std::string& extra = "") {
  return Command(UDIINSPECT_BIN)
      .options("--summary " + extra + " --layout " + layout + " --compare")
      .arg(dir.path("disk.img"))
      .arg(dir.path(image))
      .run();
}

std::string savedLine(const Layout& l) {
  return "UDI: Image saved, " + std::to_string(l.tracks) + " track(s), " +
         std::to_string(l.sides) + " side(s).\n";
}

std::string matchLine(const Layout& l) {
  const size_t n = size_t{l.tracks} * l.sides * l.sectors;
  return "compare: " + std::to_string(n) + " of " + std::to_string(n) + " sectors match";
}

// Names the ctest entries after the case rather than its bytes.
void PrintTo(const Trip& trip, std::ostream* out) { *out << trip.name; }

class CleanRoundTrip : public ::testing::TestWithParam<Trip> {};

TEST_P(CleanRoundTrip, EverySectorComesBackByteExact) {
  const Trip& trip = GetParam();
  Layout layout;
  ASSERT_TRUE(parseLayout(trip.layout, layout));
  ScratchDir dir;
  const std::string synthArgs = std::string("--layout ") + trip.layout + " " + trip.noise +
                                " --revs " + std::to_string(trip.revolution + 1);
  const Converted c =
      convert(dir, synthArgs, layout, " -r " + std::to_string(trip.revolution));
  ASSERT_EQ(c.synth.status, 0) << c.synth.err;
  ASSERT_EQ(c.brantor.status, 0) << c.brantor.err;
  EXPECT_EQ(c.brantor.out, savedLine(layout));
  EXPECT_EQ(c.brantor.err, "");  // not one analyser line
  const RunResult check = compare(dir, trip.layout, "disk.udi");
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_NE(check.out.find(matchLine(layout)), std::string::npos) << check.out;
}

// Speed errors, wow and jitter of a healthy drive and capture device, at a
// third or less of what the fixed window takes.
const Trip kWholeDisks[] = {
    {"Disk80x2x16x256At8MHz", "80x2x16x256", "--rate 8M --speed +0.8% --wow 0.5 --jitter 40"},
    {"Disk40x1x9x512At12MHz", "40x1x9x512", "--rate 12M --speed -1.2% --wow 1 --jitter 35"},
    {"Disk80x2x9x512At25MHz", "80x2x9x512", "--rate 25M --speed +1.5% --wow 0.5 --jitter 30"},
    {"Disk80x2x18x512hdAt24MHz", "80x2x18x512hd",
     "--rate 24M --speed -0.7% --wow 0.5 --jitter 15"},
};

INSTANTIATE_TEST_SUITE_P(WholeDisks, CleanRoundTrip, ::testing::ValuesIn(kWholeDisks),
                         [](const auto& info) { return std::string(info.param.name); });

// Every layout at every rate, on fewer tracks to keep the time down.
const Trip kRates[] = {
    {"L16x256At8MHz", "8x2x16x256", "--rate 8M --speed -1% --wow 1 --jitter 35 --seed 2"},
    {"L16x256At12MHz", "8x2x16x256", "--rate 12M --speed +1% --wow 0.3 --jitter 35 --seed 3"},
    {"L16x256At24MHz", "8x2x16x256", "--rate 24M --speed +0.4% --wow 0.8 --jitter 35 --seed 4"},
    {"L16x256At25MHz", "8x2x16x256", "--rate 25M --speed -0.5% --wow 0.5 --jitter 35 --seed 5"},
    {"L16x256At20MHz", "8x2x16x256", "--rate 20M --speed +1.2% --wow 0.5 --jitter 35 --seed 6"},
    {"L40x1At8MHz", "8x1x9x512", "--rate 8M --speed +1% --wow 0.5 --jitter 35 --seed 7"},
    {"L40x1At12MHz", "8x1x9x512", "--rate 12M --speed -0.8% --wow 1 --jitter 35 --seed 8"},
    {"L40x1At24MHz", "8x1x9x512", "--rate 24M --speed +0.3% --wow 0.5 --jitter 35 --seed 9"},
    {"L40x1At25MHz", "8x1x9x512", "--rate 25M --speed -1.5% --wow 0.5 --jitter 35 --seed 10"},
    {"L40x1At20MHz", "8x1x9x512", "--rate 20M --speed +0.9% --wow 0.5 --jitter 35 --seed 11"},
    {"L9x512At8MHz", "8x2x9x512", "--rate 8M --speed -0.6% --wow 0.5 --jitter 35 --seed 12"},
    {"L9x512At12MHz", "8x2x9x512", "--rate 12M --speed +1.1% --wow 0.5 --jitter 35 --seed 13"},
    {"L9x512At24MHz", "8x2x9x512", "--rate 24M --speed -1% --wow 1 --jitter 35 --seed 14"},
    {"L9x512At25MHz", "8x2x9x512", "--rate 25M --speed +0.5% --wow 0.5 --jitter 35 --seed 15"},
    {"L9x512At20MHz", "8x2x9x512", "--rate 20M --speed -1.3% --wow 0.5 --jitter 35 --seed 16"},
    {"HdAt8MHz", "8x2x18x512hd", "--rate 8M --speed +0.5% --wow 0.5 --jitter 15 --seed 17"},
    {"HdAt12MHz", "8x2x18x512hd", "--rate 12M --speed -0.5% --wow 0.5 --jitter 15 --seed 18"},
    {"HdAt24MHz", "8x2x18x512hd", "--rate 24M --speed +1% --wow 0.3 --jitter 15 --seed 19"},
    {"HdAt25MHz", "8x2x18x512hd", "--rate 25M --speed -1% --wow 0.5 --jitter 15 --seed 20"},
    {"HdAt40MHz", "8x2x18x512hd", "--rate 40M --speed +0.7% --wow 0.5 --jitter 15 --seed 21"},
    {"ThirdRevolution", "8x2x9x512", "--rate 25M --speed +0.5% --wow 1 --jitter 35 --seed 22", 3},
};

INSTANTIATE_TEST_SUITE_P(Rates, CleanRoundTrip, ::testing::ValuesIn(kRates),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<std::string> analyserLines(const std::string& err) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < err.size()) {
    const size_t end = err.find('\n', at);
    const std::string line = err.substr(at, end - at);
    if (line.rfind("TracksAnalyser: ", 0) == 0) lines.push_back(line);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

TEST(FaultRoundTrip, FaultsComeBackAsAnalyserLines) {
  Layout layout;
  ASSERT_TRUE(parseLayout("80x2x16x256", layout));
  ScratchDir dir;
  // Sector 9 is not the last one: the analyser does not report what lies
  // beyond the end of the shorter of two sides.
  const Converted c = convert(
      dir,
      "--layout 80x2x16x256 --rate 25M --speed +0.5% --wow 0.5 --jitter 30 "
      "--missing 3:0:4 --missing 3:0:9 --bad-data-crc 12:1:5 --bad-id-crc 20:1:2 "
      "--extra 30:0:0 --wrong-track 40:0:3:39 --deleted 50:1:7",
      layout);
  ASSERT_EQ(c.synth.status, 0) << c.synth.err;
  ASSERT_EQ(c.brantor.status, 0) << c.brantor.err;
  EXPECT_EQ(c.brantor.out, savedLine(layout));
  const std::vector<std::string> expected = {
      "TracksAnalyser: Missing sectors at track 3 side 0: 4 9 ",
      "TracksAnalyser: New sectors at track 3 side 1: 4 9 ",
      "TracksAnalyser: CRC error at track 12(12) side 1(1) sector 5",
      "TracksAnalyser: Missing sectors at track 20 side 1: 2 ",
      "TracksAnalyser: New sectors at track 21 side 0: 2 ",
      "TracksAnalyser: New sectors at track 30 side 0: 0 ",
      "TracksAnalyser: Missing sectors at track 30 side 1: 0 ",
      "TracksAnalyser: Track number mismatch: physical trk40, read 39",
  };
  EXPECT_EQ(analyserLines(c.brantor.err), expected) << c.brantor.err;

  const RunResult check = compare(dir, "80x2x16x256", "disk.udi");
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("track 3 side 0: sector 4 missing\n"
                           "track 3 side 0: sector 9 missing\n"
                           "track 12 side 1: sector 5 data CRC error\n"
                           "track 20 side 1: sector 2 missing\n"
                           "track 30 side 0: sector 0 not in the layout\n"
                           "track 40 side 0: sector 3 ID says track 39 side 0 size code 1\n"
                           "track 50 side 1: sector 7 deleted data mark\n"
                           "compare: 2554 of 2560 sectors match, 7 difference(s)\n"),
            std::string::npos)
      << check.out;
  // Deleted data is no fault to the analyser, but the record keeps its mark.
  const RunResult listing = Command(UDIINSPECT_BIN).arg(dir.path("disk.udi")).run();
  EXPECT_NE(listing.out.find(": deleted data of sector 7, 256 bytes, CRC ok"), std::string::npos);
}

TEST(StartRoundTrip, ARevolutionStartingInsideASectorCutsIt) {
  // 180 degrees from the index lies in the data of sector 5 of 9: the
  // revolution ends before that data does and starts after it began.
  Layout layout;
  ASSERT_TRUE(parseLayout("2x2x9x512", layout));
  ScratchDir dir;
  const Converted c =
      convert(dir, "--layout 2x2x9x512 --rate 25M --start-angle 180", layout);
  ASSERT_EQ(c.synth.status, 0) << c.synth.err;
  ASSERT_EQ(c.brantor.status, 0) << c.brantor.err;
  const RunResult check = compare(dir, "2x2x9x512", "disk.udi");
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("track 0 side 0: sector 5 cut off by the end of the track\n"
                           "track 0 side 1: sector 5 cut off by the end of the track\n"
                           "track 1 side 0: sector 5 cut off by the end of the track\n"
                           "track 1 side 1: sector 5 cut off by the end of the track\n"
                           "compare: 32 of 36 sectors match"),
            std::string::npos)
      << check.out;
}

class StrictCopyRoundTrip : public ::testing::TestWithParam<Trip> {};

bool readImage(const std::string& path, UdiImage& image) {
  std::vector<uint8_t> file;
  return readFile(path, file) && parseUdi(file, image);
}

// A copy with only the sync runs rewritten and the gaps left as brantor read
// them, as copies were made before.
bool writeSyncRunsOnlyCopy(const UdiImage& image, bool doubleSided, const std::string& path) {
  std::vector<UdiTrack> tracks = image.tracks;
  for (UdiTrack& t : tracks) repairSyncRuns(t);
  return writeFile(path, encodeUdi(tracks, doubleSided, UdiChecksum::kReference));
}

// The records as a lenient reader finds them, with where they lie.
void expectSameRecords(const UdiImage& a, const UdiImage& b) {
  ASSERT_EQ(a.tracks.size(), b.tracks.size());
  for (size_t i = 0; i < a.tracks.size(); ++i) {
    const std::vector<UdiRecord> ra = findRecords(a.tracks[i], SyncRule::kOneA1);
    const std::vector<UdiRecord> rb = findRecords(b.tracks[i], SyncRule::kOneA1);
    ASSERT_EQ(ra.size(), rb.size()) << "track block " << i;
    for (size_t k = 0; k < ra.size(); ++k) {
      EXPECT_EQ(ra[k].markIndex, rb[k].markIndex) << i << " " << k;
      EXPECT_EQ(ra[k].mark, rb[k].mark) << i << " " << k;
      EXPECT_EQ(ra[k].sector, rb[k].sector) << i << " " << k;
      EXPECT_EQ(ra[k].data, rb[k].data) << i << " " << k;
      EXPECT_EQ(ra[k].crcRead, rb[k].crcRead) << i << " " << k;
    }
    EXPECT_EQ(a.tracks[i].bytes.size(), b.tracks[i].bytes.size()) << "track block " << i;
  }
}

TEST_P(StrictCopyRoundTrip, StrictReadersFindEverySectorOfTheCopy) {
  const Trip& trip = GetParam();
  Layout layout;
  ASSERT_TRUE(parseLayout(trip.layout, layout));
  ScratchDir dir;
  const Converted c = convert(dir, std::string("--layout ") + trip.layout + " " + trip.noise, layout);
  ASSERT_EQ(c.synth.status, 0) << c.synth.err;
  ASSERT_EQ(c.brantor.status, 0) << c.brantor.err;
  // As brantor writes it, a strict reader finds nothing.
  const RunResult asWritten = compare(dir, trip.layout, "disk.udi", "--strict");
  EXPECT_EQ(asWritten.status, 1);
  EXPECT_NE(asWritten.out.find("compare: 0 of"), std::string::npos) << asWritten.out;

  const RunResult copy = Command(UDIINSPECT_BIN)
                              .options("--summary --strict-copy")
                              .arg(dir.path("strict.udi"))
                              .arg(dir.path("disk.udi"))
                              .run();
  ASSERT_EQ(copy.status, 0) << copy.out << copy.err;
  // Some ID or data CRC ends in one of the bytes behind which the decoder
  // takes a false sync, on every one of these disks.
  EXPECT_EQ(copy.out.find(" 0 gaps rewritten"), std::string::npos) << copy.out;
  const RunResult strict = compare(dir, trip.layout, "strict.udi", "--strict");
  EXPECT_EQ(strict.status, 0) << strict.out << strict.err;
  EXPECT_NE(strict.out.find("the reference variant"), std::string::npos) << strict.out;
  EXPECT_NE(strict.out.find(matchLine(layout)), std::string::npos) << strict.out;

  UdiImage original, repaired;
  ASSERT_TRUE(readImage(dir.path("disk.udi"), original));
  ASSERT_TRUE(readImage(dir.path("strict.udi"), repaired));
  expectSameRecords(original, repaired);

  // With the gaps as brantor read them, sectors behind a misframed gap 2
  // are lost.
  ASSERT_TRUE(writeSyncRunsOnlyCopy(original, layout.sides == 2, dir.path("runs-only.udi")));
  const RunResult runsOnly = compare(dir, trip.layout, "runs-only.udi", "--strict");
  EXPECT_EQ(runsOnly.status, 1);
  EXPECT_NE(runsOnly.out.find("record not found after its ID"), std::string::npos) << runsOnly.out;
}

const Trip kStrict[] = {
    {"L16x256", "10x2x16x256", "--rate 25M --speed +0.5% --wow 0.5 --jitter 30 --seed 31"},
    {"L40x1", "10x1x9x512", "--rate 12M --speed -0.5% --wow 0.5 --jitter 30 --seed 32"},
    {"L9x512", "10x2x9x512", "--rate 8M --speed +1% --wow 0.5 --jitter 30 --seed 33"},
    {"Hd", "10x2x18x512hd", "--rate 24M --speed -1% --wow 0.5 --jitter 15 --seed 34"},
};

INSTANTIATE_TEST_SUITE_P(Layouts, StrictCopyRoundTrip, ::testing::ValuesIn(kStrict),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brantor_tools
