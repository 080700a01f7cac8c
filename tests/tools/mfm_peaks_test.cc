#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "synth/disk_plan.h"
#include "synth/flux_synth.h"
#include "synth/mfm_cells.h"
#include "capture/mfm_peaks.h"

namespace brantor_tools {
namespace {

enum class Damage { kNone, kUnformattedStretch, kStrayLongIntervals };

struct PeakCase {
  const char* name;
  const char* layout;
  uint32_t rate;
  double speed;   // fraction, + is fast
  double wow;     // fraction
  double jitterNs;
  Damage damage;
};

// Three revolutions of a formatted track as the synthesizer captures it.
FluxCapture capture(const PeakCase& c) {
  Layout l;
  EXPECT_TRUE(parseLayout(c.layout, l));
  TrackBytes track;
  EXPECT_TRUE(buildTrack(l, planTrackSide(l, seededSectors(l, 5), {}, 5, 0, 0), track));
  FluxSettings s;
  s.sampleRate = c.rate;
  s.cellSeconds = cellSeconds(l);
  s.speedError = c.speed;
  s.wow = c.wow;
  s.jitterSeconds = c.jitterNs * 1e-9;
  s.revolutions = 3;
  Prng noise(11);
  FluxCapture out;
  EXPECT_TRUE(synthesizeFlux(trackCells(track.bytes), s, FluxStart{100.0, 1.0}, noise, out));
  return out;
}

// A third of the capture replaced by random intervals of any length, as an
// erased or never formatted stretch gives; or a few intervals of the longest
// length, as a stray index gap or a dropout gives.
void damage(FluxCapture& flux, Damage how) {
  Prng noise(23);
  std::vector<uint8_t>& v = flux.intervals;
  if (how == Damage::kUnformattedStretch)
    for (size_t i = v.size() / 3; i < 2 * v.size() / 3; ++i)
      v[i] = static_cast<uint8_t>(1 + noise.uniform() * 255);
  if (how == Damage::kStrayLongIntervals)
    for (int i = 0; i < 40; ++i) v[static_cast<size_t>(noise.uniform() * v.size())] = 255;
}

IntervalHistogram histogramOf(const std::vector<uint8_t>& intervals) {
  IntervalHistogram h;
  h.add(intervals);
  return h;
}

TEST(MfmPeaks, CellTimeComesFromThePeaksWhateverTheNoise) {
  const PeakCase cases[] = {
      {"dd clean", "1x1x9x512", 25'000'000, 0.0, 0.0, 0, Damage::kNone},
      {"dd 15% slow", "1x1x9x512", 25'000'000, -0.15, 0.0, 0, Damage::kNone},
      // 4-cell intervals of 250 ticks: the longest cell a byte holds.
      {"dd 20% slow", "1x1x9x512", 25'000'000, -0.20, 0.0, 0, Damage::kNone},
      {"dd 15% fast at 8 MHz", "1x1x9x512", 8'000'000, 0.15, 0.0, 0, Damage::kNone},
      {"dd heavy jitter", "1x1x9x512", 25'000'000, 0.03, 0.0, 150, Damage::kNone},
      {"dd wow 3%", "1x1x16x256", 12'000'000, -0.05, 0.03, 40, Damage::kNone},
      {"dd unformatted third", "1x1x9x512", 25'000'000, 0.08, 0.005, 60, Damage::kUnformattedStretch},
      {"dd stray long intervals", "1x1x9x512", 25'000'000, -0.1, 0.0, 60, Damage::kStrayLongIntervals},
      {"hd clean at 8 MHz", "1x1x18x512hd", 8'000'000, 0.0, 0.0, 0, Damage::kNone},
      {"hd 15% slow", "1x1x18x512hd", 25'000'000, -0.15, 0.005, 30, Damage::kNone},
      {"hd 15% fast", "1x1x18x512hd", 40'000'000, 0.15, 0.005, 30, Damage::kNone},
      {"hd wow 3%", "1x1x18x512hd", 25'000'000, 0.0, 0.03, 20, Damage::kNone},
      {"hd unformatted third", "1x1x18x512hd", 25'000'000, -0.07, 0.0, 30, Damage::kUnformattedStretch},
      {"hd stray long intervals", "1x1x18x512hd", 12'000'000, 0.12, 0.0, 30, Damage::kStrayLongIntervals},
  };
  for (const PeakCase& c : cases) {
    SCOPED_TRACE(c.name);
    FluxCapture flux = capture(c);
    damage(flux, c.damage);
    const PeakFit fit = findMfmPeaks(histogramOf(flux.intervals));
    Layout l;
    ASSERT_TRUE(parseLayout(c.layout, l));
    // Over a whole revolution the wow averages out to 1 / sqrt(1 - w^2).
    const double expected = cellSeconds(l) * c.rate / (1.0 + c.speed) /
                            std::sqrt(1.0 - c.wow * c.wow);
    ASSERT_TRUE(fit.found);
    EXPECT_NEAR(fit.cellTicks / expected, 1.0, 0.001) << fit.cellTicks << " ticks";
    for (const MfmPeak& p : fit.peaks) {
      EXPECT_NEAR(p.meanTicks / (p.cells * expected), 1.0, 0.01) << p.cells << " cells";
      EXPECT_GT(p.count, 0u);
    }
  }
}

TEST(MfmPeaks, NoPeaksInNoiseToneOrEmptiness) {
  Prng noise(3);
  std::vector<uint8_t> random(50'000), tone(50'000, 40), few(60, 50);
  for (uint8_t& v : random) v = static_cast<uint8_t>(1 + noise.uniform() * 255);
  // Intervals of every length a decoder could read as MFM, as often each.
  std::vector<uint8_t> ramp;
  for (int i = 0; i < 200; ++i)
    for (int t = 20; t < 120; ++t) ramp.push_back(static_cast<uint8_t>(t));
  few.insert(few.end(), 30, 75);
  const struct {
    const char* name;
    std::vector<uint8_t> intervals;
  } cases[] = {{"random", random}, {"one tone", tone}, {"even ramp", ramp},
               {"too few", few}, {"nothing", {}}, {"only zero ticks", std::vector<uint8_t>(900, 0)}};
  for (const auto& c : cases) {
    EXPECT_FALSE(findMfmPeaks(histogramOf(c.intervals)).found) << c.name;
  }
}

}  // namespace
}  // namespace brantor_tools
