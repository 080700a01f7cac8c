/*
 * Tests how records are found in the bytes and sync flags of a track, and how sync runs are
 * rewritten so that a strict reader finds them too. The tracks are put together from small records
 * whose positions can be counted by hand. The lenient rule accepts a mark after one flagged A1,
 * the strict rule wants three, and the repair tests read their result back with the strict one.
 * The last two tests take whole images through encoding, parsing and the strict copy.
 */
#include <vector>

#include <gtest/gtest.h>

#include "udi/crc16.h"
#include "udi/strict_copy.h"
#include "udi/udi_records.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

// Appends a record: 00 00, the sync run given, the mark, the body and its CRC.
void addRecord(UdiTrack& t, const std::vector<uint8_t>& run, const std::vector<uint8_t>& runSync,
               uint8_t mark, const std::vector<uint8_t>& body) {
  // The two zero bytes put the run at offset 2 of the record, which the index checks further down
  // rely on.
  for (int i = 0; i < 2; ++i) {
    t.bytes.push_back(0x00);
    t.sync.push_back(0);
  }
  t.bytes.insert(t.bytes.end(), run.begin(), run.end());
  t.sync.insert(t.sync.end(), runSync.begin(), runSync.end());
  t.bytes.push_back(mark);
  t.sync.push_back(0);
  t.bytes.insert(t.bytes.end(), body.begin(), body.end());
  t.sync.insert(t.sync.end(), body.size(), 0);
  // The sync run is not part of what recordCrc is given, so a repair that rewrites the run leaves
  // the CRC valid. It is stored high byte first.
  const uint16_t crc = recordCrc(mark, body.data(), body.size());
  t.bytes.push_back(static_cast<uint8_t>(crc >> 8));
  t.bytes.push_back(static_cast<uint8_t>(crc & 0xFF));
  t.sync.insert(t.sync.end(), 2, 0);
  // The closing 4E makes the low CRC byte the second to last of the track, and that is where a
  // test spoils it.
  t.bytes.push_back(0x4E);
  t.sync.push_back(0);
}

const std::vector<uint8_t> kConverted = {0x14, 0x52, 0xA1, 0xA1};
const std::vector<uint8_t> kConvertedSync = {1, 1, 1, 1};

// One sector as brantor stores it: each sync run as 14 52 A1 A1.
UdiTrack convertedSector() {
  UdiTrack t;
  // The body is track 5, side 1, sector 3 and size code 0, for 128 bytes. This record takes 2 + 4
  // + 1 + 4 + 2 + 1 = 14 bytes, so its mark is at 6 and the next record starts at 14.
  addRecord(t, kConverted, kConvertedSync, 0xFE, {5, 1, 3, 0});
  addRecord(t, kConverted, kConvertedSync, 0xFB, std::vector<uint8_t>(128, 0x5A));
  return t;
}

TEST(UdiRecords, LenientReaderNeedsOneFlaggedA1StrictReaderThree) {
  const UdiTrack t = convertedSector();
  const std::vector<UdiRecord> lenient = findRecords(t, SyncRule::kOneA1);
  ASSERT_EQ(lenient.size(), 2u);
  EXPECT_TRUE(lenient[0].isId());
  EXPECT_EQ(lenient[0].markIndex, 6u);
  EXPECT_EQ(lenient[0].track, 5);
  EXPECT_EQ(lenient[0].side, 1);
  EXPECT_EQ(lenient[0].sector, 3);
  EXPECT_TRUE(lenient[0].crcOk());
  EXPECT_EQ(lenient[1].mark, 0xFB);
  // A data record carries no number of its own. The 3 comes from the good ID before it.
  EXPECT_EQ(lenient[1].sector, 3);
  EXPECT_EQ(lenient[1].data, std::vector<uint8_t>(128, 0x5A));
  EXPECT_TRUE(lenient[1].crcOk());
  EXPECT_TRUE(findRecords(t, SyncRule::kThreeA1).empty());
}

TEST(UdiRecords, WhatIsNotARecord) {
  UdiTrack t;
  addRecord(t, {0xA1}, {0}, 0xFE, {1, 0, 1, 0});            // A1 without its flag
  addRecord(t, {0xC2, 0xC2, 0xC2}, {1, 1, 1}, 0xFE, {1, 0, 2, 0});  // index-style sync
  addRecord(t, {0xA1, 0xA1, 0xA1}, {1, 1, 1}, 0xFB, std::vector<uint8_t>(128, 1));  // no ID
  addRecord(t, {0xA1, 0xA1, 0xA1}, {1, 1, 1}, 0xFE, {1, 0, 3, 0});
  t.bytes[t.bytes.size() - 2] ^= 0xFF;  // spoil the ID's CRC (the byte before the 4E)
  addRecord(t, {0xA1, 0xA1, 0xA1}, {1, 1, 1}, 0xFB, std::vector<uint8_t>(128, 2));
  const std::vector<UdiRecord> records = findRecords(t, SyncRule::kOneA1);
  // Five records are laid down and three are found. The first two IDs are not recognised, so they
  // also can't lend their sector number to the data record that follows them.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_FALSE(records[0].hasId);  // data mark with no ID before it
  EXPECT_TRUE(records[1].isId());
  EXPECT_FALSE(records[1].crcOk());
  EXPECT_FALSE(records[2].hasId);  // the ID before it was bad
  // A strict controller never sees a data mark that no good ID leads to.
  const std::vector<UdiRecord> strict = findRecords(t, SyncRule::kThreeA1);
  ASSERT_EQ(strict.size(), 1u);
  EXPECT_TRUE(strict[0].isId());
  EXPECT_FALSE(strict[0].crcOk());
}

TEST(UdiRecords, RecordCutByTheTrackEnd) {
  UdiTrack t = convertedSector();
  // The track has 14 + 138 = 152 bytes, so 112 stay and the data, which starts at 21, keeps 91 of
  // its 128 bytes. Flags and bytes must stay equal in number. The cut record is still listed,
  // marked as incomplete.
  t.bytes.resize(t.bytes.size() - 40);
  t.sync.resize(t.bytes.size());
  const std::vector<UdiRecord> records = findRecords(t, SyncRule::kOneA1);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_FALSE(records[1].complete);
  EXPECT_FALSE(records[1].crcOk());
}

TEST(StrictCopy, RewritesTheUsualRunInPlace) {
  UdiTrack t = convertedSector();
  const UdiTrack before = t;
  const StrictRepair repair = repairSyncRuns(t);
  EXPECT_EQ(repair.marks, 2u);
  EXPECT_EQ(repair.syncRuns, 2u);
  ASSERT_EQ(t.bytes.size(), before.bytes.size());
  // 00 00 [14 52 A1 A1] FE -> 00 00 [00 A1 A1 A1] FE, flags on the A1s only.
  EXPECT_EQ(std::vector<uint8_t>(t.bytes.begin(), t.bytes.begin() + 7),
            (std::vector<uint8_t>{0, 0, 0, 0xA1, 0xA1, 0xA1, 0xFE}));
  EXPECT_EQ(std::vector<uint8_t>(t.sync.begin(), t.sync.begin() + 7),
            (std::vector<uint8_t>{0, 0, 0, 1, 1, 1, 0}));
  for (size_t i = 0; i < t.bytes.size(); ++i) {
    // The runs lie at 2 to 5 and, in the second record, at 14 + 2 = 16 to 19. Outside them neither
    // a byte nor a flag may change.
    const bool inRun = (i >= 2 && i < 6) || (i >= 16 && i < 20);
    if (!inRun) {
      EXPECT_EQ(t.bytes[i], before.bytes[i]) << i;
      EXPECT_EQ(t.sync[i], before.sync[i]) << i;
    }
  }
  const std::vector<UdiRecord> strict = findRecords(t, SyncRule::kThreeA1);
  ASSERT_EQ(strict.size(), 2u);
  EXPECT_TRUE(strict[0].crcOk() && strict[1].crcOk());
}

struct RunCase {
  const char* what;
  std::vector<uint8_t> run, runSync, bytes, sync;  // run before FE, and the result
};

TEST(StrictCopy, OtherRuns) {
  // The three A1 go right before the mark and overwrite what stands there, so the track keeps its
  // length. With one A1, the two 4E before it give way. In the run of five, the last three bytes
  // become A1, and the first two become 00 and lose their flags.
  const RunCase cases[] = {
      {"already three", {0xA1, 0xA1, 0xA1}, {1, 1, 1}, {0, 0, 0xA1, 0xA1, 0xA1}, {0, 0, 1, 1, 1}},
      {"one A1 only", {0x4E, 0x4E, 0xA1}, {0, 0, 1}, {0, 0, 0xA1, 0xA1, 0xA1}, {0, 0, 1, 1, 1}},
      {"two strays", {0x0A, 0x14, 0x52, 0xA1, 0xA1}, {1, 1, 1, 1, 1},
       {0, 0, 0, 0, 0xA1, 0xA1, 0xA1}, {0, 0, 0, 0, 1, 1, 1}},
  };
  for (const RunCase& c : cases) {
    UdiTrack t;
    addRecord(t, c.run, c.runSync, 0xFE, {0, 0, 1, 1});
    repairSyncRuns(t);
    EXPECT_EQ(std::vector<uint8_t>(t.bytes.begin(), t.bytes.begin() + c.bytes.size()), c.bytes)
        << c.what;
    EXPECT_EQ(std::vector<uint8_t>(t.sync.begin(), t.sync.begin() + c.sync.size()), c.sync)
        << c.what;
    EXPECT_EQ(findRecords(t, SyncRule::kThreeA1).size(), 1u) << c.what;
  }
}

TEST(StrictCopy, WholeFileGetsTheReferenceChecksumAndNothingElseChanges) {
  UdiTrack t0 = convertedSector();
  UdiTrack t1 = convertedSector();
  // With the mark at 6, the body's track, side and sector are at 7, 8 and 9. The repair goes by
  // the marks and not by a good CRC, so all four are counted.
  t1.bytes[9] = 2;  // another sector number, CRC now bad: still rewritten
  const std::vector<uint8_t> file = encodeUdi({t0, t1}, false, UdiChecksum::kBrantor);
  UdiImage image;
  ASSERT_TRUE(parseUdi(file, image));
  StrictRepair repair;
  const std::vector<uint8_t> copy = makeStrictCopy(file, image, repair);
  EXPECT_EQ(repair.marks, 4u);
  ASSERT_EQ(copy.size(), file.size());
  UdiImage copied;
  ASSERT_TRUE(parseUdi(copy, copied));
  ASSERT_TRUE(copied.checksum.has_value());
  EXPECT_EQ(*copied.checksum, UdiChecksum::kReference);
  // The rewrite keeps the length, so even the size field in the header stays as it was.
  EXPECT_TRUE(std::equal(file.begin(), file.begin() + kUdiHeaderBytes, copy.begin()));
  // This changes the parsed tracks in place, so it must come after the copy has been made from
  // them. The copy must then equal what repairing each track directly gives.
  for (UdiTrack& expected : image.tracks) repairTrack(expected);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(copied.tracks[i].bytes, image.tracks[i].bytes);
    EXPECT_EQ(copied.tracks[i].sync, image.tracks[i].sync);
  }
}

TEST(StrictCopy, PerfectDiskAfterFalseSyncComesBackForStrictReaders) {
  Layout l;
  ASSERT_TRUE(parseLayout("3x2x16x256", l));
  const std::vector<uint8_t> sectors = seededSectors(l, 4);
  std::vector<UdiTrack> tracks = tool_tests::perfectDisk(l, sectors);
  for (UdiTrack& t : tracks) tool_tests::imitateFalseSync(t);
  const std::vector<uint8_t> file = encodeUdi(tracks, true, UdiChecksum::kBrantor);
  UdiImage image;
  ASSERT_TRUE(parseUdi(file, image));
  for (const UdiTrack& t : image.tracks) {
    // Sixteen sectors with an ID and a data record each make 32 records a side. Six sides give the
    // 6 x 32 = 192 marks counted below.
    EXPECT_EQ(findRecords(t, SyncRule::kOneA1).size(), 32u);
    EXPECT_TRUE(findRecords(t, SyncRule::kThreeA1).empty());
  }
  StrictRepair repair;
  UdiImage copied;
  ASSERT_TRUE(parseUdi(makeStrictCopy(file, image, repair), copied));
  EXPECT_EQ(repair.marks, 6u * 32);
  EXPECT_EQ(repair.syncRuns, 6u * 32);
  for (const UdiTrack& t : copied.tracks) {
    const std::vector<UdiRecord> records = findRecords(t, SyncRule::kThreeA1);
    EXPECT_EQ(records.size(), 32u);
    for (const UdiRecord& r : records) EXPECT_TRUE(r.crcOk());
  }
}

}  // namespace
}  // namespace brantor_tools
