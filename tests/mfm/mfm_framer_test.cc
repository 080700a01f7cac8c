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
using mfm_test::decodeTrack;
using mfm_test::intervalsFor;
using mfm_test::makeTrack;
using mfm_test::MfmWriter;
using mfm_test::trackOfCells;
using mfm_test::writeRecord;

// 00 00, three A1 syncs, FE 01 00 03 02, CRC DA B9, 4E 4E: 224 cells.
const std::vector<uint8_t> kWorkedCells = {
    0xAA, 0xAA, 0xAA, 0xAA, 0x44, 0x89, 0x44, 0x89, 0x44, 0x89, 0x55, 0x54, 0xAA, 0xA9,
    0x2A, 0xAA, 0xAA, 0xA5, 0x2A, 0xA4, 0x51, 0x44, 0x45, 0x49, 0x12, 0x54, 0x92, 0x54};
const std::vector<uint8_t> kWorkedId = {0xFE, 0x01, 0x00, 0x03, 0x02, 0xDA, 0xB9};

TEST(DecodeTest, WorkedExample) {
  const auto track = decodeTrack(trackOfCells(mfm_test::unpackCells(kWorkedCells, 224)), 1);
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->bytes, (std::vector<uint8_t>{0x00, 0x00, 0x14, 0x52, 0xA1, 0xA1, 0xFE, 0x01,
                                                0x00, 0x03, 0x02, 0xDA, 0xB9, 0x4E, 0x4E}));
  EXPECT_EQ(track->markOffsets, (std::vector<uint16_t>{2, 3, 4, 5}));
  ASSERT_EQ(track->records.size(), 1u);
  const SectorRecord& id = track->records[0];
  EXPECT_EQ(id.mark, 0xFE);
  EXPECT_EQ(id.track, 0x01);
  EXPECT_EQ(id.side, 0x00);
  EXPECT_EQ(id.sector, 0x03);
  EXPECT_EQ(id.sizeCode, 0x02);
  EXPECT_EQ(id.cellIndex, 80);
  EXPECT_EQ(id.byteOffset, 7u);
  EXPECT_EQ(id.crcRead, 0xDAB9);
  EXPECT_EQ(id.crcComputed, 0xDAB9);
  EXPECT_TRUE(id.crcOk);
}

// The fixtures below rely on the encoder: it must give the example's cells.
TEST(DecodeTest, TestEncoderWritesTheWorkedExample) {
  MfmWriter writer;
  writer.bytes({0x00, 0x00}).syncA1(3).bytes(kWorkedId).bytes({0x4E, 0x4E});
  EXPECT_EQ(mfm_test::packCells(writer.cells()), kWorkedCells);
}

struct FramingCase {
  std::string name;
  Cells cells;
  std::vector<uint8_t> bytes;
  std::vector<uint16_t> markOffsets;
};

TEST(DecodeTest, FramesBytesAndLocksToSyncs) {
  const FramingCase cases[] = {
      {"4E gap: every A1 in phase",
       MfmWriter().repeat(0x4E, 4).syncA1(3).bytes(kWorkedId).cells(),
       {0x4E, 0x4E, 0x4E, 0x4E, 0xA1, 0xA1, 0xA1, 0xFE, 0x01, 0x00, 0x03, 0x02, 0xDA, 0xB9},
       {4, 5, 6}},
      {"index syncs after 00s", MfmWriter().repeat(0x00, 2).syncC2(3).bytes({0xFC, 0x4E}).cells(),
       {0x00, 0x00, 0xC2, 0xC2, 0xC2, 0xFC, 0x4E}, {2, 3, 4}},
      // Five cells push the gap out of phase; the first A1 pattern is then
      // read through its clock cells, and the framing locks to it.
      {"out of phase until the first sync",
       MfmWriter()
           .cells({1, 0, 0, 1, 0})
           .repeat(0x4E, 4)
           .syncA1(3)
           .bytes(kWorkedId)
           .bytes({0x4E, 0x4E})
           .cells(),
       {0x64, 0x24, 0x24, 0x24, 0x02, 0x0A, 0xA1, 0xA1, 0xFE, 0x01, 0x00, 0x03, 0x02, 0xDA,
        0xB9, 0x4E},
       {5, 6, 7}},
      {"cells after the last whole byte yield nothing",
       MfmWriter().repeat(0x4E, 2).cells({1, 0, 0, 1, 0, 0, 1, 0, 0, 1}).cells(), {0x4E, 0x4E},
       {}},
  };
  for (const FramingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto track = decodeTrack(trackOfCells(c.cells), 1);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->bytes, c.bytes);
    EXPECT_EQ(track->markOffsets, c.markOffsets);
  }
}

TEST(DecodeTest, RecordPositionFollowsTheLockedFraming) {
  MfmWriter inPhaseCells;
  inPhaseCells.repeat(0x4E, 4).syncA1(3).bytes(kWorkedId).bytes({0x4E, 0x4E});
  MfmWriter shiftedCells;
  shiftedCells.cells({1, 0, 0, 1, 0}).cells(inPhaseCells.cells());
  const auto inPhase = decodeTrack(trackOfCells(inPhaseCells.cells()), 1);
  const auto shifted = decodeTrack(trackOfCells(shiftedCells.cells()), 1);
  ASSERT_EQ(inPhase->records.size(), 1u);
  ASSERT_EQ(shifted->records.size(), 1u);
  EXPECT_EQ(inPhase->records[0].cellIndex, 112);
  EXPECT_EQ(shifted->records[0].cellIndex, 117);
  EXPECT_TRUE(shifted->records[0].crcOk);
}

// A record's own cells are framed by 16 whatever they hold: an A1 pattern
// among the data bytes is a data byte, and no mark.
TEST(DecodeTest, SyncPatternInsideRecordDataIsData) {
  std::vector<uint8_t> data(128, 0xE5);
  data[10] = 0xA1;
  auto withRawSync = [&](bool idFirst) {
    MfmWriter writer;
    if (idFirst) writeRecord(writer, 0xFE, {1, 0, 1, 0});
    const uint16_t crc = mfm_test::recordCrc(0xFB, data);
    writer.repeat(0x4E, 8).repeat(0x00, 12).syncA1(3).byte(0xFB);
    for (size_t i = 0; i < data.size(); ++i) {
      if (i == 10) {
        writer.syncA1();
      } else {
        writer.byte(data[i]);
      }
    }
    writer.byte(static_cast<uint8_t>(crc >> 8)).byte(static_cast<uint8_t>(crc));
    // Detection is back on after the record: a further ID is found.
    writeRecord(writer, 0xFE, {1, 0, 2, 0});
    return decodeTrack(trackOfCells(writer.cells()), 1);
  };

  const auto track = withRawSync(true);
  // Each record: 4E x8, 00 x12, then 14 52 A1 A1 as syncs and the mark.
  EXPECT_EQ(track->markOffsets,
            (std::vector<uint16_t>{20, 21, 22, 23, 51, 52, 53, 54, 206, 207, 208, 209}));
  ASSERT_EQ(track->records.size(), 3u);
  EXPECT_EQ(track->records[1].mark, 0xFB);
  EXPECT_EQ(track->records[1].data, data);
  EXPECT_TRUE(track->records[1].crcOk);
  EXPECT_EQ(track->records[2].sector, 2);

  // Without the ID no record is read, and the same cells are a sync.
  const auto unread = withRawSync(false);
  EXPECT_EQ(unread->markOffsets.size(), 9u);
}

struct RecordsCase {
  std::string name;
  Cells cells;
  std::vector<uint8_t> marks;
  std::vector<bool> crcOk;
  std::vector<uint16_t> crcRead;
};

TEST(DecodeTest, FindsRecordsOnTrack) {
  const std::vector<uint8_t> e5(128, 0xE5);
  MfmWriter afterBadId;
  writeRecord(afterBadId, 0xFE, {1, 0, 1, 0}, 0x0100);
  writeRecord(afterBadId, 0xFB, e5);
  writeRecord(afterBadId, 0xFE, {1, 0, 2, 0});
  writeRecord(afterBadId, 0xFB, e5);
  MfmWriter sizeCode4;
  writeRecord(sizeCode4, 0xFE, {1, 0, 1, 4});
  writeRecord(sizeCode4, 0xFB, e5);
  MfmWriter twoIds;
  writeRecord(twoIds, 0xFE, {1, 0, 1, 0});
  writeRecord(twoIds, 0xFE, {1, 0, 2, 0});
  writeRecord(twoIds, 0xFB, e5);
  MfmWriter deleted;
  writeRecord(deleted, 0xFE, {1, 0, 1, 0});
  writeRecord(deleted, 0xF8, e5);
  MfmWriter badData;
  writeRecord(badData, 0xFE, {1, 0, 1, 0});
  writeRecord(badData, 0xFB, e5, 0x0001);

  const RecordsCase cases[] = {
      {"records after a bad ID", afterBadId.cells(), {0xFE, 0xFE, 0xFB}, {false, true, true},
       {0x9C99 ^ 0x0100, 0xC9CA, 0x62A7}},
      {"size code 4 has no data record", sizeCode4.cells(), {0xFE}, {true}, {0xDC1D}},
      {"two IDs in a row", twoIds.cells(), {0xFE, 0xFE, 0xFB}, {true, true, true},
       {0x9C99, 0xC9CA, 0x62A7}},
      {"deleted data", deleted.cells(), {0xFE, 0xF8}, {true, true}, {0x9C99, 0x39AA}},
      {"bad data CRC", badData.cells(), {0xFE, 0xFB}, {true, false}, {0x9C99, 0x62A6}},
  };
  for (const RecordsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto track = decodeTrack(trackOfCells(c.cells), 1);
    ASSERT_NE(track, nullptr);
    std::vector<uint8_t> marks;
    std::vector<bool> crcOk;
    std::vector<uint16_t> crcRead;
    for (const SectorRecord& r : track->records) {
      marks.push_back(r.mark);
      crcOk.push_back(r.crcOk);
      crcRead.push_back(r.crcRead);
    }
    EXPECT_EQ(marks, c.marks);
    EXPECT_EQ(crcOk, c.crcOk);
    EXPECT_EQ(crcRead, c.crcRead);
  }
}

TEST(DecodeTest, ChoosesTheRevolution) {
  MfmWriter first;
  writeRecord(first, 0xFE, {1, 0, 1, 0});
  MfmWriter second;
  writeRecord(second, 0xFE, {1, 0, 2, 0});
  writeRecord(second, 0xFB, std::vector<uint8_t>(128, 0xE5));
  MfmWriter tail;
  writeRecord(tail, 0xFE, {1, 0, 3, 0});
  tail.cells({1, 0, 0});  // a partial byte, never decoded
  const FluxTrack capture = makeTrack(
      {intervalsFor(first.cells()), intervalsFor(second.cells())}, intervalsFor(tail.cells()));
  MfmWriter whole;
  whole.cells(first.cells()).cells(second.cells()).cells(tail.cells());

  MfmDecoder decoder;
  decoder.convertFlux(&capture, mfm_test::kWindow);
  mfm_test::expectSameTrack(*decoder.decode(1), *decodeTrack(trackOfCells(first.cells()), 1));
  mfm_test::expectSameTrack(*decoder.decode(2), *decodeTrack(trackOfCells(second.cells()), 1));
  const auto all = decoder.decode(0);
  mfm_test::expectSameTrack(*all, *decodeTrack(trackOfCells(whole.cells()), 1));
  EXPECT_EQ(all->records.size(), 4u);
  EXPECT_EQ(decoder.decode(3), nullptr);
  EXPECT_EQ(decoder.decode(255), nullptr);
}

TEST(DecodeTest, EmptyRevolutionsGiveEmptyTracks) {
  // An empty revolution, and one of 3 + 4 cells: both count 0.
  const FluxTrack capture = makeTrack({{}, {48, 64}}, {});
  MfmDecoder decoder;
  decoder.convertFlux(&capture, mfm_test::kWindow);
  for (uint8_t revolution : {1, 2}) {
    const auto track = decoder.decode(revolution);
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(track->bytes.empty());
    EXPECT_TRUE(track->markOffsets.empty());
    EXPECT_TRUE(track->records.empty());
  }

  MfmDecoder unconverted;
  EXPECT_EQ(unconverted.decode(1), nullptr);
  ASSERT_NE(unconverted.decode(0), nullptr);
  EXPECT_TRUE(unconverted.decode(0)->bytes.empty());
  // Counts set by hand, with no stream behind them, still find nothing.
  unconverted.revolutionCells = {8};
  EXPECT_EQ(unconverted.decode(1), nullptr);
}

// A revolution that ends inside a record leaves the parser mid-record; the
// next decode starts afresh.
TEST(DecodeTest, EachDecodeStartsTheParserAfresh) {
  MfmWriter cut;
  cut.repeat(0x4E, 4).syncA1(3).bytes({0xFE, 0x01});
  MfmWriter record;
  writeRecord(record, 0xFE, {2, 0, 5, 1});
  const FluxTrack capture =
      makeTrack({intervalsFor(cut.cells()), intervalsFor(record.cells())}, {});
  MfmDecoder decoder;
  decoder.convertFlux(&capture, mfm_test::kWindow);
  ASSERT_EQ(decoder.decode(1)->records.size(), 0u);
  const auto second = decoder.decode(2);
  mfm_test::expectSameTrack(*second, *decodeTrack(trackOfCells(record.cells()), 1));
  ASSERT_EQ(second->records.size(), 1u);
  EXPECT_EQ(second->records[0].sector, 5);
  mfm_test::expectSameTrack(*decoder.decode(2), *second);
}

// Offsets are kept to 16 bits: beyond 65535 they wrap.
TEST(DecodeTest, MarkOffsetsWrapAt65536) {
  // Blocks of 12 x 4E, three A1s and a data mark with no ID before it (so
  // no record switches detection off), all in phase: the byte index of each
  // A1 is its place in the written bytes.
  constexpr uint32_t kBlocks = 5000;
  constexpr uint32_t kBlockBytes = 16;
  constexpr uint32_t kFirstSync = 12;
  MfmWriter half;
  for (uint32_t block = 0; block < kBlocks / 2; ++block) {
    half.repeat(0x4E, kFirstSync).syncA1(3).byte(0xFB);
  }
  const std::vector<uint8_t> intervals = intervalsFor(half.cells());
  const FluxTrack capture = makeTrack({intervals, intervals}, {});

  const auto track = decodeTrack(capture, 0);
  ASSERT_EQ(track->bytes.size(), kBlocks * kBlockBytes);
  std::vector<uint16_t> expected;
  for (uint32_t block = 0; block < kBlocks; ++block) {
    for (uint32_t sync = kFirstSync; sync < kFirstSync + 3; ++sync) {
      expected.push_back(static_cast<uint16_t>((block * kBlockBytes + sync) % 65536));
    }
  }
  EXPECT_EQ(track->markOffsets, expected);
}

}  // namespace
