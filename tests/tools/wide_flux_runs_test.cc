// The wide loops against the arithmetic they stand for, one value at a
// time, including where each must stop and leave the rest to the long way.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flux/clock_scale.h"
#include "flux/wide_flux_runs.h"
#include "support/vector_paths.h"

namespace brantor_tools {
namespace {

uint32_t nextRandom(uint32_t& x) {
  x = x * 1664525u + 1013904223u;
  return x >> 8;
}

// The loops that only the vector paths run.
class WideFluxRuns : public vector_test::OnEveryPath {};
INSTANTIATE_TEST_SUITE_P(VectorPaths, WideFluxRuns,
                         testing::Values(VectorPath::kAvx2, VectorPath::kAvx512),
                         vector_test::pathName);

// The checksum's sum and SCP words to VRX bytes, which every path runs.
class SumBytes : public vector_test::OnEveryPath {};
INSTANTIATE_TEST_SUITE_P(EveryPath, SumBytes, testing::ValuesIn(kVectorPaths),
                         vector_test::pathName);
class ScpIntervals : public vector_test::OnEveryPath {};
INSTANTIATE_TEST_SUITE_P(EveryPath, ScpIntervals, testing::ValuesIn(kVectorPaths),
                         vector_test::pathName);

TEST_P(WideFluxRuns, ScpTimesAreTheRunningSumsAndStopAtACarry) {
  ASSERT_TRUE(canRunWideFlux());
  uint32_t seed = 7;
  std::vector<uint16_t> values(1000);
  for (uint16_t& v : values) v = static_cast<uint16_t>(1 + nextRandom(seed) % 65535);
  values[500] = 0;  // a carry in the block of words 496-511
  std::vector<uint8_t> words;
  for (uint16_t v : values) {
    words.push_back(static_cast<uint8_t>(v >> 8));
    words.push_back(static_cast<uint8_t>(v));
  }
  uint64_t time = uint64_t{1} << 40;  // a time far on, as after many revolutions
  const uint64_t start = time;
  std::vector<uint64_t> out(values.size());
  ASSERT_EQ(scpTimesWide(words.data(), values.size(), time, out.data()), 496u);
  uint64_t expected = start;
  for (size_t i = 0; i < 496; ++i) ASSERT_EQ(out[i], expected += values[i]) << i;
  EXPECT_EQ(time, expected);
  // From just past the carry's block to the end: 1000 - 512 = 488 words,
  // of which the wide loop takes the 480 in whole blocks.
  time = 0;
  ASSERT_EQ(scpTimesWide(words.data() + 2 * 512, values.size() - 512, time, out.data()), 480u);
  expected = 0;
  for (size_t i = 0; i < 480; ++i) ASSERT_EQ(out[i], expected += values[512 + i]) << i;
  EXPECT_EQ(time, expected);
}

// What the long way does for a time, one at a time.
uint64_t tickOf(uint64_t time, const BinaryScale& s) {
  return ((time - s.origin) * s.numerator + s.half) >> s.shift;
}

TEST_P(WideFluxRuns, VrxIntervalsAreTheTickStepsAndStopWhereTheLongWayMustThink) {
  ASSERT_TRUE(canRunWideFlux());
  const BinaryScale scale{1000, 5, 4, 3};  // 40 MHz to 25 MHz
  constexpr uint64_t kTimeLimit = uint64_t{1} << 40, kTickLimit = uint64_t{1} << 32;
  uint32_t seed = 3;
  std::vector<uint64_t> times;
  uint64_t t = 1000;
  for (int i = 0; i < 800; ++i) times.push_back(t += 20 + nextRandom(seed) % 380);
  struct Case {
    const char* what;
    size_t breakAt;  // the transition that makes the long way think
    uint64_t newTime;
  };
  const Case cases[] = {
      {"none: every interval fits", times.size(), 0},
      {"an interval of 0 ticks", 403, 0},
      {"an interval past 255 ticks", 517, 0},
      {"a time past the limit", 130, kTimeLimit + 1000},
  };
  for (const Case& c : cases) {
    std::vector<uint64_t> in = times;
    if (c.breakAt < in.size()) {
      if (c.newTime != 0) {
        for (size_t i = c.breakAt; i < in.size(); ++i) in[i] = c.newTime + i;
      } else if (std::string(c.what).find("0 ticks") != std::string::npos) {
        in[c.breakAt] = in[c.breakAt - 1];
      } else {
        for (size_t i = c.breakAt; i < in.size(); ++i) in[i] += 1000;
      }
    }
    uint64_t last = 0;  // the origin's tick
    const uint64_t first = last;
    std::vector<uint8_t> bytes(in.size(), 0xEE);
    const size_t done = vrxIntervalsWide(in.data(), in.size(), scale, kTimeLimit, kTickLimit, last,
                                         bytes.data());
    EXPECT_EQ(done, c.breakAt / 8 * 8) << c.what;
    uint64_t before = first;
    for (size_t i = 0; i < done; ++i) {
      const uint64_t tick = tickOf(in[i], scale);
      ASSERT_EQ(bytes[i], tick - before) << c.what << " at " << i;
      before = tick;
    }
    EXPECT_EQ(last, before) << c.what;
  }
}

TEST_P(WideFluxRuns, QuickIntervalsOnAnyScaleAreClockScalesTicks) {
  ASSERT_TRUE(canRunWideFlux());
  // A KryoFlux clock to 25 MHz, and the other way round, and a clock that
  // puts many times a hair from half a tick.
  struct Case {
    uint32_t rate;
    long double tickHz;
  };
  const Case cases[] = {{25'000'000, 24027428.5714L}, {24'000'000, 25e6L}, {3'000'000, 40e6L / 3}};
  for (const Case& c : cases) {
    const ClockScale scale(c.rate, c.tickHz);
    ASSERT_FALSE(scale.binary());
    uint32_t seed = c.rate;
    std::vector<uint64_t> times;
    uint64_t t = 500;
    const uint64_t origin = 500;
    for (int i = 0; i < 4000; ++i) times.push_back(t += 30 + nextRandom(seed) % 200);
    uint64_t last = 0;
    std::vector<uint8_t> bytes(times.size());
    size_t done = 0;
    uint64_t before = 0;
    // Run the wide loop, and where it stops check that the long way had to
    // think there (a tick it cannot be sure of, or an interval that is not
    // one byte), then step over that run and go on.
    while (done + 8 <= times.size()) {
      const size_t ran = vrxIntervalsQuickWide(times.data() + done, times.size() - done, origin,
                                               scale.quick(), ClockScale::kQuickLimit,
                                               ClockScale::kQuickProduct, ClockScale::kHair, last,
                                               bytes.data() + done);
      for (size_t i = done; i < done + ran; ++i) {
        const uint64_t tick = scale(times[i] - origin);
        ASSERT_EQ(bytes[i], tick - before) << c.rate << " at " << i;
        before = tick;
      }
      ASSERT_EQ(last, before) << c.rate;
      done += ran;
      if (done + 8 > times.size()) break;
      bool unsure = false;
      for (size_t i = done; i < done + 8; ++i) {
        const double sum = static_cast<double>(times[i] - origin) * scale.quick() + 0.5;
        const double above = sum - static_cast<double>(static_cast<uint64_t>(sum));
        const uint64_t tick = scale(times[i] - origin);
        unsure = unsure || !(above > ClockScale::kHair && above < 1 - ClockScale::kHair) ||
                 tick - (i == done ? last : scale(times[i - 1] - origin)) - 1 >= 255;
      }
      ASSERT_TRUE(unsure) << c.rate << ": stopped at " << done << " with nothing to think about";
      before = last = scale(times[done + 7] - origin);
      done += 8;
    }
    EXPECT_GT(done, times.size() / 2) << c.rate << ": the wide loop did little";
  }
}

// SCP words to VRX bytes one at a time, as the long way does them, up to
// where the wide loop must stop: the first block of sixteen that holds a
// carry, a step that is not 1 to 255 ticks, or that starts late enough for
// a 32-bit product to overflow.
struct ScpModel {
  size_t done = 0;
  uint64_t time = 0;
  uint64_t last = 0;
  std::vector<uint8_t> bytes;
};

ScpModel scpOneAtATime(const std::vector<uint16_t>& values, const BinaryScale& s, uint64_t time,
                       uint64_t last) {
  const uint64_t fits = (uint64_t{0xFFFFFFFF} - s.half) / s.numerator;
  ScpModel m{0, time, last, {}};
  for (size_t block = 0; block + 16 <= values.size(); block += 16) {
    if (fits < 16 * uint64_t{65535} || m.time - s.origin > fits - 16 * uint64_t{65535}) break;
    uint64_t t = m.time, before = m.last;
    std::vector<uint8_t> bytes;
    bool stops = false;
    for (size_t i = block; i < block + 16; ++i) {
      t += values[i];
      const uint64_t tick = ((t - s.origin) * s.numerator + s.half) >> s.shift;
      stops = stops || values[i] == 0 || tick - before - 1 >= 255;
      bytes.push_back(static_cast<uint8_t>(tick - before));
      before = tick;
    }
    if (stops) break;
    m.bytes.insert(m.bytes.end(), bytes.begin(), bytes.end());
    m.time = t;
    m.last = before;
    m.done = block + 16;
  }
  return m;
}

TEST_P(ScpIntervals, AreTheLongWaysBytesAndStopWhereItMustThink) {
  const BinaryScale scale{1000, 5, 4, 3};  // 40 MHz to 25 MHz
  const BinaryScale sixteenth{0, 1, 0, 4};  // words of 1 make steps of 0
  const BinaryScale same{0, 1, 0, 0};
  const uint64_t fits = (uint64_t{0xFFFFFFFF} - scale.half) / scale.numerator;
  struct Case {
    const char* what;
    BinaryScale scale;
    uint64_t start;  // the time before the first word, after the origin
    size_t at;       // the first of `words` words set to `word`
    size_t words;
    uint16_t word;
    size_t done;     // where the wide loop stops; 0 for "somewhere in between"
  };
  const Case cases[] = {
      {"none: every word a step of a byte", scale, 0, 0, 0, 0, 992},
      {"a carry", scale, 0, 517, 1, 0, 512},
      {"a carry first", scale, 0, 0, 1, 0, 0},
      {"a step past 255 ticks", scale, 0, 300, 1, 900, 288},
      {"steps of 0 ticks", sixteenth, 0, 400, 4, 1, 400},
      {"a start near the 32-bit products' end", scale, fits - 16 * 65535 - 10000, 0, 0, 0, 0},
      {"a scale whose products never fit", BinaryScale{0, 5000, 0, 12}, 0, 0, 0, 0, 0},
      // On a clock of the file's own rate a word is its step.
      {"a step of 255 ticks, the longest a byte holds", same, 0, 300, 1, 255, 992},
      {"a step of 256 ticks", same, 0, 300, 1, 256, 288},
  };
  for (const Case& c : cases) {
    uint32_t seed = 11;
    std::vector<uint16_t> values(1003);
    // Steps of at most 237 ticks on each scale but `same`, of 219 on it.
    const uint32_t spread = c.scale.numerator == 1 && c.scale.shift == 0 ? 200 : 380;
    for (uint16_t& v : values) v = static_cast<uint16_t>(20 + nextRandom(seed) % spread);
    for (size_t i = c.at; i < c.at + c.words; ++i) values[i] = c.word;
    std::vector<uint8_t> words;
    for (uint16_t v : values) {
      words.push_back(static_cast<uint8_t>(v >> 8));
      words.push_back(static_cast<uint8_t>(v));
    }
    const uint64_t time = c.scale.origin + c.start;
    const uint64_t last = (c.start * c.scale.numerator + c.scale.half) >> c.scale.shift;
    const ScpModel want = scpOneAtATime(values, c.scale, time, last);
    if (c.done != 0 || c.words != 0 || c.start == 0) {
      ASSERT_EQ(want.done, c.done) << c.what << ": the case is not what it says";
    } else {
      ASSERT_GT(want.done, 0u) << c.what;
      ASSERT_LT(want.done, 976u) << c.what;
    }
    uint64_t gotTime = time, gotLast = last;
    std::vector<uint8_t> bytes(values.size(), 0xEE);
    const size_t done = scpIntervalsWide(words.data(), values.size(), c.scale, gotTime, gotLast,
                                         bytes.data());
    ASSERT_EQ(done, want.done) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(done)),
              want.bytes)
        << c.what;
    EXPECT_EQ(gotTime, want.time) << c.what;
    EXPECT_EQ(gotLast, want.last) << c.what;
  }
}

// Lengths around each width, from unaligned starts, and bytes at 255 so a
// lane's sum is as large as it gets.
TEST_P(SumBytes, IsTheSumOfEachByteModulo2To32) {
  uint32_t seed = 5;
  std::vector<uint8_t> bytes(70000);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(nextRandom(seed));
  const std::vector<uint8_t> full(70000, 255);
  const std::vector<uint8_t>* const inputs[] = {&bytes, &full};
  for (const std::vector<uint8_t>* in : inputs) {
    for (size_t start : {size_t{0}, size_t{1}, size_t{31}}) {
      for (size_t count : {size_t{0}, size_t{1}, size_t{31}, size_t{32}, size_t{63}, size_t{64},
                           size_t{65}, size_t{1000}, size_t{69000}}) {
        uint64_t want = 0;
        for (size_t i = start; i < start + count; ++i) want += (*in)[i];
        EXPECT_EQ(sumBytes(in->data() + start, count), static_cast<uint32_t>(want))
            << "start " << start << ", " << count << " bytes";
      }
    }
  }
}

}  // namespace
}  // namespace brantor_tools
