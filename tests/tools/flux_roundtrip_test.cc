// Flux files through the tools and back: vrxsynth writes the same flux as
// VRX, SCP and a KryoFlux stream set; flux2vrx turns the files back into
// VRX, which must hold every transition within a tick of vrxsynth's own VRX
// and convert with brantor to the sectors as planted. Greaseweazle's
// converter, when present, checks the files against a writer and reader
// of its own.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "capture/vrx_file.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::Command;
using tool_tests::greaseweazle;
using tool_tests::RunResult;
using tool_tests::ScratchDir;

constexpr double kScpHz = 40e6;
constexpr double kStreamHz = 24027428.5714;

struct FluxTrip {
  const char* name;
  const char* layout;
  const char* rate;
  const char* flux;  // vrxsynth's other flux options, faults among them
  bool highDensity;
};

void PrintTo(const FluxTrip& trip, std::ostream* out) { *out << trip.name; }

std::vector<VrxRecord> readVrx(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::vector<VrxRecord> records;
  if (!readFile(path, bytes) || !parseVrx(bytes, records)) records.clear();
  return records;
}

// How closely two records of one side must agree.
enum class Closeness {
  // The same flux quantized twice: the same revolutions, and every
  // transition within a tick of the other's, counted from the first pulse.
  kSameFlux,
  // Through another program: it may start the first revolution at the
  // transition before the pulse and put a pulse one transition later,
  // so revolutions may differ by a transition, and times are counted from
  // the first transition.
  kOtherProgram,
};

// Ticks a transition of a file on a clock of `fileHz` may lie from the
// synthesizer's own VRX: both round its time to the VRX clock (half a tick
// each), and the file's clock rounded it first (half a tick of the file's).
// A clock at least half as fine as the VRX's keeps that within one tick;
// the KryoFlux clock, 24 MHz, under a 50 MHz record does not.
int64_t reach(double rate, double fileHz) { return static_cast<int64_t>(1.0 + 0.5 * rate / fileHz); }

// Through Greaseweazle a transition is put on the stream clock and then on
// SCP's (or the other way), each rounding it by half a tick, and it is
// counted from the first transition, itself so rounded.
int64_t twiceRequantized(double rate) {
  return static_cast<int64_t>(1.0 + rate * (1.0 / kStreamHz + 1.0 / kScpHz));
}

// udiinspect's "compare: ..." line.
std::string comparison(const std::string& out) {
  const size_t at = out.find("compare: ");
  return at == std::string::npos ? out : out.substr(at, out.find('\n', at) - at);
}

// Empty when `got` agrees with `want`; else what differs first. Only the
// tail that both hold is compared: an SCP file keeps none.
std::string difference(const VrxRecord& want, const VrxRecord& got, Closeness closeness,
                       int64_t ticks) {
  std::ostringstream why;
  const std::string where = "track " + std::to_string(want.track) + " side " +
                            std::to_string(want.side) + ": ";
  if (want.track != got.track || want.side != got.side || want.sampleRate != got.sampleRate)
    return where + "another track, side or rate";
  const std::vector<uint32_t>& a = want.flux.revolutionLengths;
  const std::vector<uint32_t>& b = got.flux.revolutionLengths;
  if (a.size() != b.size()) return where + "another number of revolutions";
  for (size_t r = 0; r < a.size(); ++r) {
    const int64_t apart = int64_t{a[r]} - int64_t{b[r]};
    if (apart == 0 || (closeness == Closeness::kOtherProgram && (apart == 1 || apart == -1)))
      continue;
    why << where << "revolution " << r << " holds " << b[r] << " transitions, not " << a[r];
    return why.str();
  }
  const size_t first = closeness == Closeness::kSameFlux ? 0 : 1;
  // Another program's tail is its own: Greaseweazle ends a stream with
  // flux made up to carry the last pulse.
  const size_t n = closeness == Closeness::kSameFlux
                       ? std::min(want.flux.intervals.size(), got.flux.intervals.size())
                       : std::min(want.flux.intervals.size() - want.flux.tailLength,
                                  got.flux.intervals.size() - got.flux.tailLength);
  int64_t at = 0;
  for (size_t i = first; i < n; ++i) {
    at += int64_t{want.flux.intervals[i]} - int64_t{got.flux.intervals[i]};
    if (at >= -ticks && at <= ticks) continue;
    why << where << "transition " << i << " lies " << at << " ticks from vrxsynth's";
    return why.str();
  }
  return "";
}

std::string difference(const std::string& wantPath, const std::string& gotPath,
                       Closeness closeness, double fileHz) {
  const std::vector<VrxRecord> want = readVrx(wantPath);
  const std::vector<VrxRecord> got = readVrx(gotPath);
  if (want.empty() || want.size() != got.size())
    return gotPath + " holds " + std::to_string(got.size()) + " records, not " +
           std::to_string(want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const std::string why = difference(
        want[i], got[i], closeness,
        closeness == Closeness::kSameFlux ? reach(want[i].sampleRate, fileHz)
                                          : twiceRequantized(want[i].sampleRate));
    if (!why.empty()) return gotPath + ": " + why;
  }
  return "";
}

class FluxFiles {
 public:
  FluxFiles(const ScratchDir& dir, const FluxTrip& trip) : dir_(dir), trip_(trip) {}

  RunResult synth(const std::string& output) const {
    return Command(VRXSYNTH_BIN)
        .options(std::string("--layout ") + trip_.layout + " --rate " + trip_.rate + " " +
                 trip_.flux + " --seed 5 --write-image")
        .arg(dir_.path("disk.img"))
        .arg("-o")
        .arg(output)
        .run();
  }
  RunResult flux2vrx(const std::string& input, const std::string& output) const {
    return Command(FLUX2VRX_BIN).options(std::string("--rate ") + trip_.rate).arg("-o")
        .arg(output).arg(input).run();
  }
  // udiinspect's comparison of brantor's image of `capture` with the
  // sectors planted.
  RunResult sectors(const std::string& capture) const {
    const std::string image = capture + ".udi";
    const RunResult converted =
        Command(BRANTOR_BIN).options(trip_.highDensity ? "-w 0.000001 -O" : "-O").arg(image)
            .arg(capture).run();
    if (converted.status != 0) return converted;
    return Command(UDIINSPECT_BIN)
        .options(std::string("--summary --layout ") + trip_.layout + " --compare")
        .arg(dir_.path("disk.img"))
        .arg(image)
        .run();
  }

 private:
  const ScratchDir& dir_;
  const FluxTrip& trip_;
};

class FluxRoundTrip : public ::testing::TestWithParam<FluxTrip> {};

TEST_P(FluxRoundTrip, ScpAndStreamsComeBackAsTheSameFluxAndSectors) {
  const FluxTrip& trip = GetParam();
  ScratchDir dir;
  const FluxFiles files(dir, trip);
  const std::string vrx = dir.path("synth.vrx");
  for (const std::string& out : {vrx, dir.path("disk.scp"), dir.path("set/")}) {
    const RunResult r = files.synth(out);
    ASSERT_EQ(r.status, 0) << out << ": " << r.err;
  }
  const RunResult planted = files.sectors(vrx);
  ASSERT_NE(planted.out.find("compare: "), std::string::npos) << planted.out << planted.err;
  for (const std::string& input : {dir.path("disk.scp"), dir.path("set")}) {
    const double fileHz = input == dir.path("set") ? kStreamHz : kScpHz;
    const std::string back = input + ".vrx";
    const RunResult converted = files.flux2vrx(input, back);
    ASSERT_EQ(converted.status, 0) << converted.err;
    EXPECT_NE(converted.out.find("0 interval(s) longer than 255 ticks split"), std::string::npos)
        << converted.out;
    EXPECT_EQ(difference(vrx, back, Closeness::kSameFlux, fileHz), "");
    const RunResult check = files.sectors(back);
    EXPECT_EQ(check.status, planted.status) << check.err;
    EXPECT_EQ(check.out, planted.out) << input;
  }
}

// The clean cases come back whole; the faulty ones as the VRX itself does.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FluxRoundTrip,
    ::testing::Values(
        FluxTrip{"dd_double_sided_25M", "3x2x9x512", "25M",
                 "--revs 3 --wow 1 --jitter 40 --speed -1 --bad-data-crc 1:0:3 --missing 2:1:5",
                 false},
        FluxTrip{"dd_single_sided_12M", "3x1x16x256", "12M",
                 "--revs 2 --wow 0.5 --jitter 60 --bad-id-crc 0:0:2 --deleted 2:0:7", false},
        FluxTrip{"dd_double_sided_30M", "2x2x9x512", "30M", "--revs 2 --jitter 20", false},
        FluxTrip{"hd_double_sided_50M", "3x2x18x512hd", "50M",
                 "--revs 5 --wow 1 --jitter 20 --bad-data-crc 2:1:10@1,3", true},
        FluxTrip{"hd_single_sided_25M", "2x1x18x512hd", "25M", "--revs 2 --jitter 30 --speed 1",
                 true}),
    [](const ::testing::TestParamInfo<FluxTrip>& info) { return std::string(info.param.name); });

TEST(FluxRoundTrip, CleanDisksComeBackWhole) {
  const FluxTrip trip{"clean", "2x2x18x512hd", "40M", "--revs 3 --wow 0.5 --jitter 20", true};
  ScratchDir dir;
  const FluxFiles files(dir, trip);
  for (const char* name : {"disk.scp", "set/"}) {
    ASSERT_EQ(files.synth(dir.path(name)).status, 0);
    const std::string back = dir.path(name) + "back.vrx";
    ASSERT_EQ(files.flux2vrx(dir.path(name), back).status, 0);
    const RunResult check = files.sectors(back);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("compare: 72 of 72 sectors match"), std::string::npos) << check.out;
  }
}

TEST(FluxRoundTrip, DoubleStepTakesEveryOtherCylinder) {
  const FluxTrip trip{"double_step", "3x1x9x512", "25M", "--double-step --jitter 30", false};
  ScratchDir dir;
  const FluxFiles files(dir, trip);
  ASSERT_EQ(files.synth(dir.path("disk.scp")).status, 0);
  const std::string stepped = dir.path("stepped.vrx");
  const RunResult r = Command(FLUX2VRX_BIN).options("--double-step -o").arg(stepped)
                          .arg(dir.path("disk.scp")).run();
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<uint32_t> tracks;
  for (const VrxRecord& record : readVrx(stepped)) tracks.push_back(record.track);
  EXPECT_EQ(tracks, (std::vector<uint32_t>{0, 1, 2}));
  const RunResult check = files.sectors(stepped);
  EXPECT_NE(check.out.find("compare: 27 of 27 sectors match"), std::string::npos) << check.out;

  const std::string asIs = dir.path("as-is.vrx");
  ASSERT_EQ(files.flux2vrx(dir.path("disk.scp"), asIs).status, 0);
  tracks.clear();
  for (const VrxRecord& record : readVrx(asIs)) tracks.push_back(record.track);
  EXPECT_EQ(tracks, (std::vector<uint32_t>{0, 2, 4}));
}

// At twice the rate the SCP was made for, double density's longest
// intervals no longer fit a byte: they are split, and each revolution still
// lasts, to a tick or two, twice its ticks at the rate it was made for.
TEST(FluxRoundTrip, LongIntervalsAreSplitAndKeepTheirTime) {
  const FluxTrip trip{"split", "1x1x9x512", "25M", "--revs 2", false};
  ScratchDir dir;
  const FluxFiles files(dir, trip);
  ASSERT_EQ(files.synth(dir.path("disk.scp")).status, 0);
  ASSERT_EQ(files.synth(dir.path("synth.vrx")).status, 0);
  const RunResult r = Command(FLUX2VRX_BIN).options("--rate 50M -o").arg(dir.path("fast.vrx"))
                          .arg(dir.path("disk.scp")).run();
  ASSERT_EQ(r.status, 0) << r.err;
  const size_t at = r.out.find(" interval(s) longer than 255 ticks split");
  ASSERT_NE(at, std::string::npos) << r.out;
  const std::vector<VrxRecord> slow = readVrx(dir.path("synth.vrx"));
  const std::vector<VrxRecord> fast = readVrx(dir.path("fast.vrx"));
  ASSERT_EQ(slow.size(), 1u);
  ASSERT_EQ(fast.size(), 1u);
  uint64_t longOnes = 0;
  for (uint8_t ticks : slow[0].flux.intervals) longOnes += ticks * 2 > 255 ? 1 : 0;
  ASSERT_GT(longOnes, 0u);
  const uint64_t split = std::strtoull(r.out.c_str() + r.out.rfind('\n', at) + 11, nullptr, 10);
  EXPECT_NEAR(static_cast<double>(split), static_cast<double>(longOnes), longOnes * 0.05 + 2);
  for (size_t rev = 0; rev < 2; ++rev) {
    uint64_t slowTicks = 0, fastTicks = 0;
    for (uint8_t t : stretchOf(slow[0].flux, rev)) slowTicks += t;
    for (uint8_t t : stretchOf(fast[0].flux, rev)) fastTicks += t;
    EXPECT_NEAR(static_cast<double>(fastTicks), 2.0 * slowTicks, 3.0) << "revolution " << rev;
  }
}

TEST(FluxRoundTrip, GreaseweazleReadsAndWritesTheSameFlux) {
  const std::string gw = greaseweazle();
  if (gw.empty())
    GTEST_SKIP() << "Greaseweazle's gw is neither on PATH nor named by BRANTOR_GW";
  for (const FluxTrip& trip :
       {FluxTrip{"dd", "2x2x9x512", "25M", "--revs 3 --wow 1 --jitter 40", false},
        FluxTrip{"hd", "2x2x18x512hd", "50M", "--revs 2 --jitter 20 --speed -1", true}}) {
    SCOPED_TRACE(trip.name);
    ScratchDir dir;
    const FluxFiles files(dir, trip);
    for (const char* name : {"synth.vrx", "disk.scp", "set/"})
      ASSERT_EQ(files.synth(dir.path(name)).status, 0);
    std::filesystem::create_directory(dir.path("gwset"));
    const RunResult toStreams = Command(gw).arg("convert").arg(dir.path("disk.scp"))
                                    .arg(dir.path("gwset/track00.0.raw")).run();
    ASSERT_EQ(toStreams.status, 0) << toStreams.err;
    const RunResult toScp = Command(gw).arg("convert").arg(dir.path("set/track00.0.raw"))
                                .arg(dir.path("gw.scp")).run();
    ASSERT_EQ(toScp.status, 0) << toScp.err;
    const RunResult planted = files.sectors(dir.path("synth.vrx"));
    for (const char* input : {"gwset", "gw.scp"}) {
      const std::string back = dir.path(std::string(input) + ".vrx");
      const RunResult r = files.flux2vrx(dir.path(input), back);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(difference(dir.path("synth.vrx"), back, Closeness::kOtherProgram, 0.0), "");
      // A revolution that ends a transition later frames a byte more, so
      // only the sectors must agree.
      const RunResult check = files.sectors(back);
      EXPECT_EQ(check.status, planted.status);
      EXPECT_EQ(comparison(check.out), comparison(planted.out)) << input;
    }
  }
}

}  // namespace
}  // namespace brantor_tools
