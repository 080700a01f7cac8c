// The framer takes whole frames at once where no sync can end; these tests
// hold it to a plain cell-by-cell framing of the same cells, on random
// tracks full of syncs, records, damage and stray cells.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "input/flux_track.h"
#include "mfm/crc16.h"
#include "mfm/mfm_decoder.h"
#include "mfm/mfm_test_util.h"
#include "support/framing_model.h"

namespace {

using mfm_test::Cells;
using mfm_test::MfmWriter;

// A track a disk could hold, or a damaged one: gaps, C2 and A1 syncs, ID and
// data records of every size code (some with bad CRCs or cut short), stray
// cells that shift the framing, and runs of random cells.
Cells randomTrack(std::mt19937& random) {
  MfmWriter writer;
  writer.cells({1});
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  auto bytes = [&](size_t n) {
    std::vector<uint8_t> out(n);
    for (auto& b : out) b = static_cast<uint8_t>(random());
    return out;
  };
  const int pieces = 5 + static_cast<int>(pick(60));
  for (int i = 0; i < pieces; ++i) {
    switch (pick(10)) {
      case 0: writer.repeat(0x4E, 1 + pick(60)); break;
      case 1: writer.repeat(0x00, 1 + pick(14)).syncC2(1 + static_cast<int>(pick(3))).byte(0xFC); break;
      case 2: {
        const uint8_t sizeCode = static_cast<uint8_t>(pick(5));
        mfm_test::writeRecord(writer, kIdMark,
                              {static_cast<uint8_t>(pick(80)), static_cast<uint8_t>(pick(2)),
                               static_cast<uint8_t>(pick(20)), sizeCode},
                              pick(6) == 0 ? 1 : 0);
        if (sizeCode < 4) {
          const uint8_t mark = pick(4) == 0 ? kDeletedDataMark : kDataMark;
          mfm_test::writeRecord(writer, mark, bytes(sectorSize(sizeCode)), pick(6) == 0 ? 0x100 : 0);
        }
        break;
      }
      case 3: writer.syncA1(1 + static_cast<int>(pick(4))).bytes(bytes(pick(8))); break;
      case 4: {
        Cells stray(1 + pick(15));
        for (auto& cell : stray) cell = static_cast<uint8_t>(pick(2));
        writer.cells(stray);
        break;
      }
      case 5: {
        Cells noise(16 + pick(400));
        for (auto& cell : noise) cell = static_cast<uint8_t>(pick(3) == 0);
        writer.cells(noise);
        break;
      }
      case 6: writer.pattern(pick(2) ? mfm_test::kA1Pattern : mfm_test::kC2Pattern).cells({0, 1}); break;
      case 7: writer.bytes(bytes(1 + pick(30))); break;
      case 8: {
        // Runs as long as a step of intervals may hold, then a sync: framing
        // from intervals then meets the sync among several whole frames.
        Cells runs;
        for (uint32_t n = 4 + pick(12); n > 0; --n) {
          runs.push_back(1);
          runs.insert(runs.end(), 6 + pick(5), 0);
        }
        writer.cells(runs).pattern(pick(2) ? mfm_test::kA1Pattern : mfm_test::kC2Pattern);
        break;
      }
      default: writer.repeat(0x00, 1 + pick(20)).syncA1(3).byte(static_cast<uint8_t>(pick(256))); break;
    }
  }
  // Intervals need a 1 at the end of every run: end on one.
  return writer.cells({1}).cells();
}

TEST(FramingModelTest, WholeFramesDecodeAsCellByCellOnRandomTracks) {
  std::mt19937 random(2026);
  size_t records = 0, syncs = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // 4 ticks a cell: runs of up to 63 cells fit one interval byte.
    const FluxTrack track =
        mfm_test::makeTrack({mfm_test::intervalsFor(randomTrack(random), 4)}, {}, 2000000);
    MfmDecoder decoder;
    decoder.convertFlux(&track, 2e-6f, 1);
    const std::unique_ptr<DecodedTrack> got = decoder.decode(1);
    ASSERT_NE(got, nullptr);
    // The model frames the very cells the decoder kept.
    const Cells kept = mfm_test::unpackCells(decoder.cellBytes, decoder.revolutionCells[0]);
    const DecodedTrack want = framing_model::frameCellByCell(kept);
    ASSERT_EQ(got->bytes, want.bytes);
    ASSERT_EQ(got->markOffsets, want.markOffsets);
    mfm_test::expectSameRecords(got->records, want.records);
    records += want.records.size();
    syncs += want.markOffsets.size();
  }
  // The random tracks must exercise what they are meant to.
  EXPECT_GT(records, 1000u);
  EXPECT_GT(syncs, 5000u);
}

// Zeros after the first `most` - 1 of a run become 1s: runs of at most
// `most` cells, each one interval byte.
Cells withRunsOfAtMost(Cells cells, uint32_t most) {
  uint32_t zeros = 0;
  for (uint8_t& cell : cells) {
    zeros = cell ? 0 : zeros + 1;
    if (zeros >= most) cell = 1, zeros = 0;
  }
  return cells;
}

// Intervals too short to make a cell, put in at random: they set the cell
// the next interval begins with, so the cells stay the same, but framing
// takes a different number of intervals a step.
std::vector<uint8_t> withIntervalsOfNoCells(const std::vector<uint8_t>& intervals,
                                            std::mt19937& random) {
  std::vector<uint8_t> out;
  for (uint8_t ticks : intervals) {
    if (random() % 8 == 0) out.push_back(1);
    out.push_back(ticks);
  }
  return out;
}

// The same revolution decoded after other bytes, without record data and
// without steps worked out ahead: the same bytes appended, the same
// offsets, the same records but for their data.
void expectSameDecodedInto(const FluxTrack& track, uint8_t revolution, const DecodedTrack& whole) {
  MfmDecoder decoder;
  decoder.keepRecordData = false;
  decoder.workStepsAhead = false;
  decoder.convertFlux(&track, mfm_test::kWindow, revolution, MfmDecoder::Keeping::kIntervals);
  const std::vector<uint8_t> before = {1, 2, 3, 4, 5};
  std::vector<uint8_t> bytes = before;
  const std::unique_ptr<DecodedTrack> got = decoder.decodeInto(revolution, bytes);
  ASSERT_NE(got, nullptr);
  EXPECT_TRUE(got->bytes.empty());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5), before);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 5, bytes.end()), whole.bytes);
  EXPECT_EQ(got->markOffsets, whole.markOffsets);
  std::vector<SectorRecord> withoutData = whole.records;
  for (SectorRecord& record : withoutData) record.data.clear();
  mfm_test::expectSameRecords(got->records, withoutData);
}

// Framing from intervals takes them two at a time while an interval can be
// as long as 16 cells, four at a time when none is longer than 12: 16 ticks
// a cell (255 ticks are 16 cells) and 22 (255 ticks are 12).
TEST(FramingModelTest, IntervalsFrameAsCellByCellOnRandomTracks) {
  struct Scale {
    uint32_t ticksPerCell;
    uint32_t rate;  // at the test window of 2 us
    uint32_t longestRun;
  };
  for (const Scale scale : {Scale{16, 8000000, 15}, Scale{22, 11000000, 11}}) {
    SCOPED_TRACE(std::to_string(scale.ticksPerCell) + " ticks a cell");
    std::mt19937 random(4711);
    size_t records = 0, syncs = 0, carried = 0;
    for (int round = 0; round < 120; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      // Three revolutions, so that cells are carried into the second and third.
      std::vector<std::vector<uint8_t>> revolutions;
      for (int r = 0; r < 3; ++r) {
        revolutions.push_back(withIntervalsOfNoCells(
            mfm_test::intervalsFor(withRunsOfAtMost(randomTrack(random), scale.longestRun),
                                   scale.ticksPerCell),
            random));
      }
      const FluxTrack track = mfm_test::makeTrack(revolutions, {16, 32}, scale.rate);
      MfmDecoder full;
      full.convertFlux(&track, mfm_test::kWindow);
      const Cells stream = mfm_test::unpackCells(full.cellBytes, full.cellBytes.size() * 8);
      size_t start = 0, cellsBefore = 0;
      for (uint8_t r = 1; r <= 3; ++r) {
        MfmDecoder decoder;
        decoder.convertFlux(&track, mfm_test::kWindow, r, MfmDecoder::Keeping::kIntervals);
        // Nothing packed but the final byte: the cells came from the intervals.
        ASSERT_EQ(decoder.cellBytes.size(), 1u);
        const std::unique_ptr<DecodedTrack> got = decoder.decode(r);
        ASSERT_NE(got, nullptr);
        const uint32_t count = full.revolutionCells[r - 1];
        const Cells kept(stream.begin() + static_cast<std::ptrdiff_t>(start),
                         stream.begin() + static_cast<std::ptrdiff_t>(start + count));
        const DecodedTrack want = framing_model::frameCellByCell(kept);
        ASSERT_EQ(got->bytes, want.bytes);
        ASSERT_EQ(got->markOffsets, want.markOffsets);
        mfm_test::expectSameRecords(got->records, want.records);
        expectSameDecodedInto(track, r, *got);
        records += want.records.size();
        syncs += want.markOffsets.size();
        // Cells of the revolutions before that did not fill a byte open this one.
        carried += cellsBefore % 8 != 0;
        for (uint8_t ticks : revolutions[r - 1]) {
          cellsBefore += (ticks + scale.ticksPerCell / 2) / scale.ticksPerCell;
        }
        start += count;
      }
    }
    EXPECT_GT(records, 1000u);
    EXPECT_GT(syncs, 5000u);
    EXPECT_GT(carried, 150u);
  }
}

}  // namespace
