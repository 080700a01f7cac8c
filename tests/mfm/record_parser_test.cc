/*
 * Feeds hand-built bytes, each with a flag saying whether it came at a sync, straight into
 * MfmDecoder::parseByte, and checks the records it yields and the state it is left in. Small
 * helpers build the sequences by joining syncs, marks, contents and CRCs, and the fixture runs
 * them through one decoder. Parser state and the bytes-left count carry over from one feed to the
 * next within a test, so loops over several cases set the state back to SeekSync first. Some CRCs
 * are literal known answers, others are worked out with crcStep.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mfm/crc16.h"
#include "mfm/mfm_decoder.h"
#include "mfm/sector_record.h"

namespace {

// A byte as decode hands it over.
struct Fed {
  uint8_t byte;
  // Decides how the same byte value is read: a flagged 0xA1 counts as a sync, an unflagged one
  // breaks the run of syncs, and a flagged 0xFE is no mark.
  bool atSync;
};

using Feed = std::vector<Fed>;

Feed syncs(int count = 3) { return Feed(count, Fed{0xA1, true}); }
Feed plain(const std::vector<uint8_t>& bytes) {
  Feed feed;
  for (uint8_t b : bytes) feed.push_back({b, false});
  return feed;
}
// The left side is taken by value, so joining extends a copy and shared pieces such as kIdSector1
// stay unchanged.
Feed operator+(Feed a, const Feed& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Two records from the same sector, with the CRCs they carry on disk.
const Feed kIdSector1 = syncs() + plain({0xFE, 0x01, 0x00, 0x01, 0x00, 0x9C, 0x99});
// The CRC is passed in rather than computed, so a test can hold the parser to a known value
// without relying on crcStep. The 128 data bytes fit an ID of size code 0.
Feed dataRecord(uint8_t mark, uint8_t crcHigh, uint8_t crcLow) {
  return syncs() + plain({mark}) + plain(std::vector<uint8_t>(128, 0xE5)) +
         plain({crcHigh, crcLow});
}

class RecordParserTest : public ::testing::Test {
 protected:
  // Feeds every byte, each with its own cell index and byte offset, and
  // keeps a copy of each record yielded.
  std::vector<SectorRecord> feed(const Feed& bytes) {
    std::vector<SectorRecord> records;
    for (size_t i = 0; i < bytes.size(); ++i) {
      // Positions restart at 0 with every call to feed, while the parser goes on from where the
      // last call left it. A null result means that this byte completed no record.
      const SectorRecord* record =
          decoder.parseByte(bytes[i].byte, bytes[i].atSync, recordBytesLeft,
                            static_cast<int32_t>(i * 16), static_cast<uint32_t>(i + 1));
      if (record != nullptr) records.push_back(*record);
    }
    return records;
  }

  MfmDecoder decoder;
  // Set by the parser when it accepts a mark. Nothing in this fixture counts it down, so after a
  // record it still shows the length set at that record's mark.
  int32_t recordBytesLeft = 0;
};

TEST_F(RecordParserTest, IdRecordKnownAnswer) {
  const auto records = feed(syncs() + plain({0xFE, 0x01, 0x00, 0x03, 0x02, 0xDA, 0xB9}));
  ASSERT_EQ(records.size(), 1u);
  const SectorRecord& id = records[0];
  EXPECT_EQ(id.mark, 0xFE);
  EXPECT_EQ(id.track, 1);
  EXPECT_EQ(id.side, 0);
  EXPECT_EQ(id.sector, 3);
  EXPECT_EQ(id.sizeCode, 2);
  EXPECT_TRUE(id.data.empty());
  EXPECT_EQ(id.crcRead, 0xDAB9);
  EXPECT_EQ(id.crcComputed, 0xDAB9);
  EXPECT_TRUE(id.crcOk);
  // The mark was byte 3: its position, and the offset of the byte after it.
  EXPECT_EQ(id.cellIndex, 48);
  EXPECT_EQ(id.byteOffset, 4u);
  EXPECT_EQ(decoder.parserState, SeekDataSync);
  // Four ID bytes and two CRC bytes follow the mark.
  EXPECT_EQ(recordBytesLeft, 6);
}

TEST_F(RecordParserTest, DataRecordKnownAnswers) {
  struct Case {
    uint8_t mark;
    uint16_t crc;
  };
  for (const Case c : {Case{0xFB, 0x62A7}, Case{0xF8, 0x39AA}}) {
    SCOPED_TRACE(unsigned{c.mark});
    decoder.parserState = SeekSync;
    const auto records =
        feed(kIdSector1 + dataRecord(c.mark, static_cast<uint8_t>(c.crc >> 8),
                                     static_cast<uint8_t>(c.crc)));
    ASSERT_EQ(records.size(), 2u);
    const SectorRecord& data = records[1];
    EXPECT_EQ(data.mark, c.mark);
    EXPECT_EQ(data.data, std::vector<uint8_t>(128, 0xE5));
    EXPECT_EQ(data.crcRead, c.crc);
    EXPECT_EQ(data.crcComputed, c.crc);
    EXPECT_TRUE(data.crcOk);
    // The sector's ID comes from the ID record before it.
    EXPECT_EQ(data.track, 1);
    EXPECT_EQ(data.side, 0);
    EXPECT_EQ(data.sector, 1);
    EXPECT_EQ(data.sizeCode, 0);
    // The ID record takes bytes 0 to 9 and the data syncs 10 to 12, so the mark is byte 13 and the
    // offset after it is 14.
    EXPECT_EQ(data.byteOffset, 14u);
    // 128 data bytes and two CRC bytes.
    EXPECT_EQ(recordBytesLeft, 130);
    EXPECT_EQ(decoder.parserState, SeekSync);
    // The record yielded earlier is a copy of its own.
    EXPECT_TRUE(records[0].data.empty());
  }
}

TEST_F(RecordParserTest, DataLengthFollowsSizeCode) {
  for (uint8_t sizeCode = 0; sizeCode < 4; ++sizeCode) {
    SCOPED_TRACE(unsigned{sizeCode});
    decoder.parserState = SeekSync;
    const std::vector<uint8_t> data(sectorSize(sizeCode), static_cast<uint8_t>(sizeCode));
    const std::vector<uint8_t> idBytes = {5, 1, 9, sizeCode};
    // Both CRCs start from 0xCDB4 and take in the mark and the contents, but not the syncs fed
    // before them. They are sent high byte first.
    uint16_t idCrc = 0xCDB4;
    for (uint8_t b : std::vector<uint8_t>{0xFE, 5, 1, 9, sizeCode}) idCrc = crcStep(idCrc, b);
    uint16_t dataCrc = crcStep(0xCDB4, 0xFB);
    for (uint8_t b : data) dataCrc = crcStep(dataCrc, b);

    Feed bytes = syncs() + plain({0xFE}) + plain(idBytes) +
                 plain({static_cast<uint8_t>(idCrc >> 8), static_cast<uint8_t>(idCrc)}) +
                 syncs() + plain({0xFB});
    // Stops right after the data mark, so that the length set there can be checked before any data
    // arrives. The ID record yielded here is dropped, which leaves only the data record for the
    // second feed.
    feed(bytes);
    EXPECT_EQ(recordBytesLeft, static_cast<int32_t>(sectorSize(sizeCode) + 2));
    const auto records = feed(plain(data) + plain({static_cast<uint8_t>(dataCrc >> 8),
                                                   static_cast<uint8_t>(dataCrc)}));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].data, data);
    EXPECT_TRUE(records[0].crcOk);
  }
}

struct SequenceCase {
  std::string name;
  Feed bytes;
  std::vector<uint8_t> marks;  // of the records yielded, in order
  // Runs parallel to marks, one entry for each record.
  std::vector<bool> crcOk;
  uint32_t finalState;
};

TEST_F(RecordParserTest, RecordsFoundInByteSequences) {
  // This ID has size code 2, so the case that expects a 128-byte data record starts from
  // kIdSector1 instead, whose size code is 0.
  const Feed goodId = plain({0xFE, 0x01, 0x00, 0x03, 0x02, 0xDA, 0xB9});
  // Only the last CRC byte differs from goodId, 0xB8 for 0xB9.
  const Feed badId = plain({0xFE, 0x01, 0x00, 0x03, 0x02, 0xDA, 0xB8});
  const Feed data62A7 = dataRecord(0xFB, 0x62, 0xA7);
  const SequenceCase cases[] = {
      {"one sync is enough", syncs(1) + goodId, {0xFE}, {true}, SeekDataSync},
      {"A1 without the flag breaks the syncs",
       syncs(1) + plain({0xA1}) + goodId, {}, {}, SeekSync},
      {"FE with the flag is no mark", syncs() + Feed{{0xFE, true}}, {}, {}, SeekSync},
      {"data mark without an ID before it", data62A7, {}, {}, SeekSync},
      {"bad ID: yielded, its data record is not",
       syncs() + badId + data62A7, {0xFE}, {false}, SeekSync},
      {"two IDs in a row", syncs() + goodId + syncs() + goodId, {0xFE, 0xFE}, {true, true},
       SeekDataSync},
      {"bytes between ID and data are ignored",
       kIdSector1 + plain({0x4E, 0x4E, 0x00}) + Feed{{0x14, true}, {0x52, true}} + data62A7,
       {0xFE, 0xFB}, {true, true}, SeekSync},
      {"false syncs before the A1s are ignored",
       Feed{{0x14, true}, {0x52, true}} + syncs(2) + goodId, {0xFE}, {true}, SeekDataSync},
      {"index mark yields nothing",
       Feed{{0xC2, true}, {0xC2, true}, {0xC2, true}} + plain({0xFC}), {}, {}, SeekSync},
      {"data mark with the flag after a good ID",
       kIdSector1 + syncs() + Feed{{0xFB, true}}, {0xFE}, {true}, SeekSync},
      {"stray byte after data syncs", kIdSector1 + syncs() + plain({0x4E}), {0xFE}, {true},
       SeekSync},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed because some cases end in SeekDataSync, where the next case's data record could be
    // taken as belonging to the previous ID.
    decoder.parserState = SeekSync;
    const auto records = feed(c.bytes);
    std::vector<uint8_t> marks;
    std::vector<bool> crcOk;
    for (const SectorRecord& r : records) {
      marks.push_back(r.mark);
      crcOk.push_back(r.crcOk);
    }
    EXPECT_EQ(marks, c.marks);
    EXPECT_EQ(crcOk, c.crcOk);
    EXPECT_EQ(decoder.parserState, c.finalState);
  }
}

// An ID can have a good CRC and still lead to no data record: size code 4 is yielded as it stands,
// but the data mark after it is passed over and the parser ends up seeking a sync.
TEST_F(RecordParserTest, GoodIdWithSizeCode4SkipsItsData) {
  uint16_t crc = 0xCDB4;
  for (uint8_t b : {0xFE, 0x01, 0x00, 0x01, 0x04}) crc = crcStep(crc, b);
  const auto records =
      feed(syncs() + plain({0xFE, 0x01, 0x00, 0x01, 0x04}) +
           plain({static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)}) +
           dataRecord(0xFB, 0x62, 0xA7));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].crcOk);
  EXPECT_EQ(records[0].sizeCode, 4);
  EXPECT_EQ(decoder.parserState, SeekSync);
}

}  // namespace
