// Flux files' timelines put on the VRX clock.
#include "flux/vrx_from_timeline.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace brantor_tools {
namespace {

FluxTimeline timeline(long double tickHz, std::vector<uint64_t> transitions,
                      std::vector<uint64_t> indexes) {
  FluxTimeline t;
  t.cylinder = 3;
  t.head = 1;
  t.tickHz = tickHz;
  t.transitions = std::move(transitions);
  t.indexes = std::move(indexes);
  return t;
}

struct Converted {
  bool ok = false;
  VrxRecord record;
  VrxFit fit;
  std::string why;
};

Converted convert(const FluxTimeline& t, uint32_t rate) {
  Converted c;
  c.ok = vrxFromTimeline(t, rate, c.record, c.fit, c.why);
  return c;
}

TEST(VrxFromTimeline, RevolutionsAreCutAtTheIndexesAndFluxBeforeTheFirstIsDropped) {
  // One file tick is one VRX tick. Transitions at 5 and 10 come before the
  // first index at 10 (the one at 10 on it, so after it).
  const Converted c =
      convert(timeline(1e6L, {5, 10, 14, 30, 40, 41, 55, 70}, {10, 30, 50}), 1'000'000);
  ASSERT_TRUE(c.ok) << c.why;
  EXPECT_EQ(c.record.track, 3);
  EXPECT_EQ(c.record.side, 1);
  EXPECT_EQ(c.record.sampleRate, 1'000'000u);
  // 10 lies on the index: a tick after it, as a device counts one at least;
  // 14 keeps its own time.
  EXPECT_EQ(c.record.flux.intervals, (std::vector<uint8_t>{1, 3, 16, 10, 1, 14, 15}));
  EXPECT_EQ(c.record.flux.revolutionLengths, (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(c.record.flux.tailLength, 2u);
  EXPECT_EQ(c.fit.pushedTransitions, 1u);
  EXPECT_EQ(c.fit.splitIntervals, 0u);
}

TEST(VrxFromTimeline, LongIntervalsSplitIntoPiecesOfTheirExactTime) {
  const Converted c = convert(timeline(1e6L, {100, 700, 955, 956, 1300}, {0, 2000}), 1'000'000);
  ASSERT_TRUE(c.ok) << c.why;
  EXPECT_EQ(c.record.flux.intervals,
            (std::vector<uint8_t>{100, 255, 255, 90, 255, 1, 255, 89}));
  EXPECT_EQ(c.record.flux.revolutionLengths, (std::vector<uint32_t>{8}));
  EXPECT_EQ(c.fit.splitIntervals, 2u);
}

// A VRX interval is a tick at least: transitions that land on one tick,
// given so or rounded so, are spread a tick apart, and the first one past
// them is back on its own time.
TEST(VrxFromTimeline, TransitionsOnOneTickArePushedAndTheNextKeepsItsTime) {
  const struct {
    const char* what;
    long double tickHz;
    uint32_t rate;
    std::vector<uint64_t> times;
    std::vector<uint8_t> intervals;
    uint64_t pushed;
  } cases[] = {
      {"three on one tick, a fourth on the next", 1e6L, 1'000'000,
       {100, 100, 100, 101, 110}, {100, 1, 1, 1, 7}, 3},
      {"one and two ticks of 40 MHz both round to one of 25 MHz", 40e6L, 25'000'000,
       {1, 2, 16}, {1, 1, 8}, 1},
  };
  for (const auto& k : cases) {
    const Converted c = convert(timeline(k.tickHz, k.times, {0, 1000}), k.rate);
    ASSERT_TRUE(c.ok) << k.what << ": " << c.why;
    EXPECT_EQ(c.record.flux.intervals, k.intervals) << k.what;
    EXPECT_EQ(c.record.flux.revolutionLengths, (std::vector<uint32_t>{
                                                   static_cast<uint32_t>(k.intervals.size())}))
        << k.what;
    EXPECT_EQ(c.fit.pushedTransitions, k.pushed) << k.what;
  }
}

// Clocks that do not divide: every transition still lands within half a
// tick of its exact time, so nothing builds up over a revolution.
TEST(VrxFromTimeline, NoDriftAcrossClocks) {
  struct Clocks {
    long double tickHz;
    uint32_t rate;
  };
  const Clocks cases[] = {{40e6L, 25'000'000}, {24027428.5714285L, 25'000'000},
                          {24027428.5714285L, 12'000'000}, {40e6L / 3, 20'000'000},
                          {40e6L, 8'000'000}};
  for (const Clocks& k : cases) {
    std::vector<uint64_t> times;
    uint64_t t = 17;
    for (int i = 0; i < 200'000; ++i) times.push_back(t += 97 + (i * 7919) % 61);
    const FluxTimeline line = timeline(k.tickHz, times, {3, times[100'000], times.back() + 1});
    const Converted c = convert(line, k.rate);
    ASSERT_TRUE(c.ok) << c.why;
    const std::vector<uint8_t>& in = c.record.flux.intervals;
    ASSERT_EQ(in.size(), times.size());
    uint64_t at = 0;
    double worst = 0.0;
    for (size_t i = 0; i < in.size(); ++i) {
      at += in[i];
      const long double exact = (times[i] - 3) * static_cast<long double>(k.rate) / k.tickHz;
      worst = std::max(worst, static_cast<double>(std::fabs(at - exact)));
    }
    EXPECT_LE(worst, 0.5) << "clock " << static_cast<double>(k.tickHz) << " to " << k.rate;
    EXPECT_EQ(c.record.flux.revolutionLengths, (std::vector<uint32_t>{100'000, 100'000}));
  }
}

// The definition, one transition at a time, for clocks of whole hertz:
// the nearest tick of each time since the first index, a half tick rounded
// up, pushed a tick past the one before when on or before it, and split
// into pieces of 255 ticks when longer.
struct Reference {
  std::vector<uint8_t> intervals;
  uint64_t pushed = 0;
  uint64_t split = 0;
  uint64_t halves = 0;  // times exactly half way between two ticks
};

Reference referenceOf(const std::vector<uint64_t>& times, uint64_t origin, uint64_t fileHz,
                      uint64_t rate) {
  Reference r;
  uint64_t last = 0;
  for (uint64_t time : times) {
    if (time < origin) continue;
    const uint64_t doubled = 2 * (time - origin) * rate;
    uint64_t at = (doubled + fileHz) / (2 * fileHz);
    r.halves += doubled % (2 * fileHz) == fileHz;
    if (at <= last) {
      at = last + 1;
      ++r.pushed;
    }
    uint64_t ticks = at - last;
    last = at;
    if (ticks > 255) ++r.split;
    for (; ticks > 255; ticks -= 255) r.intervals.push_back(255);
    r.intervals.push_back(static_cast<uint8_t>(ticks));
  }
  return r;
}

// Long runs of ordinary intervals go the quick way, eight at a time; a
// push, a split or a time exactly half a tick off, at any place among the
// eight, must come out as the definition has it.
TEST(VrxFromTimeline, LongRunsMatchTheDefinitionTransitionByTransition) {
  const struct {
    const char* what;
    uint64_t fileHz;
    uint32_t rate;
    uint64_t start;  // of the first index
    uint64_t base;   // an ordinary interval, in file ticks
  } cases[] = {
      {"40 MHz to 25 MHz", 40'000'000, 25'000'000, 1000, 160},
      {"20 MHz to 25 MHz", 20'000'000, 25'000'000, 0, 80},
      {"40 MHz to 12 MHz", 40'000'000, 12'000'000, 7, 400},
  };
  for (const auto& k : cases) {
    std::vector<uint64_t> times;
    uint64_t t = k.start - std::min<uint64_t>(k.start, 50);
    for (uint64_t i = 0; i < 20'000; ++i) {
      uint64_t step = k.base + (i * 7919) % (k.base / 4 + 1);
      switch (i % 9 == 0 ? (i / 9) % 3 : 3) {
        case 0: step = 0; break;              // on the one before: pushed
        case 1: step = 1; break;              // may round onto it
        case 2: step = k.base * 7; break;     // split
        default: break;
      }
      times.push_back(t += step);
    }
    const uint64_t origin = std::max<uint64_t>(k.start, times.front());
    const FluxTimeline line =
        timeline(static_cast<long double>(k.fileHz), times, {origin, times[9'999] + 1});
    const Converted c = convert(line, k.rate);
    ASSERT_TRUE(c.ok) << k.what << ": " << c.why;
    const Reference r = referenceOf(times, origin, k.fileHz, k.rate);
    EXPECT_EQ(c.record.flux.intervals, r.intervals) << k.what;
    EXPECT_EQ(c.fit.pushedTransitions, r.pushed) << k.what;
    EXPECT_EQ(c.fit.splitIntervals, r.split) << k.what;
    EXPECT_GT(r.pushed, 0u) << k.what;
    EXPECT_GT(r.split, 0u) << k.what;
    EXPECT_GT(r.halves, 0u) << k.what;
  }
}

TEST(VrxFromTimeline, SidesWithoutAWholeRevolutionAreRefused) {
  for (const std::vector<uint64_t>& indexes : {std::vector<uint64_t>{}, {50}}) {
    const Converted c = convert(timeline(1e6L, {10, 20, 30}, indexes), 1'000'000);
    EXPECT_FALSE(c.ok);
    EXPECT_NE(c.why.find("index"), std::string::npos) << c.why;
  }
}

TEST(VrxFromTimeline, RevolutionsPastWhatARecordCountsAreLeftOut) {
  std::vector<uint64_t> times, indexes;
  for (uint64_t i = 0; i < 300; ++i) {
    indexes.push_back(i * 100);
    times.push_back(i * 100 + 50);
  }
  const Converted c = convert(timeline(1e6L, times, indexes), 1'000'000);
  ASSERT_TRUE(c.ok) << c.why;
  EXPECT_EQ(c.record.flux.revolutionLengths.size(), 255u);
  EXPECT_EQ(c.fit.revolutionsLeftOut, 44u);
  EXPECT_EQ(c.record.flux.tailLength, 0u);
}

}  // namespace
}  // namespace brantor_tools
