/*
 * Checks where captureStartCell places the start of a capture on one generated track, for its
 * three start modes. Positions are in cells, 16 to a byte, and the fixed Prng seeds make each run
 * draw the same starts.
 */
#include <gtest/gtest.h>

#include "synth/capture_start.h"
#include "synth/disk_plan.h"

namespace brantor_tools {
namespace {

TrackBytes standardTrack() {
  Layout l;
  EXPECT_TRUE(parseLayout("2x2x9x512", l));
  TrackBytes t;
  EXPECT_TRUE(buildTrack(l, planTrackSide(l, seededSectors(l, 1), {}, 1, 0, 0), t));
  return t;
}

TEST(CaptureStart, InTheGapNeverInsideTheRecords) {
  const TrackBytes t = standardTrack();
  const double recordsBegin = 16.0 * t.recordsBegin;
  const double recordsEnd = 16.0 * (t.recordsEnd + kStartMarginBytes);
  Prng noise(3);
  int beforeIndex = 0, afterIndex = 0;
  for (int i = 0; i < 2000; ++i) {
    const double cell = captureStartCell(StartMode::kInGap, 0.0, t, noise);
    ASSERT_GE(cell, 0.0);
    ASSERT_LT(cell, 16.0 * t.bytes.size());
    // The gap wraps round: a start below recordsBegin lies after the index, one from recordsEnd on
    // lies before it.
    ASSERT_TRUE(cell < recordsBegin || cell >= recordsEnd) << cell;
    (cell < recordsBegin ? afterIndex : beforeIndex) += 1;
  }
  // The gap runs across the index: both of its parts get starts.
  EXPECT_GT(beforeIndex, 100);
  EXPECT_GT(afterIndex, 100);
}

TEST(CaptureStart, FixedAndAnywhere) {
  const TrackBytes t = standardTrack();
  Prng noise(4);
  // 90 of 360 degrees is a quarter turn, so 25000 implies a track of 100000 cells, or 6250 bytes.
  // A full turn wraps to 0.
  EXPECT_DOUBLE_EQ(captureStartCell(StartMode::kFixed, 90.0, t, noise), 25000.0);
  EXPECT_DOUBLE_EQ(captureStartCell(StartMode::kFixed, 360.0, t, noise), 0.0);
  int insideRecords = 0;
  for (int i = 0; i < 100; ++i) {
    const double cell = captureStartCell(StartMode::kAnywhere, 0.0, t, noise);
    if (cell >= 16.0 * t.recordsBegin && cell < 16.0 * t.recordsEnd) ++insideRecords;
  }
  EXPECT_GT(insideRecords, 50);
}

}  // namespace
}  // namespace brantor_tools
