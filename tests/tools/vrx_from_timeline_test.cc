// Flux files' timelines put on the VRX clock.
#include "flux/vrx_from_timeline.h"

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
