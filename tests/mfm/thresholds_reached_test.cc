#include "mfm/thresholds_reached.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <random>
#include <vector>

namespace {

struct NamedWay {
  const char* name;
  ThresholdSum way;
};

constexpr NamedWay kWays[] = {
    {"plain", ThresholdSum::kPlain},
    {"sse2", ThresholdSum::kSse2},
    {"avx2", ThresholdSum::kAvx2},
    {"lookup64", ThresholdSum::kLookup64},
};

uint64_t definition(const std::vector<uint8_t>& intervals, size_t start, uint32_t length,
                    const std::vector<uint8_t>& thresholds) {
  uint64_t sum = 0;
  for (size_t i = start; i < start + length; ++i) {
    for (uint8_t threshold : thresholds) sum += intervals[i] >= threshold;
  }
  return sum;
}

// Thresholds as a scale gives them (rising, some equal when a count
// jumps by two) or anywhere at all, 0 and 255 included.
std::vector<uint8_t> randomThresholds(std::mt19937& random, uint32_t count, bool rising) {
  std::vector<uint8_t> thresholds(count);
  for (uint8_t& t : thresholds) t = static_cast<uint8_t>(random());
  if (rising) std::sort(thresholds.begin(), thresholds.end());
  return thresholds;
}

void expectEveryWayMatches(const std::vector<uint8_t>& intervals, size_t start, uint32_t length,
                           const std::vector<uint8_t>& thresholds) {
  const uint64_t expected = definition(intervals, start, length, thresholds);
  const uint32_t count = static_cast<uint32_t>(thresholds.size());
  const uint8_t* first = intervals.data() + start;
  for (const NamedWay& way : kWays) {
    if (!canSumThresholds(way.way)) continue;
    ASSERT_EQ(thresholdsReached(way.way, first, length, thresholds.data(), count), expected)
        << way.name << ": " << count << " thresholds, start " << start << ", " << length
        << " intervals";
  }
  EXPECT_EQ(thresholdsReached(first, length, thresholds.data(), count), expected);
}

// Every number of thresholds, at lengths around each vector width and
// from unaligned starts, so the last partial step of every way is met.
TEST(ThresholdsReachedTest, EveryWayMatchesTheDefinitionAtShortLengths) {
  for (const NamedWay& way : kWays) {
    if (!canSumThresholds(way.way)) std::cout << "not run on this processor: " << way.name << "\n";
  }
  std::mt19937 random(3);
  std::vector<uint8_t> intervals(64 + 300);
  for (uint8_t& b : intervals) b = static_cast<uint8_t>(random());
  for (uint32_t count = 0; count <= 16; ++count) {
    for (bool rising : {true, false}) {
      const std::vector<uint8_t> thresholds = randomThresholds(random, count, rising);
      for (uint32_t length = 0; length <= 300; ++length) {
        expectEveryWayMatches(intervals, length % 64, length, thresholds);
      }
    }
  }
}

// Lengths that take many sums of the byte lanes (every 255 / count
// steps), with every interval at 255 so each lane fills up as far as it
// may before it is summed, and random intervals.
TEST(ThresholdsReachedTest, EveryWayMatchesTheDefinitionAcrossLaneSums) {
  std::mt19937 random(5);
  std::vector<uint8_t> saturated(70000, 255);
  std::vector<uint8_t> mixed(70000);
  for (uint8_t& b : mixed) b = static_cast<uint8_t>(random());
  for (uint32_t count = 1; count <= 16; ++count) {
    const uint32_t steps = 255 / count;
    for (uint32_t length : {16 * steps, 16 * steps + 1, 32 * steps - 1, 64 * steps,
                            64 * steps + 63, 64 * (steps + 1) + 17, uint32_t{69999}}) {
      const std::vector<uint8_t> rising = randomThresholds(random, count, true);
      expectEveryWayMatches(saturated, 1, length, rising);
      expectEveryWayMatches(mixed, 0, length, rising);
      expectEveryWayMatches(mixed, 1, length, std::vector<uint8_t>(count, 0));
    }
  }
}

}  // namespace
