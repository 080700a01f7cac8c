/*
 * Checks the interval histogram and the capture survey against slower, plainer calculations. The
 * histogram is compared with a count made one byte at a time. For the survey, record builds small
 * captures in memory, encodeVrxRecord turns them into one file image, and each surveyed side must
 * match both surveySide on the original record and times summed here.
 */
#include <cstdint>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "capture/capture_survey.h"
#include "capture/interval_histogram.h"
#include "capture/vrx_file.h"

namespace brantor_tools {
namespace {

// Lengths of every remainder by four, and runs of one length, which the
// histogram counts in interleaved sets of counters.
TEST(IntervalHistogram, CountsEveryIntervalWhateverTheLengthAndRuns) {
  std::vector<std::vector<uint8_t>> cases;
  for (size_t n = 0; n < 10; ++n) {
    std::vector<uint8_t> v;
    // Gives distinct values within a case; the cast wraps, so i = 7 gives 260 - 256 = 4.
    for (size_t i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(i * 37 + 1));
    cases.push_back(v);
  }
  // 100003 leaves remainder 3 by four, and the 70001 below leaves 1, so the long cases also end in
  // a partial group.
  cases.push_back(std::vector<uint8_t>(100003, 255));
  std::vector<uint8_t> mixed(70001);
  for (size_t i = 0; i < mixed.size(); ++i) mixed[i] = static_cast<uint8_t>(i % 7 == 0 ? i : 50);
  cases.push_back(mixed);
  for (const std::vector<uint8_t>& v : cases) {
    IntervalHistogram h;
    h.add(v);
    h.add(v);  // adds to what is there
    std::array<uint64_t, 256> expected{};
    // Two for each byte, because v was added twice.
    for (uint8_t ticks : v) expected[ticks] += 2;
    EXPECT_EQ(h.counts, expected) << v.size();
    EXPECT_EQ(h.ticks(), 2 * std::accumulate(v.begin(), v.end(), uint64_t{0})) << v.size();
  }
}

VrxRecord record(uint8_t track, uint8_t side, std::vector<uint32_t> lengths, uint32_t tail,
                 uint8_t first) {
  VrxRecord r;
  r.sampleRate = 1000;
  r.track = track;
  r.side = side;
  r.flux.revolutionLengths = lengths;
  r.flux.tailLength = tail;
  // The tail length is the starting value of the sum: {401, 399, 17} with tail 33 gives 850
  // intervals, which cycle through first to first + 4.
  const uint32_t total = std::accumulate(lengths.begin(), lengths.end(), tail);
  for (uint32_t i = 0; i < total; ++i) r.flux.intervals.push_back(static_cast<uint8_t>(first + i % 5));
  return r;
}

// The survey reads the records where they lie in the file; what it finds
// is what the records parsed and copied out of it show.
TEST(CaptureSurvey, SidesOfAFileAreThoseOfItsRecords) {
  const std::vector<VrxRecord> records = {
      record(1, 0, {401, 399, 17}, 33, 40),
      record(0, 1, {}, 7, 90),
      record(1, 0, {250, 251}, 0, 60),  // replaces the first
      record(0, 0, {3}, 1, 1),
  };
  std::vector<uint8_t> file;
  for (const VrxRecord& r : records) {
    const std::vector<uint8_t> bytes = encodeVrxRecord(r);
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  std::vector<SideSurvey> sides;
  ASSERT_TRUE(surveyCapture(file, sides));
  // Sides come out ordered by track, then side, whatever their order in the file. records[0] is
  // absent because records[2] has the same track 1 and side 0 and comes later.
  const VrxRecord* expected[] = {&records[3], &records[1], &records[2]};
  ASSERT_EQ(sides.size(), 3u);
  for (size_t i = 0; i < sides.size(); ++i) {
    const VrxRecord& r = *expected[i];
    const SideSurvey& s = sides[i];
    EXPECT_EQ(s.track, r.track);
    EXPECT_EQ(s.side, r.side);
    const SideSurvey copied = surveySide(r);
    EXPECT_EQ(s.histogram.counts, copied.histogram.counts);
    ASSERT_EQ(s.revolutionSeconds.size(), r.flux.revolutionLengths.size());
    // Runs one step past the revolutions, since that stretch index is the tail; the record without
    // revolutions is checked by its tail alone.
    for (size_t rev = 0; rev <= s.revolutionSeconds.size(); ++rev) {
      const std::span<const uint8_t> stretch = stretchOf(r.flux, rev);
      const double seconds =
          static_cast<double>(std::accumulate(stretch.begin(), stretch.end(), uint64_t{0})) /
          r.sampleRate;
      // Compares doubles exactly, so the survey has to reach the same value as one division of the
      // whole tick sum by the rate.
      EXPECT_EQ(rev < s.revolutionSeconds.size() ? s.revolutionSeconds[rev] : s.tailSeconds,
                seconds)
          << "side " << i << " stretch " << rev;
    }
  }
}

}  // namespace
}  // namespace brantor_tools
