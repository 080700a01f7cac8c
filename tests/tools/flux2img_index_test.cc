// flux2img on disks whose index falls inside a sector: captures whose flux
// runs on past the index read whole, in every kind of file; a capture that
// ends at the index says what the index cut and fails; and beside a peer's
// decoder, on the SCP files that peer writes with the index moved half a
// revolution, flux2img reads at least as many sectors.
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "capture/vrx_file.h"
#include "flux/scp_file.h"
#include "flux/vrx_from_timeline.h"
#include "flux_fixtures.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::bytesOf;
using tool_tests::Command;
using tool_tests::RunResult;
using tool_tests::ScratchDir;
using tool_tests::wholeSectors;

size_t linesMatching(const std::string& text, const std::string& pattern) {
  const std::regex re(pattern);
  return static_cast<size_t>(std::distance(
      std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

RunResult flux2img(const std::string& output, const std::string& capture) {
  return Command(FLUX2IMG_BIN).arg("-o").arg(output).arg(capture).run();
}

struct Crossing {
  const char* name;
  const char* synth;
  const char* capture;  // disk.scp, disk.vrx or a KryoFlux set's directory
  size_t sectorSize;
  size_t sides;  // each cut on every revolution, so each needs the index crossed
};

void PrintTo(const Crossing& c, std::ostream* out) { *out << c.name; }

class ReadAcrossTheIndex : public ::testing::TestWithParam<Crossing> {};

// Every sector as planted, status 0, and a line for each sector that only
// the flux after the index finished.
TEST_P(ReadAcrossTheIndex, EverySectorAsPlanted) {
  const Crossing& c = GetParam();
  ScratchDir dir;
  std::string capture = dir.path(c.capture);
  if (capture.back() == '/') dir.makeDir(c.capture);
  RunResult r = Command(VRXSYNTH_BIN)
                    .options(std::string(c.synth) + " --write-image")
                    .arg(dir.path("disk.img"))
                    .arg("-o")
                    .arg(capture)
                    .run();
  ASSERT_EQ(r.status, 0) << r.err;
  r = flux2img(dir.path("out.img"), capture);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(bytesOf(dir.path("out.img")), bytesOf(dir.path("disk.img")));
  EXPECT_EQ(linesMatching(r.out, "track \\d+ side \\d sector \\d+: read across the index\n"),
            c.sides)
      << r.out;
  EXPECT_EQ(r.out.find("cut by the index"), std::string::npos) << r.out;
}

// Degrees from the index in a 26 x 128 track: 23 puts the index between a
// sector's ID and its data mark, 22 inside the ID.
INSTANTIATE_TEST_SUITE_P(
    Captures, ReadAcrossTheIndex,
    ::testing::Values(
        Crossing{"IdBeforeTheIndexDataAfterIt", "--layout 40x1x26x128 --start-angle 23 --revs 2",
                 "disk.scp", 128, 40},
        Crossing{"IdCutByTheIndex", "--layout 40x1x26x128 --start-angle 22 --revs 2", "disk.scp",
                 128, 40},
        Crossing{"DataCutInAKryoFluxSet", "--layout 6x2x9x512 --start-angle 110 --revs 2",
                 "set/", 512, 12},
        Crossing{"TheLastRevolutionIntoTheTail",
                 "--layout 6x2x9x512 --start-angle 110 --revs 1 --tail 0.2", "disk.vrx", 512, 12}),
    [](const auto& info) { return std::string(info.param.name); });

// A capture that ends at the index: what the index cut is said, side by
// side, an ID cut leaves its sector missing, and the status is 1.
TEST(CutByTheIndex, NothingAfterTheIndexIsReportedAndFails) {
  const struct {
    int degrees;
    const char* line;
    const char* summary;
  } cuts[] = {
      {23, "track 0 side 0: 1 record(s) cut by the index, with no flux after it\n",
       "1040 sector(s): 1000 good, 0 recovered, 40 bad, 0 missing, "},
      {22,
       "track 0 side 0: 1 record(s) cut by the index, with no flux after it; 1 of them an ID, its "
       "sector unread\n",
       "1040 sector(s): 1000 good, 0 recovered, 0 bad, 40 missing, "},
  };
  for (const auto& cut : cuts) {
    SCOPED_TRACE(cut.degrees);
    ScratchDir dir;
    RunResult r = Command(VRXSYNTH_BIN)
                      .options("--layout 40x1x26x128 --revs 1 --tail 0 --start-angle " +
                               std::to_string(cut.degrees))
                      .arg("-o")
                      .arg(dir.path("disk.vrx"))
                      .run();
    ASSERT_EQ(r.status, 0) << r.err;
    r = flux2img(dir.path("out.img"), dir.path("disk.vrx"));
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(cut.line), std::string::npos) << r.out;
    EXPECT_EQ(linesMatching(r.out, "cut by the index"), 40u) << r.out;
    EXPECT_NE(r.out.find(cut.summary), std::string::npos) << r.out;
  }
}

// An ID the index cut on a side whose neighbours show its sector: the image
// already counts that sector missing ("not found"), and the cut ID must not
// count it a second time.
TEST(CutByTheIndex, AnIdCutWhereTheImageExpectsItsSectorIsMissingOnce) {
  ScratchDir dir;
  RunResult r = Command(VRXSYNTH_BIN)
                    .options("--layout 20x2x9x512 --revs 1 --start-angle any")
                    .arg("-o")
                    .arg(dir.path("disk.scp"))
                    .run();
  ASSERT_EQ(r.status, 0) << r.err;
  r = flux2img(dir.path("out.img"), dir.path("disk.scp"));
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  const size_t notFound = linesMatching(r.out, ": not found, filled with 00");
  ASSERT_GT(linesMatching(r.out, "of them an ID, its sector unread"), 0u) << r.out;
  EXPECT_EQ(notFound, linesMatching(r.out, "of them an ID, its sector unread")) << r.out;
  EXPECT_NE(r.out.find("360 sector(s): "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" bad, " + std::to_string(notFound) + " missing, "), std::string::npos)
      << r.out;
}

// --- Beside a peer ----------------------------------------------------------

// Every side of `scp` with its index moved half a revolution on: each new
// revolution runs from the middle of one to the middle of the next, and the
// half after the last middle is the tail.
std::vector<VrxRecord> indexMovedHalfARevolution(const std::string& scp) {
  ScpFile file;
  EXPECT_TRUE(file.open(scp));
  std::vector<VrxRecord> out;
  for (size_t s = 0; s < file.sides().size(); ++s) {
    FluxTimeline timeline;
    VrxRecord record;
    VrxFit fit;
    std::string why;
    if (!file.readSide(s, timeline) ||
        !vrxFromTimeline(timeline, kDefaultVrxRate, record, fit, why)) {
      ADD_FAILURE() << "side " << s << ": " << why;
      continue;
    }
    const std::vector<uint32_t>& lengths = record.flux.revolutionLengths;
    std::vector<size_t> middles;
    size_t start = 0;
    for (uint32_t length : lengths) {
      middles.push_back(start + length / 2);
      start += length;
    }
    FluxCapture moved;
    moved.intervals.assign(record.flux.intervals.begin() + static_cast<std::ptrdiff_t>(middles[0]),
                           record.flux.intervals.begin() + static_cast<std::ptrdiff_t>(start));
    for (size_t i = 1; i < middles.size(); ++i)
      moved.revolutionLengths.push_back(static_cast<uint32_t>(middles[i] - middles[i - 1]));
    moved.tailLength = static_cast<uint32_t>(start - middles.back());
    record.flux = std::move(moved);
    record.track = static_cast<uint8_t>(file.sides()[s].cylinder);
    record.side = static_cast<uint8_t>(file.sides()[s].head);
    out.push_back(std::move(record));
  }
  return out;
}

size_t gwFound(const RunResult& r) {
  std::smatch m;
  const std::string text = r.out + r.err;
  static const std::regex found("Found (\\d+) sectors of");
  return std::regex_search(text, m, found) ? std::stoul(m[1]) : 0;
}

// A 720K disk that the peer wrote as SCP itself, with the index of every
// side moved half a revolution into the track, as SCP and as a KryoFlux
// set: flux2img reads whole what the peer reads. Both counts go to the log.
TEST(Flux2ImgPeer, ReadsAsMuchWithTheIndexMovedIntoTheTrack) {
  const std::string gw = tool_tests::greaseweazle();
  if (gw.empty()) GTEST_SKIP() << "Greaseweazle's gw is neither on PATH nor named by BRANTOR_GW";
  ScratchDir dir;
  std::vector<uint8_t> planted(80 * 2 * 9 * 512);
  std::mt19937 random(24);
  for (uint8_t& b : planted) b = static_cast<uint8_t>(random());
  ASSERT_TRUE(writeFile(dir.path("disk.img"), planted));
  // Ten cylinders are enough to cut a sector on every side, at a tenth of the time.
  const std::string tracks = " --tracks c=0-9";
  RunResult r = Command(gw).options("convert --format ibm.720" + tracks)
          .arg(dir.path("disk.img")).arg(dir.path("gw.scp") + "::revs=3").run();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<VrxRecord> moved = indexMovedHalfARevolution(dir.path("gw.scp"));
  ASSERT_EQ(moved.size(), 20u);
  tool_tests::ScpSpec spec;
  dir.makeDir("set");
  for (const VrxRecord& m : moved) {
    spec.tracks.push_back(tool_tests::scpTrackFromRecord(
        m.track * 2u + m.side, m.sampleRate, m.flux.revolutionLengths, m.flux.intervals));
    const std::string name = "set/track" + std::string(m.track < 10 ? "0" : "") +
                             std::to_string(m.track) + "." + std::to_string(m.side) + ".raw";
    ASSERT_TRUE(writeFile(dir.path(name), tool_tests::kryoFluxStreamFromRecord(
                                              m.sampleRate, m.flux.revolutionLengths,
                                              m.flux.intervals)));
  }
  ASSERT_TRUE(writeFile(dir.path("moved.scp"), tool_tests::buildScp(spec)));

  const std::vector<uint8_t> first(planted.begin(), planted.begin() + 20 * 9 * 512);
  for (const std::string capture : {"moved.scp", "set/track00.0.raw"}) {
    SCOPED_TRACE(capture);
    const std::string input = dir.path(capture);
    std::filesystem::remove(dir.path("gw.img"));
    const RunResult peer = Command(gw).options("convert --format ibm.720" + tracks)
                               .arg(input).arg(dir.path("gw.img")).run();
    const size_t byPeer = gwFound(peer);
    r = flux2img(dir.path("out.img"), capture == "moved.scp" ? input : dir.path("set"));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const size_t byUs = wholeSectors(first, bytesOf(dir.path("out.img")), 512).size();
    std::cout << capture << ": the peer read " << byPeer << ", flux2img " << byUs << " of "
              << first.size() / 512 << " sectors\n";
    EXPECT_GE(byUs, byPeer);
    EXPECT_EQ(byUs, first.size() / 512);
    EXPECT_GT(linesMatching(r.out, "read across the index\n"), 0u) << r.out;
  }
}

}  // namespace
}  // namespace brantor_tools
