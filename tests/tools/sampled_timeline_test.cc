// A flux timeline put on a VRX sample clock: cut at its indexes, rounded
// from absolute times, long intervals split.
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "capture/vrx_file.h"
#include "flux/sampled_timeline.h"

namespace brantor_tools {
namespace {

TEST(SampledTimeline, CutsAtTheIndexesAndDropsWhatComesBeforeTheFirst) {
  FluxTimeline t;
  t.cylinder = 7;
  t.head = 1;
  t.tickHz = 25e6L;  // the same clock: nothing to round
  t.transitions = {10, 20, 30, 40, 50, 60, 70, 80};
  t.indexes = {25, 45, 65};  // two revolutions, the tail after the last index
  const VrxRecord r = sampleTimeline(t, 25'000'000);
  EXPECT_EQ(r.track, 7u);
  EXPECT_EQ(r.side, 1u);
  EXPECT_EQ(r.sampleRate, 25'000'000u);
  // The first kept interval runs from the transition before the index.
  EXPECT_EQ(r.flux.intervals, (std::vector<uint8_t>{10, 10, 10, 10, 10, 10}));
  EXPECT_EQ(r.flux.revolutionLengths, (std::vector<uint32_t>{2, 2}));
  EXPECT_EQ(r.flux.tailLength, 2u);
}

TEST(SampledTimeline, AnIndexAtATransitionsTimeComesBeforeIt) {
  FluxTimeline t;
  t.tickHz = 1e6L;
  t.transitions = {10, 20, 30};
  t.indexes = {0, 20};
  const VrxRecord r = sampleTimeline(t, 1'000'000);
  EXPECT_EQ(r.flux.revolutionLengths, (std::vector<uint32_t>{1}));
  EXPECT_EQ(r.flux.tailLength, 2u);
}

// 40 MHz to 25 MHz: each transition rounds on its own, so a revolution's
// intervals add up to its own length rounded once, however many there are.
TEST(SampledTimeline, RoundsFromAbsoluteTimesWithoutDrift) {
  FluxTimeline t;
  t.tickHz = 40e6L;
  uint64_t time = 0;
  for (int i = 0; i < 100000; ++i) t.transitions.push_back(time += 157 + i % 3);
  t.indexes = {0, time};
  const VrxRecord r = sampleTimeline(t, 25'000'000);
  ASSERT_EQ(r.flux.revolutionLengths, (std::vector<uint32_t>{99999}));
  const std::span<const uint8_t> revolution = stretchOf(r.flux, 0);
  const uint64_t ticks = std::accumulate(revolution.begin(), revolution.end(), uint64_t{0});
  const uint64_t expected = static_cast<uint64_t>(t.transitions[99998] * 25.0L / 40.0L + 0.5L);
  EXPECT_EQ(ticks, expected);
}

TEST(SampledTimeline, SplitsLongIntervalsAndMergesEmptyOnes) {
  FluxTimeline t;
  t.tickHz = 1e6L;
  t.transitions = {100, 100 + 600, 100 + 600, 100 + 600 + 255, 100 + 600 + 255 + 256};
  t.indexes = {0, 2000};
  SamplingCounts counts;
  const VrxRecord r = sampleTimeline(t, 1'000'000, &counts);
  EXPECT_EQ(r.flux.intervals, (std::vector<uint8_t>{100, 255, 255, 90, 255, 255, 1}));
  EXPECT_EQ(r.flux.revolutionLengths, (std::vector<uint32_t>{7}));
  EXPECT_EQ(counts.split, 2u);
  EXPECT_EQ(counts.merged, 1u);
}

}  // namespace
}  // namespace brantor_tools
