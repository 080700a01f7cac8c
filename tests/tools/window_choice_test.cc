/*
 * Checks how a decoding window is chosen from surveyed track sides, along with the window's text,
 * the cell counting and the speed reading. The window tests get their input from side(), which
 * plans, encodes and synthesizes one track and surveys the record, so chooseWindow works on
 * simulated flux and not on hand-written peaks. The noise is seeded by track number, so each run
 * sees the same intervals.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture/capture_survey.h"
#include "synth/disk_plan.h"
#include "synth/mfm_cells.h"
#include "capture/window_choice.h"
#include "synth/flux_synth.h"

namespace brantor_tools {
namespace {

TEST(WindowChoice, TextIsPlainDecimalWithFiveDigits) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {1.818181e-6, "0.0000018182"}, {2e-6, "0.000002"},         {1e-6, "0.000001"},
      {9.921349e-7, "0.00000099213"}, {2.352941e-6, "0.0000023529"}, {4.0e-7, "0.0000004"},
  };
  for (const auto& c : cases) {
    const std::string text = windowText(c.seconds);
    EXPECT_EQ(text, c.text) << c.seconds;
    // Five significant digits are off by at most half a unit in the fifth, which is worst for a
    // number starting 1.0000: 0.00005 of its value, the tolerance here.
    EXPECT_NEAR(std::strtod(text.c_str(), nullptr) / c.seconds, 1.0, 5e-5) << text;
  }
}

TEST(WindowChoice, CellsAreCountedAsTheConverterCountsThem) {
  // 8 MHz and 2 us: a sixteenth of a cell per tick, exact in float; half a
  // cell rounds up.
  const struct {
    // At a sixteenth of a cell per tick, 23 ticks are 1.44 cells and count as 1, while 24 are
    // exactly 1.5 and count as 2. 40 ticks, 2.5 cells, must give 3, which rounding halves to even
    // would not.
    uint8_t ticks;
    uint64_t cells;
  } cases[] = {{7, 0}, {8, 1}, {23, 1}, {24, 2}, {40, 3}, {48, 3}, {255, 16}};
  for (const auto& c : cases)
    EXPECT_EQ(countedCells(c.ticks, 8'000'000, 2e-6f), c.cells) << unsigned{c.ticks};
  // A clock or window of zero counts no cells.
  EXPECT_EQ(countedCells(50, 0, 2e-6f), 0u);
  EXPECT_EQ(countedCells(50, 8'000'000, 0.0f), 0u);
}

// A track side captured at a speed error, or one of random intervals.
SideSurvey side(uint8_t track, const char* layout, double speed, double jitterNs,
                bool unformatted = false) {
  Layout l;
  // EXPECT, since ASSERT's bare return does not compile in a function that returns a value; a
  // failure is recorded and the building goes on.
  EXPECT_TRUE(parseLayout(layout, l));
  TrackBytes bytes;
  EXPECT_TRUE(buildTrack(l, planTrackSide(l, seededSectors(l, 2), {}, 2, 0, 0), bytes));
  FluxSettings s;
  s.cellSeconds = cellSeconds(l);
  s.speedError = speed;
  s.jitterSeconds = jitterNs * 1e-9;
  // Each track gets its own repeatable noise, and the seed is never 0.
  Prng noise(track + 1u);
  VrxRecord record;
  record.sampleRate = s.sampleRate;
  record.track = track;
  EXPECT_TRUE(synthesizeFlux(trackCells(bytes.bytes), s, FluxStart{50.0, 0.0}, noise, record.flux));
  // Overwrites the intervals in place, so their number stays that of a formatted track; the 1
  // added keeps out intervals of 0.
  if (unformatted)
    for (uint8_t& v : record.flux.intervals) v = static_cast<uint8_t>(1 + noise.uniform() * 255);
  return surveySide(record);
}

// Four sides agree at 12 % fast, one is slow and one has no peaks, so the median must come from
// the majority and the other two be reported.
TEST(WindowChoice, MedianCellOfTheSidesAndTheOnesThatDiffer) {
  std::vector<SideSurvey> sides;
  for (uint8_t t = 0; t < 4; ++t) sides.push_back(side(t, "1x1x9x512", 0.12, 40));
  sides.push_back(side(4, "1x1x9x512", -0.05, 40));   // spun at another speed
  sides.push_back(side(5, "1x1x9x512", 0.0, 0, true));  // unformatted
  const WindowChoice choice = chooseWindow(sides);
  ASSERT_TRUE(choice.found);
  EXPECT_EQ(choice.sidesWithPeaks, 5u);
  EXPECT_EQ(choice.density, Density::kDouble);
  // 2 us at 12 % fast is 1.786 us.
  EXPECT_NEAR(choice.windowSeconds / (2e-6 / 1.12), 1.0, 0.001) << choice.text;
  const auto window = static_cast<float>(choice.windowSeconds);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(misreadShare(sides[i], window), 0.0) << i;
  // The slow side's cell is 2 / 0.95 = 2.105 us, 1.179 windows, so its 3-cell intervals measure
  // 3.54 windows and read as 4.
  EXPECT_GT(misreadShare(sides[4], window), 0.05);
  // At 12 % fast the 2 us window puts 4-cell intervals close to the 3.5-cell
  // boundary; jitter pushes some over it.
  EXPECT_GT(misreadShare(sides[0], 2e-6f), 0.0001);
  EXPECT_EQ(choice.misreadChosen, 0.0);  // over the sides that agree
  EXPECT_GT(choice.misreadUsual, 0.0001);
  ASSERT_EQ(choice.differing.size(), 2u);
  EXPECT_EQ(choice.differing[0].index, 4u);
  EXPECT_FALSE(choice.differing[0].noPeaks);
  // Both cells are 2 us over their own speed, so the nominal cell cancels: 1.12 / 0.95 - 1 =
  // 0.179, the slow side's cell being that much longer.
  EXPECT_NEAR(choice.differing[0].cellOff, 1.12 / 0.95 - 1.0, 0.002);
  EXPECT_EQ(choice.differing[1].index, 5u);
  EXPECT_TRUE(choice.differing[1].noPeaks);
}

TEST(WindowChoice, HighDensityGetsAboutOneMicrosecond) {
  const std::vector<SideSurvey> sides = {side(0, "1x1x18x512hd", -0.01, 20),
                                         side(1, "1x1x18x512hd", -0.01, 20)};
  const WindowChoice choice = chooseWindow(sides);
  ASSERT_TRUE(choice.found);
  EXPECT_EQ(choice.density, Density::kHigh);
  // One percent slow stretches the cell to 1.0101 us. The tolerance of 0.002 us is tight enough
  // that the nominal 1 us would fail.
  EXPECT_NEAR(choice.windowSeconds, 1e-6 / 0.99, 0.002e-6) << choice.text;
  EXPECT_TRUE(choice.differing.empty());
}

// A side without peaks is still listed as differing, even when there is no window to differ from.
TEST(WindowChoice, NoWindowWithoutPeaks) {
  const WindowChoice choice = chooseWindow({side(0, "1x1x9x512", 0.0, 0, true)});
  EXPECT_FALSE(choice.found);
  ASSERT_EQ(choice.differing.size(), 1u);
  EXPECT_TRUE(choice.differing[0].noPeaks);
}

// Nearness goes by ratio: 330 rpm is 30 from both 300 and 360, but 10 % above one and 8.3 % below
// the other, so 360 wins. At 327 the errors are 9 % and 9.2 %, so 300 does.
TEST(CaptureSurvey, SpeedIsReadAgainstTheNearerNominalRpm) {
  const struct {
    double seconds, rpm;
    uint32_t nominal;
    double error;
  } cases[] = {{0.2, 300.0, 300, 0.0},
               {0.2 / 1.1, 330.0, 360, 330.0 / 360 - 1},
               {0.2 / 1.09, 327.0, 300, 0.09},
               {1.0 / 6, 360.0, 360, 0.0},
               {0.2 / 0.85, 255.0, 300, -0.15}};
  for (const auto& c : cases) {
    const SpeedReading r = readSpeed(c.seconds);
    EXPECT_NEAR(r.rpm, c.rpm, 1e-9) << c.seconds;
    EXPECT_EQ(r.nominalRpm, c.nominal) << c.seconds;
    EXPECT_NEAR(r.error, c.error, 1e-9) << c.seconds;
  }
}

}  // namespace
}  // namespace brantor_tools
