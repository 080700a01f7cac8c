// The flux readers against a real writer: Greaseweazle's host tools turn an
// SCP file into a KryoFlux set and a KryoFlux set into an SCP file, as they
// do for their users. Each side of what they write must reach the same
// revolutions on a VRX clock, every transition within two ticks, as the file
// they were given. Skips where `gw` is not on PATH.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "capture/vrx_file.h"
#include "flux/kryoflux_set.h"
#include "flux/scp_file.h"
#include "flux/vrx_from_timeline.h"
#include "flux_fixtures.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::Command;
using tool_tests::RunResult;
using tool_tests::ScratchDir;

// Each revolution's transitions as ticks from the first index.
std::vector<std::vector<uint64_t>> revolutionTicks(const FluxSource& source, size_t side) {
  FluxTimeline t;
  EXPECT_TRUE(source.readSide(side, t));
  VrxRecord r;
  VrxFit fit;
  std::string why;
  EXPECT_TRUE(vrxFromTimeline(t, kDefaultVrxRate, r, fit, why)) << why;
  std::vector<std::vector<uint64_t>> out;
  uint64_t tick = 0;
  for (size_t i = 0; i < r.flux.revolutionLengths.size(); ++i) {
    out.emplace_back();
    for (uint8_t interval : stretchOf(r.flux, i)) out.back().push_back(tick += interval);
  }
  return out;
}

void expectSameRevolutions(const FluxSource& a, const FluxSource& b) {
  ASSERT_EQ(a.sides().size(), b.sides().size());
  for (size_t s = 0; s < a.sides().size(); ++s) {
    SCOPED_TRACE("side " + std::to_string(s));
    EXPECT_EQ(a.sides()[s].cylinder, b.sides()[s].cylinder);
    EXPECT_EQ(a.sides()[s].head, b.sides()[s].head);
    const auto x = revolutionTicks(a, s), y = revolutionTicks(b, s);
    ASSERT_EQ(x.size(), y.size());
    ASSERT_FALSE(x.empty() || x[0].empty() || y[0].empty());
    // Every transition, measured from the revolution's first, within two
    // ticks: each of the two is rounded once onto the VRX clock, after gw
    // has put it on its own 25 ns one.
    for (size_t r = 0; r < x.size(); ++r) {
      // A transition that falls on an index pulse may be counted on either
      // side of it: the writers place a pulse by the flux after it, each by
      // its own rule. So a revolution may begin or end one transition
      // apart; the flux between must agree.
      const std::vector<uint64_t>& px = x[r];
      const std::vector<uint64_t>& py = y[r];
      ASSERT_LE(px.size() > py.size() ? px.size() - py.size() : py.size() - px.size(), 1u)
          << "revolution " << r + 1;
      size_t off = SIZE_MAX;
      for (size_t sx = 0; sx <= 1; ++sx) {
        for (size_t sy = 0; sy <= 1; ++sy) {
          if (sx >= px.size() || sy >= py.size()) continue;
          const size_t n = std::min(px.size() - sx, py.size() - sy);
          const uint64_t bx = px[sx], by = py[sy];
          size_t apart = 0;
          for (size_t i = 0; i < n; ++i) {
            const uint64_t p = px[sx + i] - bx, q = py[sy + i] - by;
            apart += (p > q ? p - q : q - p) > 2;
          }
          off = std::min(off, apart);
        }
      }
      EXPECT_EQ(off, 0u) << "transitions more than two ticks apart in revolution " << r + 1;
    }
  }
}

class GreaseweazleFlux : public testing::Test {
 protected:
  void SetUp() override {
    gw_ = tool_tests::greaseweazle();
    if (gw_.empty()) GTEST_SKIP() << "Greaseweazle's gw is neither on PATH nor named by BRANTOR_GW";
    const std::string vrx = dir_.path("disk.vrx");
    const RunResult made = Command(VRXSYNTH_BIN)
                               .options("--layout 2x2x9x512hd --speed -1 --wow 1 --revs 3 "
                                        "--jitter 40 --rate 50M -o")
                               .arg(vrx)
                               .run();
    ASSERT_EQ(made.status, 0) << made.err;
    std::vector<uint8_t> bytes;
    std::vector<VrxRecord> records;
    ASSERT_TRUE(readFile(vrx, bytes) && parseVrx(bytes, records));
    tool_tests::ScpSpec scp;
    dir_.makeDir("set");
    for (const VrxRecord& r : records) {
      scp.tracks.push_back(tool_tests::scpTrackFromRecord(
          r.track * 2u + r.side, r.sampleRate, r.flux.revolutionLengths, r.flux.intervals));
      ASSERT_TRUE(writeFile(dir_.path("set/track0" + std::to_string(r.track) + "." +
                                      std::to_string(r.side) + ".raw"),
                            tool_tests::kryoFluxStreamFromRecord(
                                r.sampleRate, r.flux.revolutionLengths, r.flux.intervals)));
    }
    ASSERT_TRUE(writeFile(dir_.path("disk.scp"), tool_tests::buildScp(scp)));
  }

  RunResult convert(const std::string& from, const std::string& to) {
    return Command(gw_).arg("convert").arg(from).arg(to).run();
  }

  ScratchDir dir_;
  std::string gw_;
};

TEST_F(GreaseweazleFlux, ItsKryoFluxSetOfAnScpFileReadsAlike) {
  dir_.makeDir("gw");
  const RunResult r = convert(dir_.path("disk.scp"), dir_.path("gw/track00.0.raw"));
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  ScpFile scp;
  KryoFluxSet set;
  ASSERT_TRUE(scp.open(dir_.path("disk.scp")));
  ASSERT_TRUE(set.open({dir_.path("gw")}));
  expectSameRevolutions(scp, set);
}

TEST_F(GreaseweazleFlux, ItsScpFileOfAKryoFluxSetReadsAlike) {
  const RunResult r = convert(dir_.path("set/track00.0.raw"), dir_.path("gw.scp"));
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  KryoFluxSet set;
  ScpFile scp;
  ASSERT_TRUE(set.open({dir_.path("set")}));
  ASSERT_TRUE(scp.open(dir_.path("gw.scp")));
  expectSameRevolutions(set, scp);
}

}  // namespace
}  // namespace brantor_tools
