// A VRX capture behind the flux source interface: the records brantor would
// load, each side's record given back as it is, and a time line that puts
// the record back together on its own clock.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture/vrx_file.h"
#include "flux/flux_source.h"
#include "flux/vrx_from_timeline.h"
#include "flux/vrx_source.h"
#include "support/stream_capture.h"
#include "support/temp_dir.h"

namespace brantor_tools {
namespace {

VrxRecord recordOf(uint32_t rate, uint8_t track, uint8_t side, std::vector<uint32_t> lengths,
                   uint32_t tail, uint8_t seed) {
  VrxRecord r;
  r.sampleRate = rate;
  r.track = track;
  r.side = side;
  r.flux.revolutionLengths = std::move(lengths);
  r.flux.tailLength = tail;
  uint64_t total = tail;
  for (uint32_t length : r.flux.revolutionLengths) total += length;
  for (uint64_t i = 0; i < total; ++i)
    r.flux.intervals.push_back(static_cast<uint8_t>(1 + (i * 37 + seed) % 255));
  return r;
}

std::vector<uint8_t> fileOf(const std::vector<VrxRecord>& records) {
  std::vector<uint8_t> bytes;
  for (const VrxRecord& r : records) {
    const std::vector<uint8_t> one = encodeVrxRecord(r);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  return bytes;
}

void expectSame(const VrxRecord& a, const VrxRecord& b) {
  EXPECT_EQ(a.sampleRate, b.sampleRate);
  EXPECT_EQ(a.track, b.track);
  EXPECT_EQ(a.side, b.side);
  EXPECT_EQ(a.flux.intervals, b.flux.intervals);
  EXPECT_EQ(a.flux.revolutionLengths, b.flux.revolutionLengths);
  EXPECT_EQ(a.flux.tailLength, b.flux.tailLength);
}

// A later record of a side replaces an earlier one; sides come in track
// order; each record keeps its own clock. Revolution 2 of side 1 starts
// with an interval of one tick, right after the index that ends
// revolution 1, and one revolution is empty.
TEST(VrxSource, GivesEachSidesRecordAsBrantorLoadsIt) {
  VrxRecord early = recordOf(25'000'000, 0, 0, {300, 310}, 20, 1);
  VrxRecord other = recordOf(24'000'000, 0, 1, {200, 0, 210}, 0, 2);
  other.flux.intervals[200] = 1;
  VrxRecord late = recordOf(25'000'000, 0, 0, {320, 330, 340}, 7, 3);
  VrxRecord next = recordOf(50'000'000, 1, 0, {100}, 5, 4);
  TempDir dir;
  const std::string path = dir.writeFile("disk.vrx", fileOf({next, early, other, late}));
  ASSERT_EQ(classifyFluxInputs({path}), FluxInputKind::kVrx);
  const std::unique_ptr<FluxSource> source = openFluxSource({path});
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(source->sides().size(), 3u);
  const VrxRecord* expected[] = {&late, &other, &next};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const VrxRecord& want = *expected[i];
    EXPECT_EQ(source->sides()[i].cylinder, want.track);
    EXPECT_EQ(source->sides()[i].head, want.side);
    EXPECT_EQ(source->vrxRate(i), want.sampleRate);
    ASSERT_NE(source->recordView(i), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(source->recordView(i)->intervals.begin(),
                                   source->recordView(i)->intervals.end()),
              want.flux.intervals);
    VrxSide side;
    ASSERT_TRUE(source->readSideAsVrx(i, want.sampleRate, side));
    ASSERT_TRUE(side.converted);
    expectSame(side.record, want);
    // Put back on its own clock from the time line, the record is the same.
    FluxTimeline line;
    ASSERT_TRUE(source->readSide(i, line));
    EXPECT_EQ(line.tickHz, static_cast<long double>(want.sampleRate));
    VrxRecord again;
    VrxFit fit;
    std::string why;
    ASSERT_TRUE(vrxFromTimeline(line, want.sampleRate, again, fit, why)) << why;
    again.track = want.track;
    again.side = want.side;
    expectSame(again, want);
    EXPECT_EQ(fit.pushedTransitions, 0u);
  }
}

TEST(VrxSource, RefusesWhatBrantorWouldNotLoad) {
  TempDir dir;
  const std::string sideTwo = dir.writeFile(
      "two.vrx", fileOf({recordOf(25'000'000, 0, 0, {10}, 0, 1), recordOf(25'000'000, 0, 2, {10}, 0, 1)}));
  std::vector<uint8_t> cut = fileOf({recordOf(25'000'000, 0, 0, {100}, 0, 1)});
  cut.resize(cut.size() - 10);
  const std::string cutShort = dir.writeFile("cut.vrx", cut);
  const std::string text = dir.writeFile("notes.txt", std::string("not a capture at all\n"));
  struct Case {
    const char* what;
    std::string path;
    const char* message;
  };
  const Case cases[] = {
      {"a record of side 2", sideTwo, "has side 2; the converter refuses such a file"},
      {"a record cut short", cutShort, " is not a capture brantor reads"},
      {"text", text, " is not a capture brantor reads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StreamCapture err(std::cerr);
    EXPECT_EQ(openFluxSource({c.path}), nullptr);
    EXPECT_NE(err.text().find(c.message), std::string::npos) << err.text();
  }
}

}  // namespace
}  // namespace brantor_tools
