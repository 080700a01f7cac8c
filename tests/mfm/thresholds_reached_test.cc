#include "mfm/thresholds_reached.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/vector_paths.h"

namespace {

struct NamedWay {
  const char* name;
  ThresholdSum way;
};

void PrintTo(const NamedWay& way, std::ostream* out) { *out << way.name; }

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

// Each way is a test of its own, a way this processor cannot run a skip.
class ThresholdsReachedTest : public testing::TestWithParam<NamedWay> {
 protected:
  void SetUp() override {
    if (!canSumThresholds(GetParam().way)) {
      GTEST_SKIP() << "not run: this processor cannot sum the " << GetParam().name << " way";
    }
  }

  void expectWayMatches(const std::vector<uint8_t>& intervals, size_t start, uint32_t length,
                        const std::vector<uint8_t>& thresholds) {
    const uint64_t expected = definition(intervals, start, length, thresholds);
    const uint32_t count = static_cast<uint32_t>(thresholds.size());
    ASSERT_EQ(thresholdsReached(GetParam().way, intervals.data() + start, length,
                                thresholds.data(), count),
              expected)
        << count << " thresholds, start " << start << ", " << length << " intervals";
  }
};

INSTANTIATE_TEST_SUITE_P(EveryWay, ThresholdsReachedTest, testing::ValuesIn(kWays),
                         [](const testing::TestParamInfo<NamedWay>& info) {
                           return std::string(info.param.name);
                         });

// Every number of thresholds, at lengths around each vector width and
// from unaligned starts, so the last partial step of every way is met.
TEST_P(ThresholdsReachedTest, MatchesTheDefinitionAtShortLengths) {
  std::mt19937 random(3);
  std::vector<uint8_t> intervals(64 + 300);
  for (uint8_t& b : intervals) b = static_cast<uint8_t>(random());
  for (uint32_t count = 0; count <= 16; ++count) {
    for (bool rising : {true, false}) {
      const std::vector<uint8_t> thresholds = randomThresholds(random, count, rising);
      for (uint32_t length = 0; length <= 300; ++length) {
        expectWayMatches(intervals, length % 64, length, thresholds);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Lengths that take many sums of the byte lanes (every 255 / count
// steps), with every interval at 255 so each lane fills up as far as it
// may before it is summed, and random intervals.
TEST_P(ThresholdsReachedTest, MatchesTheDefinitionAcrossLaneSums) {
  std::mt19937 random(5);
  std::vector<uint8_t> saturated(70000, 255);
  std::vector<uint8_t> mixed(70000);
  for (uint8_t& b : mixed) b = static_cast<uint8_t>(random());
  for (uint32_t count = 1; count <= 16; ++count) {
    const uint32_t steps = 255 / count;
    for (uint32_t length : {16 * steps, 16 * steps + 1, 32 * steps - 1, 64 * steps,
                            64 * steps + 63, 64 * (steps + 1) + 17, uint32_t{69999}}) {
      const std::vector<uint8_t> rising = randomThresholds(random, count, true);
      expectWayMatches(saturated, 1, length, rising);
      expectWayMatches(mixed, 0, length, rising);
      expectWayMatches(mixed, 1, length, std::vector<uint8_t>(count, 0));
      if (HasFatalFailure()) return;
    }
  }
}

// The sum a decoder asks for goes the way of the path the run takes.
class ThresholdsOnPathTest : public vector_test::OnEveryPath {};
INSTANTIATE_TEST_SUITE_P(EveryPath, ThresholdsOnPathTest, testing::ValuesIn(kVectorPaths),
                         vector_test::pathName);

TEST_P(ThresholdsOnPathTest, TheSumOfThePathIsTheDefinitions) {
  std::mt19937 random(7);
  std::vector<uint8_t> intervals(5000);
  for (uint8_t& b : intervals) b = static_cast<uint8_t>(random());
  for (uint32_t count = 0; count <= 16; ++count) {
    const std::vector<uint8_t> thresholds = randomThresholds(random, count, true);
    for (uint32_t length : {0u, 63u, 4999u}) {
      EXPECT_EQ(thresholdsReached(intervals.data() + 1, length, thresholds.data(), count),
                definition(intervals, 1, length, thresholds))
          << count << " thresholds, " << length << " intervals";
    }
  }
}

}  // namespace
