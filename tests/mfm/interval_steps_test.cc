#include "mfm/interval_steps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/vector_paths.h"

namespace {

// Each step worked out one interval at a time.
void stepsOneByOne(const std::vector<uint8_t>& intervals, uint32_t steps, const uint8_t* cellsOf,
                   std::vector<uint64_t>& cells, std::vector<uint8_t>& counts) {
  for (uint32_t s = 0; s < steps; ++s) {
    uint64_t first = 0;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < kIntervalsPerStep; ++i) {
      first |= (uint64_t{1} << 63) >> sum;
      sum += cellsOf[intervals[s * kIntervalsPerStep + i]];
    }
    cells[s] = first;
    counts[s] = static_cast<uint8_t>(sum);
  }
}

// Steps are worked out ahead on the AVX-512 path alone.
class IntervalStepsTest : public vector_test::OnEveryPath {};
INSTANTIATE_TEST_SUITE_P(VectorPaths, IntervalStepsTest, testing::Values(VectorPath::kAvx512),
                         vector_test::pathName);

TEST_P(IntervalStepsTest, StepsMatchThoseWorkedOutOneIntervalAtATime) {
  ASSERT_TRUE(canBuildIntervalSteps());
  std::mt19937 random(99);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Counts of 0 to 12 (the most a step may hold), rising with the ticks
    // as real scales do, or at random.
    uint8_t cellsOf[256];
    for (unsigned t = 0; t < 256; ++t) {
      cellsOf[t] = static_cast<uint8_t>(round % 2 ? random() % 13 : t * 13 / 256);
    }
    // Every step count up to a few blocks of sixteen, with one past the
    // last step that must stay untouched.
    const uint32_t steps = static_cast<uint32_t>(round < 70 ? round : random() % 400);
    std::vector<uint8_t> intervals(steps * kIntervalsPerStep + random() % 4);
    for (uint8_t& ticks : intervals) ticks = static_cast<uint8_t>(random());
    std::vector<uint64_t> want(steps + 1, 7), got(steps + 1, 7);
    std::vector<uint8_t> wantCounts(steps + 1, 7), gotCounts(steps + 1, 7);
    stepsOneByOne(intervals, steps, cellsOf, want, wantCounts);
    buildIntervalSteps(intervals.data(), steps, cellsOf, got.data(), gotCounts.data());
    EXPECT_EQ(got, want);
    EXPECT_EQ(gotCounts, wantCounts);
  }
}

}  // namespace
