// The wide loops against the arithmetic they stand for, one value at a
// time, including where each must stop and leave the rest to the long way.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flux/clock_scale.h"
#include "flux/wide_flux_runs.h"

namespace brantor_tools {
namespace {

uint32_t nextRandom(uint32_t& x) {
  x = x * 1664525u + 1013904223u;
  return x >> 8;
}

TEST(WideFluxRuns, ScpTimesAreTheRunningSumsAndStopAtACarry) {
  if (!canRunWideFlux()) GTEST_SKIP() << "this processor has no AVX-512";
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

TEST(WideFluxRuns, VrxIntervalsAreTheTickStepsAndStopWhereTheLongWayMustThink) {
  if (!canRunWideFlux()) GTEST_SKIP() << "this processor has no AVX-512";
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

TEST(WideFluxRuns, QuickIntervalsOnAnyScaleAreClockScalesTicks) {
  if (!canRunWideFlux()) GTEST_SKIP() << "this processor has no AVX-512";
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

}  // namespace
}  // namespace brantor_tools
