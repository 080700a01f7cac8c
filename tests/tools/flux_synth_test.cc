#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "synth/disk_plan.h"
#include "synth/flux_synth.h"
#include "synth/mfm_cells.h"
#include "synth/track_bytes.h"

namespace brantor_tools {
namespace {

std::vector<uint8_t> standardCells(const char* layoutText) {
  Layout l;
  EXPECT_TRUE(parseLayout(layoutText, l));
  TrackBytes t;
  EXPECT_TRUE(buildTrack(l, planTrackSide(l, seededSectors(l, 9), {}, 1, 0, 0), t));
  return trackCells(t.bytes);
}

size_t transitionsIn(const std::vector<uint8_t>& cells) {
  return static_cast<size_t>(std::count(cells.begin(), cells.end(), 1));
}

uint64_t ticksOf(const FluxCapture& flux, size_t first, size_t count) {
  return std::accumulate(flux.intervals.begin() + static_cast<std::ptrdiff_t>(first),
                         flux.intervals.begin() + static_cast<std::ptrdiff_t>(first + count),
                         uint64_t{0});
}

TEST(FluxSynth, NoiselessCaptureHoldsTheTrackCellForCell) {
  const std::vector<uint8_t> cells = standardCells("4x2x9x512");
  FluxSettings s;
  s.sampleRate = 8'000'000;  // 16 ticks per 2 us cell
  s.revolutions = 3;
  s.tail = 0.25;
  const FluxStart start{1234.0, 0.0};
  Prng noise(1);
  FluxCapture flux;
  ASSERT_TRUE(synthesizeFlux(cells, s, start, noise, flux));
  ASSERT_EQ(flux.revolutionLengths.size(), 3u);
  for (uint32_t length : flux.revolutionLengths) EXPECT_EQ(length, transitionsIn(cells));
  EXPECT_EQ(flux.intervals.size(), 3 * transitionsIn(cells) + flux.tailLength);
  size_t inTail = 0;
  for (size_t c = 0; c < cells.size() / 4; ++c) inTail += cells[(1234 + c) % cells.size()];
  EXPECT_EQ(flux.tailLength, inTail);
  // Rebuild the cells from the intervals; the capture began at cell 1234.
  size_t position = 1234;
  for (size_t i = 0; i < flux.intervals.size(); ++i) {
    ASSERT_EQ(flux.intervals[i] % 16, 0) << "interval " << i;
    position += flux.intervals[i] / 16;
    ASSERT_EQ(cells[position % cells.size()], 1) << "interval " << i;
    if (i > 0) {
      EXPECT_GE(flux.intervals[i], 32);
      EXPECT_LE(flux.intervals[i], 64);
    }
  }
}

TEST(FluxSynth, EachRevolutionPassesItsOwnVariantOfTheTrack) {
  // Sector 5 is weak: its data CRC fails in revolution 2 only.
  Layout l;
  ASSERT_TRUE(parseLayout("4x2x9x512", l));
  Faults faults;
  faults.weak = {WeakSector{{0, 0, 5}, false, {2}}};
  std::vector<std::vector<uint8_t>> read;
  for (uint32_t revolution : {1u, 2u}) {
    TrackBytes t;
    ASSERT_TRUE(
        buildTrack(l, planTrackSide(l, seededSectors(l, 9), faults, 1, 0, 0, revolution), t));
    read.push_back(trackCells(t.bytes));
  }
  ASSERT_EQ(read[0], standardCells("4x2x9x512"));
  ASSERT_NE(read[0], read[1]);
  FluxSettings s;
  s.sampleRate = 8'000'000;  // 16 ticks per 2 us cell
  s.revolutions = 3;
  Prng noise(1);
  FluxCapture flux;
  ASSERT_TRUE(
      synthesizeFlux(TrackPasses{read, {0, 1, 0}}, s, FluxStart{1234.0, 0.0}, noise, flux));
  // Rebuild each revolution's cells from its intervals.
  const size_t cellCount = read[0].size();
  size_t position = 0;
  size_t interval = 0;
  for (uint32_t revolution = 0; revolution < 3; ++revolution) {
    std::vector<uint8_t> seen(cellCount, 0);
    for (uint32_t k = 0; k < flux.revolutionLengths[revolution]; ++k) {
      position += flux.intervals[interval++] / 16;
      seen[(1234 + position) % cellCount] = 1;
    }
    EXPECT_EQ(seen, read[revolution == 1 ? 1 : 0]) << "revolution " << revolution + 1;
  }
}

struct DriftCase {
  uint32_t rate;
  double speed;
  double wow;
  double jitterNs;
};

TEST(FluxSynth, RevolutionsLastTheirTimeWithoutDrift) {
  const std::vector<uint8_t> cells = standardCells("4x2x9x512");
  const DriftCase cases[] = {{25'000'000, 0.01, 0.0, 0.0},
                             {7'300'000, -0.02, 0.0, 0.0},
                             {12'000'000, 0.005, 0.02, 0.0},
                             {24'000'000, -0.003, 0.01, 80.0}};
  for (const DriftCase& c : cases) {
    FluxSettings s;
    s.sampleRate = c.rate;
    s.speedError = c.speed;
    s.wow = c.wow;
    s.jitterSeconds = c.jitterNs * 1e-9;
    s.revolutions = 2;
    Prng noise(3);
    FluxCapture flux;
    ASSERT_TRUE(synthesizeFlux(cells, s, FluxStart{100.0, 1.0}, noise, flux));
    // Over a revolution the wow's sine averages out to 1 / sqrt(1 - w^2).
    const double expected = cells.size() * 2e-6 * c.rate /
                            ((1.0 + c.speed) * std::sqrt(1.0 - c.wow * c.wow));
    const double slack = 2.0 + 6.0 * c.jitterNs * 1e-9 * c.rate;
    // A revolution runs from its predecessor's last transition to its own
    // last transition before the start angle; the first one from the start
    // itself, which lies up to 4 cells after the transition before it.
    const uint32_t first = flux.revolutionLengths[0];
    const double fourCells = 4 * 2e-6 * c.rate;
    const double firstShortBy = expected - static_cast<double>(ticksOf(flux, 0, first));
    EXPECT_GT(firstShortBy, -slack) << c.rate;
    EXPECT_LT(firstShortBy, fourCells + slack) << c.rate;
    EXPECT_NEAR(static_cast<double>(ticksOf(flux, first, flux.revolutionLengths[1])), expected,
                slack)
        << c.rate;
  }
}

// The time each sixty-fourth of a revolution takes, from a noiseless
// capture that starts just after the index.
std::vector<double> stretchTicks(const std::vector<uint8_t>& cells, const FluxSettings& s,
                                 const FluxStart& start) {
  Prng noise(1);
  FluxCapture flux;
  EXPECT_TRUE(synthesizeFlux(cells, s, start, noise, flux));
  std::vector<double> ticks(64, 0.0);
  size_t interval = 0;
  for (size_t cell = 1; cell < cells.size() && interval < flux.intervals.size(); ++cell)
    if (cells[cell] != 0) ticks[cell * 64 / cells.size()] += flux.intervals[interval++];
  return ticks;
}

TEST(FluxSynth, WarpVariesTheSpeedWithinTheRevolution) {
  const std::vector<uint8_t> cells = standardCells("4x2x9x512");
  FluxSettings s;
  s.revolutions = 1;
  s.warp = 0.10;
  s.warpCycles = 3;
  const std::vector<double> warped = stretchTicks(cells, s, FluxStart{0.5, 0.0, 0.5});
  s.warp = 0.0;
  const std::vector<double> even = stretchTicks(cells, s, FluxStart{0.5, 0.0, 0.5});
  // Each stretch takes its time at the speed in its middle; the first and
  // last may lose a transition at the ends of the capture.
  for (size_t k = 1; k < 63; ++k) {
    const double angle = 2.0 * std::numbers::pi * (k + 0.5) / 64.0;
    const double speed = 1.0 + 0.10 * std::sin(3.0 * angle + 0.5);
    EXPECT_NEAR(warped[k] * speed / even[k], 1.0, 0.005) << "stretch " << k;
  }
}

TEST(FluxSynth, JitterHasTheAskedSpread) {
  const std::vector<uint8_t> cells = standardCells("4x2x9x512");
  FluxSettings quiet;
  quiet.revolutions = 1;
  quiet.tail = 0.0;
  FluxSettings noisy = quiet;
  noisy.jitterSeconds = 100e-9;
  Prng a(5), b(5);
  FluxCapture clean, jittered;
  ASSERT_TRUE(synthesizeFlux(cells, quiet, FluxStart{}, a, clean));
  ASSERT_TRUE(synthesizeFlux(cells, noisy, FluxStart{}, b, jittered));
  ASSERT_EQ(clean.intervals.size(), jittered.intervals.size());
  double sum = 0.0, squares = 0.0;
  const size_t n = clean.intervals.size() - 1;
  for (size_t i = 1; i <= n; ++i) {
    const double d = static_cast<double>(jittered.intervals[i]) - clean.intervals[i];
    sum += d;
    squares += d * d;
  }
  // Two independent transitions per interval: sqrt(2) * 100 ns = 3.54 ticks
  // at 25 MHz, plus a little for the rounding to whole ticks.
  EXPECT_NEAR(sum / n, 0.0, 0.1);
  EXPECT_NEAR(std::sqrt(squares / n), 3.6, 0.25);
}

TEST(FluxSynth, SameSeedSameCaptureOtherSeedOtherCapture) {
  const std::vector<uint8_t> cells = standardCells("4x2x9x512");
  FluxSettings s;
  s.jitterSeconds = 50e-9;
  s.wow = 0.01;
  FluxCapture one, two, three;
  Prng a(8), b(8), c(9);
  ASSERT_TRUE(synthesizeFlux(cells, s, FluxStart{10.0, 0.5}, a, one));
  ASSERT_TRUE(synthesizeFlux(cells, s, FluxStart{10.0, 0.5}, b, two));
  ASSERT_TRUE(synthesizeFlux(cells, s, FluxStart{10.0, 0.5}, c, three));
  EXPECT_EQ(one.intervals, two.intervals);
  EXPECT_NE(one.intervals, three.intervals);
}

TEST(FluxSynth, EveryIntervalLastsATickOrMore) {
  const std::vector<uint8_t> cells = standardCells("4x2x9x512");
  const auto onTransition = static_cast<double>(
      std::find(cells.begin() + 1000, cells.end(), 1) - cells.begin());
  // A capture that starts on a transition, with and without jitter: the
  // first interval is the one a device could count from its start.
  for (const double jitterNs : {0.0, 60.0}) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
      FluxSettings s;
      s.jitterSeconds = jitterNs * 1e-9;
      Prng noise(seed);
      FluxCapture flux;
      ASSERT_TRUE(synthesizeFlux(cells, s, FluxStart{onTransition, 0.0}, noise, flux));
      EXPECT_GT(*std::min_element(flux.intervals.begin(), flux.intervals.end()), 0)
          << jitterNs << " ns, seed " << seed;
      if (jitterNs == 0.0) {
        EXPECT_EQ(flux.intervals[0], 1) << seed;
        EXPECT_EQ(flux.revolutionLengths[0], transitionsIn(cells));
      }
    }
  }
  // Below two ticks a cell, transitions two cells apart can fall in one
  // tick: refused rather than written as intervals of no time.
  FluxSettings slow;
  slow.sampleRate = 100'000;
  Prng noise(1);
  FluxCapture flux;
  EXPECT_FALSE(synthesizeFlux(cells, slow, FluxStart{10.0, 0.0}, noise, flux));
}

struct RangeCase {
  uint32_t rate;
  double cellSeconds;
  double speed;
  double wow;
  double jitterNs;
  bool fits;
  double warp = 0.0;
};

TEST(FluxSynth, IntervalsMustFitOneByte) {
  const RangeCase cases[] = {
      {25'000'000, 2e-6, 0.0, 0.0, 0.0, true},     // 8 us = 200 ticks
      {40'000'000, 2e-6, 0.0, 0.0, 0.0, false},    // 320 ticks
      {31'000'000, 2e-6, 0.0, 0.0, 0.0, true},     // 248
      {31'000'000, 2e-6, -0.05, 0.0, 0.0, false},  // slow motor: 261
      {31'000'000, 2e-6, 0.0, 0.03, 0.0, false},   // wow slows it too
      {40'000'000, 1e-6, 0.0, 0.0, 0.0, true},     // HD: 4 us = 160
      {25'000'000, 2e-6, 0.0, 0.0, 500.0, false},  // jitter's reach
      {25'000'000, 2e-6, -0.15, 0.02, 0.0, true},  // 15 % slow with 2 % wow: 241
      {25'000'000, 2e-6, -0.15, 0.02, 0.0, true, 0.05},   // and 5 % warp: 254
      {25'000'000, 2e-6, -0.15, 0.02, 0.0, false, 0.06},  // 6 %: 256
      {50'000'000, 1e-6, -0.15, 0.02, 0.0, true},  // HD at 50 MHz: 241
  };
  for (const RangeCase& c : cases) {
    FluxSettings s;
    s.sampleRate = c.rate;
    s.cellSeconds = c.cellSeconds;
    s.speedError = c.speed;
    s.wow = c.wow;
    s.jitterSeconds = c.jitterNs * 1e-9;
    s.warp = c.warp;
    EXPECT_EQ(checkIntervalRange(s, 4), c.fits)
        << c.rate << " " << c.speed << " " << c.jitterNs << " " << c.warp;
  }
}

TEST(FluxSynth, LongestRunOfAnMfmTrackIsFourCells) {
  EXPECT_EQ(longestRun(standardCells("4x2x16x256")), 4u);
  EXPECT_EQ(longestRun(standardCells("4x2x18x512hd")), 4u);
  EXPECT_EQ(longestRun({0, 0, 1, 0, 0, 0, 0, 0, 1, 0}), 6u);
  EXPECT_EQ(longestRun({1, 0, 0, 1, 0, 0, 0, 0, 0, 0}), 7u);  // round the end
}

}  // namespace
}  // namespace brantor_tools
