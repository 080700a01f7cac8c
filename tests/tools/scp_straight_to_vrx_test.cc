// An SCP side put straight onto a VRX clock, a piece at a time, against the
// long way round: the whole side read as a timeline, then converted. Every
// record, fit, message and refusal must be the same.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/reader_messages.h"
#include "flux/scp_file.h"
#include "flux/vrx_from_timeline.h"
#include "flux_fixtures.h"
#include "support/stream_capture.h"

namespace brantor_tools {
namespace {

using tool_tests::buildScp;
using tool_tests::ScpRevolution;
using tool_tests::ScpSpec;
using tool_tests::ScpTrack;
using tool_tests::scpWords;

struct Outcome {
  bool read = false;
  bool converted = false;
  VrxRecord record;
  VrxFit fit;
  std::string why;
  std::string messages;
};

Outcome longWay(const ScpFile& file, size_t side, uint32_t rate) {
  Outcome o;
  std::ostringstream messages;
  {
    const ReaderMessagesTo held(messages);
    FluxTimeline timeline;
    o.read = file.readSide(side, timeline);
    if (o.read) o.converted = vrxFromTimeline(timeline, rate, o.record, o.fit, o.why);
  }
  o.messages = messages.str();
  return o;
}

Outcome straight(const ScpFile& file, size_t side, uint32_t rate, VrxSide& reused) {
  Outcome o;
  std::ostringstream messages;
  {
    const ReaderMessagesTo held(messages);
    o.read = file.readSideAsVrx(side, rate, reused);
  }
  o.messages = messages.str();
  o.converted = o.read && reused.converted;
  if (o.converted) {
    o.record = reused.record;
    o.fit = reused.fit;
  }
  o.why = o.read ? reused.why : "";
  return o;
}

void expectSame(const Outcome& a, const Outcome& b, const std::string& what) {
  EXPECT_EQ(a.read, b.read) << what;
  EXPECT_EQ(a.messages, b.messages) << what;
  EXPECT_EQ(a.converted, b.converted) << what;
  EXPECT_EQ(a.why, b.why) << what;
  if (!a.converted || !b.converted) return;
  EXPECT_EQ(a.record.sampleRate, b.record.sampleRate) << what;
  EXPECT_EQ(a.record.track, b.record.track) << what;
  EXPECT_EQ(a.record.side, b.record.side) << what;
  EXPECT_EQ(a.record.flux.revolutionLengths, b.record.flux.revolutionLengths) << what;
  EXPECT_EQ(a.record.flux.tailLength, b.record.flux.tailLength) << what;
  EXPECT_EQ(a.record.flux.intervals, b.record.flux.intervals) << what;
  EXPECT_EQ(a.fit.splitIntervals, b.fit.splitIntervals) << what;
  EXPECT_EQ(a.fit.pushedTransitions, b.fit.pushedTransitions) << what;
  EXPECT_EQ(a.fit.revolutionsLeftOut, b.fit.revolutionsLeftOut) << what;
}

// Intervals of a real track's spread, `count` of them, from a seed.
std::vector<uint32_t> trackIntervals(uint32_t seed, size_t count) {
  std::vector<uint32_t> out;
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < count; ++i) {
    x = x * 1664525u + 1013904223u;
    out.push_back(160 + (x >> 16) % 200);
  }
  return out;
}

ScpRevolution revolutionOf(const std::vector<uint16_t>& words, uint32_t extra = 20) {
  uint64_t ticks = extra;
  for (uint16_t w : words) ticks += w == 0 ? 65536 : w;
  return {static_cast<uint32_t>(ticks), words};
}

std::vector<uint16_t> wordsOf(const std::vector<uint32_t>& ticks) { return scpWords(ticks); }

std::vector<uint16_t> joined(std::vector<std::vector<uint16_t>> parts) {
  std::vector<uint16_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(ScpStraightToVrx, GivesWhatTheTimelineGivesOnEveryKindOfTrack) {
  // Carries land inside runs of sixteen and across the pieces decoded at a
  // time; words of 1 put transitions on one VRX tick; long intervals split.
  const std::vector<uint16_t> plain = wordsOf(trackIntervals(1, 5000));
  const std::vector<uint16_t> carries = joined({wordsOf(trackIntervals(2, 2040)), {0, 0, 300},
                                               wordsOf(trackIntervals(3, 20)), {0, 9},
                                               wordsOf(trackIntervals(4, 3000))});
  const std::vector<uint16_t> crowded = joined({wordsOf(trackIntervals(5, 100)), {1, 1, 1, 2, 1},
                                               wordsOf(trackIntervals(6, 100))});
  const std::vector<uint16_t> gaps = joined({wordsOf(trackIntervals(7, 50)), {60000, 4000, 65535},
                                            wordsOf(trackIntervals(8, 50))});
  struct Case {
    const char* what;
    std::vector<ScpRevolution> revolutions;
    uint8_t flags = 0x23;
    uint8_t resolution = 0;
  };
  const Case cases[] = {
      {"plain, three revolutions",
       {revolutionOf(plain), revolutionOf(plain), revolutionOf(wordsOf(trackIntervals(9, 4999)))}},
      {"carries, one ending a revolution",
       {revolutionOf(carries), revolutionOf({0}), revolutionOf(joined({{0, 5}, carries}))}},
      {"a revolution of no words between two", {revolutionOf(plain), {1000, {}}, revolutionOf(plain)}},
      {"transitions on one tick", {revolutionOf(crowded), revolutionOf(crowded)}},
      {"intervals past 255 ticks", {revolutionOf(gaps), revolutionOf(gaps)}},
      {"50 ns resolution", {revolutionOf(plain), revolutionOf(gaps)}, 0x23, 1},
      {"3.3 MHz resolution", {revolutionOf(plain), revolutionOf(carries)}, 0x23, 11},
      {"not index-cued", {revolutionOf(plain), revolutionOf(carries), revolutionOf(plain)}, 0x22},
      {"index times far from the flux", {{5, plain}, {4000000000u, plain}}},
      {"no transition at all", {revolutionOf({0, 0}), revolutionOf({0})}},
      // Past 2^32 / 5 ticks a 32-bit product at 25 MHz could overflow.
      {"flux past 21 seconds", {revolutionOf(joined({std::vector<uint16_t>(13200, 65535), plain}))}},
      {"index times past a minute", {revolutionOf(plain), {4000000000u, plain}, {4000000000u, plain}}},
  };
  const uint32_t rates[] = {kDefaultVrxRate, 24'000'000, 40'000'000, 3'000'000};
  VrxSide reused;  // one for all, as a converter keeps it
  for (const Case& c : cases) {
    ScpSpec spec;
    spec.flags = c.flags;
    spec.resolution = c.resolution;
    spec.revolutions = static_cast<uint8_t>(c.revolutions.size());
    spec.tracks = {ScpTrack{0, c.revolutions}, ScpTrack{1, c.revolutions}};
    ScpFile file;
    {
      StreamCapture err(std::cerr);
      ASSERT_TRUE(file.openBytes(buildScp(spec), "disk.scp")) << c.what << err.text();
    }
    for (uint32_t rate : rates) {
      for (size_t side = 0; side < file.sides().size(); ++side) {
        const std::string what = std::string(c.what) + " at " + std::to_string(rate) + " Hz";
        expectSame(longWay(file, side, rate), straight(file, side, rate, reused), what);
      }
    }
  }
}

TEST(ScpStraightToVrx, ReadsBackTheFluxItWasGiven) {
  // Not only the same as the long way: right. At 40 MHz an SCP tick is a
  // VRX tick, so every interval comes back as it was written.
  std::vector<uint32_t> ticks;
  for (uint32_t i = 0; i < 3000; ++i) ticks.push_back(40 + i * 37 % 200);
  ScpSpec spec;
  spec.revolutions = 2;
  spec.tracks = {ScpTrack{0, {revolutionOf(wordsOf(ticks)), revolutionOf(wordsOf(ticks))}}};
  ScpFile file;
  ASSERT_TRUE(file.openBytes(buildScp(spec), "disk.scp"));
  VrxSide side;
  ASSERT_TRUE(file.readSideAsVrx(0, 40'000'000, side));
  ASSERT_TRUE(side.converted);
  ASSERT_EQ(side.record.flux.revolutionLengths, (std::vector<uint32_t>{3000, 3000}));
  EXPECT_EQ(side.record.flux.tailLength, 0u);
  // An interval runs from flux to flux, so the one across the index
  // between the revolutions keeps its length too.
  for (size_t i = 0; i < ticks.size(); ++i) {
    ASSERT_EQ(side.record.flux.intervals[i], ticks[i]) << i;
    ASSERT_EQ(side.record.flux.intervals[3000 + i], ticks[i]) << i;
  }
}

}  // namespace
}  // namespace brantor_tools
