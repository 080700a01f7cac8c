// Storage limits of the cell stream, and conversion of one revolution only.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "input/flux_track.h"
#include "mfm/crc16.h"
#include "mfm/mfm_decoder.h"
#include "mfm/mfm_test_util.h"

namespace {

using mfm_test::Cells;
using mfm_test::intervalsFor;
using mfm_test::kWindow;
using mfm_test::makeTrack;
using mfm_test::MfmWriter;
using mfm_test::writeRecord;

constexpr uint32_t kCap = MfmDecoder::kMaxStretchCells;
constexpr uint32_t kSaturatedCount = 0xFFFFFFF8u;

// 255 ticks at the test window is 16 cells: a 1 and 15 zeros.
std::vector<uint8_t> longIntervals(size_t count) { return std::vector<uint8_t>(count, 255); }

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The worked example's 224 cells: one good ID record.
std::vector<uint8_t> idRecordIntervals() {
  return intervalsFor(mfm_test::unpackCells(
      {0xAA, 0xAA, 0xAA, 0xAA, 0x44, 0x89, 0x44, 0x89, 0x44, 0x89, 0x55, 0x54, 0xAA, 0xA9,
       0x2A, 0xAA, 0xAA, 0xA5, 0x2A, 0xA4, 0x51, 0x44, 0x45, 0x49, 0x12, 0x54, 0x92, 0x54},
      224));
}

// A window far below the capture's cell time: each interval is millions of
// cells, or more than 2^62 of them.
TEST(BoundedStreamTest, TinyWindowsKeepAtMostTheCap) {
  const float windows[] = {1e-9f, 1e-12f, 1e-30f};
  for (float window : windows) {
    SCOPED_TRACE(window);
    const uint64_t perInterval =
        MfmDecoder::cellCount(MfmDecoder::cellsPerTick(mfm_test::kRate, window), 255);
    ASSERT_GT(perInterval, 16u);
    const uint32_t expectedCount = perInterval < kSaturatedCount / 2000
                                       ? static_cast<uint32_t>(2000 * perInterval)
                                       : kSaturatedCount;
    for (bool asTail : {false, true}) {
      SCOPED_TRACE(asTail ? "tail" : "revolution");
      const FluxTrack track = asTail ? makeTrack({}, longIntervals(2000))
                                     : makeTrack({longIntervals(2000)}, {});
      MfmDecoder decoder;
      decoder.convertFlux(&track, window);
      EXPECT_EQ(asTail ? decoder.tailCells : decoder.revolutionCells.at(0), expectedCount);
      ASSERT_EQ(decoder.cellBytes.size(), kCap / 8 + 1);

      // What is kept is the stream's true beginning: a 1 every perInterval cells.
      const Cells kept = mfm_test::unpackCells(decoder.cellBytes, kCap);
      size_t ones = 0;
      for (size_t i = 0; i < kept.size(); ++i) {
        if (kept[i] != (i % perInterval == 0)) {
          ADD_FAILURE() << "cell " << i;
          break;
        }
        ones += kept[i];
      }
      EXPECT_EQ(ones, (kCap + perInterval - 1) / perInterval);

      const auto decoded = decoder.decode(asTail ? 0 : 1);
      ASSERT_NE(decoded, nullptr);
      EXPECT_GT(decoded->bytes.size(), 65535u);
    }
  }
}

// Whatever was dropped of an enormous revolution, the next one begins with
// the right cells: compare with a small revolution that leaves the same
// cells pending.
TEST(BoundedStreamTest, RevolutionAfterACappedOneIsExact) {
  struct Case {
    std::string name;
    std::vector<uint8_t> enormous;
    std::vector<uint8_t> small;
  };
  const Case cases[] = {
      {"nothing pending", longIntervals(70000), {}},
      {"100 pending", longIntervals(70000) + std::vector<uint8_t>{48}, {48}},
      {"10010 pending", longIntervals(70001) + std::vector<uint8_t>{40, 32}, {40, 32}},
  };
  const std::vector<uint8_t> record = idRecordIntervals();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FluxTrack big = makeTrack({c.enormous, record}, {});
    const FluxTrack reference = makeTrack({c.small, record}, {});
    MfmDecoder decoder;
    decoder.convertFlux(&big, kWindow);
    MfmDecoder expected;
    expected.convertFlux(&reference, kWindow);
    EXPECT_GT(decoder.revolutionCells[0], kCap);
    EXPECT_EQ(decoder.revolutionCells[1], expected.revolutionCells[1]);
    const auto second = decoder.decode(2);
    mfm_test::expectSameTrack(*second, *expected.decode(2));
    EXPECT_GT(decoder.decode(1)->bytes.size(), 65535u);
  }
  // With nothing pending it is just the record's own revolution.
  const auto alone = mfm_test::decodeTrack(makeTrack({record}, {}), 1);
  MfmDecoder decoder;
  const FluxTrack big = makeTrack({longIntervals(70000), record}, {});
  decoder.convertFlux(&big, kWindow);
  mfm_test::expectSameTrack(*decoder.decode(2), *alone);
  ASSERT_EQ(alone->records.size(), 1u);
}

// Revolution 0 runs on into the next revolution only when nothing was lost.
TEST(BoundedStreamTest, WholeStreamStopsAtTheFirstCappedRevolution) {
  const std::vector<uint8_t> record = idRecordIntervals();
  // 65536 x 16 cells is the cap exactly.
  const FluxTrack full = makeTrack({longIntervals(65536), record}, {});
  MfmDecoder decoder;
  decoder.convertFlux(&full, kWindow);
  EXPECT_EQ(decoder.revolutionCells[0], kCap);
  const auto whole = decoder.decode(0);
  ASSERT_EQ(whole->records.size(), 1u);
  EXPECT_EQ(whole->records[0].cellIndex, static_cast<int32_t>(kCap + 80));
  EXPECT_EQ(whole->records[0].byteOffset, 65536u + 7);
  // The syncs sit at byte 65536 + 2 to 65536 + 5.
  EXPECT_EQ(whole->markOffsets, (std::vector<uint16_t>{2, 3, 4, 5}));

  const FluxTrack over = makeTrack({longIntervals(65537), record}, {});
  decoder.convertFlux(&over, kWindow);
  EXPECT_EQ(decoder.revolutionCells[0], kCap + 16);
  const auto cut = decoder.decode(0);
  EXPECT_TRUE(cut->records.empty());
  mfm_test::expectSameTrack(*cut, *decoder.decode(1));
  EXPECT_EQ(cut->bytes.size(), 65536u);
}

// One capture of several revolutions whose boundaries fall inside bytes,
// with a tail.
FluxTrack carriedCellsCapture() {
  MfmWriter writer;
  for (uint8_t sector = 1; sector <= 3; ++sector) {
    writeRecord(writer, 0xFE, {7, 1, sector, 0});
    writeRecord(writer, 0xFB, std::vector<uint8_t>(128, sector));
  }
  writer.repeat(0x4E, 10);
  const std::vector<uint8_t> intervals = intervalsFor(writer.cells());
  // Split near each quarter, where the cells so far are not whole bytes.
  std::vector<std::vector<uint8_t>> revolutions;
  size_t start = 0;
  uint32_t cells = 0;
  for (size_t quarter = 1; quarter < 4; ++quarter) {
    size_t end = start;
    while (end < intervals.size() * quarter / 4 || cells % 8 == 0) {
      cells += intervals[end++] / mfm_test::kTicksPerCell;
    }
    revolutions.emplace_back(intervals.begin() + start, intervals.begin() + end);
    start = end;
  }
  return makeTrack(revolutions, std::vector<uint8_t>(intervals.begin() + start, intervals.end()));
}

TEST(BoundedStreamTest, KeepingOneRevolutionDecodesItAsAFullConversionDoes) {
  const std::vector<uint8_t> record = idRecordIntervals();
  FluxTrack rateZero = makeTrack({record, record}, record);
  rateZero.sampleRate = 0;
  struct Case {
    std::string name;
    FluxTrack track;
  };
  const Case cases[] = {
      {"carried cells", carriedCellsCapture()},
      {"empty revolutions", makeTrack({record, {}, record + std::vector<uint8_t>{48}, {}}, record)},
      {"no revolutions", makeTrack({}, record)},
      {"capped first revolution",
       makeTrack({longIntervals(70000) + std::vector<uint8_t>{48}, record, record}, {})},
      {"rate 0", rateZero},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t count = c.track.revolutionLengths.size();
    MfmDecoder full;
    full.convertFlux(&c.track, kWindow);
    std::vector<uint8_t> revolutions = {255};
    for (size_t r = 1; r <= count + 2; ++r) revolutions.push_back(static_cast<uint8_t>(r));
    for (uint8_t r : revolutions) {
      SCOPED_TRACE("revolution " + std::to_string(r));
      MfmDecoder kept;
      kept.convertFlux(&c.track, kWindow, r);
      const auto expected = full.decode(r);
      const auto actual = kept.decode(r);
      ASSERT_EQ(actual == nullptr, expected == nullptr);
      if (expected != nullptr) mfm_test::expectSameTrack(*actual, *expected);
      // Kept as intervals, and framed from them: the same counts and the
      // same decode, with nothing packed but the final byte.
      MfmDecoder viaIntervals;
      viaIntervals.convertFlux(&c.track, kWindow, r, MfmDecoder::Keeping::kIntervals);
      const auto framed = viaIntervals.decode(r);
      ASSERT_EQ(framed == nullptr, expected == nullptr);
      if (expected != nullptr) mfm_test::expectSameTrack(*framed, *expected);
      EXPECT_EQ(viaIntervals.revolutionCells, kept.revolutionCells);
      EXPECT_EQ(viaIntervals.cellBytes, std::vector<uint8_t>{kept.cellBytes.back()});
      if (r > count) {
        EXPECT_TRUE(kept.revolutionCells.empty());
        EXPECT_EQ(kept.cellBytes, std::vector<uint8_t>{0x00});
        continue;
      }
      EXPECT_EQ(kept.revolutionCells,
                std::vector<uint32_t>(full.revolutionCells.begin(),
                                      full.revolutionCells.begin() + r));
      EXPECT_EQ(kept.tailCells, 0u);
      // Only revolution r was stored: nothing else can be decoded.
      EXPECT_LE(kept.cellBytes.size(), kCap / 8 + 1);
      EXPECT_EQ(kept.decode(0), nullptr);
      for (size_t other = 1; other <= count; ++other) {
        if (other != r) {
          EXPECT_EQ(kept.decode(static_cast<uint8_t>(other)), nullptr);
        }
      }
    }
  }
}

// The capture above really carries cells across its revolution boundaries.
TEST(BoundedStreamTest, CarriedCellsCaptureSplitsInsideBytes) {
  const FluxTrack track = carriedCellsCapture();
  ASSERT_EQ(track.revolutionLengths.size(), 3u);
  size_t next = 0;
  uint32_t cells = 0;
  for (uint32_t length : track.revolutionLengths) {
    for (uint32_t i = 0; i < length; ++i) cells += track.intervals[next++] / 16;
    EXPECT_NE(cells % 8, 0u);
  }
  // Its revolutions hold records: the equivalence is not about empty tracks.
  const auto second = mfm_test::decodeTrack(track, 2);
  EXPECT_FALSE(second->records.empty());
}

}  // namespace
