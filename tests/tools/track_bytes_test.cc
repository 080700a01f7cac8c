/*
 * Checks synthesized tracks from two sides: by the place of single bytes in the buffer, and by
 * what a record reader finds in them. A layout text is parsed, seeded sectors are made for it,
 * planTrackSide plans one track side with its faults and buildTrack lays out the bytes, returning
 * false when they do not fit. The read-back tests then pass those bytes through perfectTrack and
 * findRecords, so a failure there may lie in the writer or in the reader.
 */
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "synth/disk_plan.h"
#include "synth/track_bytes.h"
#include "udi/udi_records.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::perfectTrack;

Layout layoutOf(const char* text) {
  Layout l;
  // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a function that
  // returns a value; after a failed parse the test runs on with whatever l holds.
  EXPECT_TRUE(parseLayout(text, l)) << text;
  return l;
}

std::vector<UdiRecord> recordsOf(const Layout& l, const Faults& faults, uint32_t track,
                                 uint32_t side, const std::vector<uint8_t>& sectors) {
  TrackBytes bytes;
  EXPECT_TRUE(buildTrack(l, planTrackSide(l, sectors, faults, 3, track, side), bytes));
  EXPECT_EQ(bytes.bytes.size(), trackBytes(l));
  return findRecords(perfectTrack(bytes, 0, 0), SyncRule::kOneA1);
}

TEST(TrackBytes, StandardTrackFrame) {
  const Layout l = layoutOf("80x2x9x512");
  const std::vector<uint8_t> sectors = seededSectors(l, 5);
  TrackBytes t;
  ASSERT_TRUE(buildTrack(l, planTrackSide(l, sectors, {}, 3, 0, 0), t));
  ASSERT_EQ(t.bytes.size(), 6250u);
  auto value = [&](size_t i) { return t.bytes[i].value; };
  EXPECT_TRUE(std::all_of(t.bytes.begin(), t.bytes.begin() + 80,
                          [](TrackByte b) { return b.value == 0x4E; }));
  for (size_t i = 80; i < 92; ++i) EXPECT_EQ(value(i), 0x00);
  for (size_t i = 92; i < 95; ++i) EXPECT_EQ(t.bytes[i].kind, ByteKind::kSyncC2);
  EXPECT_EQ(value(95), 0xFC);
  EXPECT_EQ(t.bytes[95].kind, ByteKind::kData);
  // 80 gap bytes, 12 zeros, 3 syncs and the FC end at 96; another 50 bytes lead up to the first
  // record at 146.
  EXPECT_EQ(t.recordsBegin, 146u);
  // The first ID record: 12 x 00, three A1 syncs, FE 00 00 01 02.
  EXPECT_EQ(value(146 + 11), 0x00);
  EXPECT_EQ(t.bytes[146 + 12].kind, ByteKind::kSyncA1);
  EXPECT_EQ(value(146 + 15), 0xFE);
  EXPECT_EQ(value(146 + 18), 0x01);
  // Nine sectors of 658 bytes, the last without its gap 3; gap 4b fills up.
  EXPECT_EQ(t.recordsEnd, 146u + 9 * 658 - 84);
  EXPECT_TRUE(std::all_of(t.bytes.begin() + t.recordsEnd, t.bytes.end(),
                          [](TrackByte b) { return b.value == 0x4E; }));
}

TEST(TrackBytes, EveryPresetFitsAndReadsBack) {
  for (const char* text : {"80x2x16x256", "40x1x9x512", "80x2x9x512", "80x2x18x512hd"}) {
    const Layout l = layoutOf(text);
    const std::vector<uint8_t> sectors = seededSectors(l, 11);
    const std::vector<UdiRecord> records = recordsOf(l, {}, 1, 0, sectors);
    ASSERT_EQ(records.size(), 2 * l.sectors) << text;
    // Records come in pairs, an ID and then its data, so i / 2 is the position on the track:
    // records 6 and 7 belong to position 3, whatever sector number stands there.
    for (size_t i = 0; i < records.size(); i += 2) {
      const UdiRecord& data = records[i + 1];
      EXPECT_TRUE(records[i].crcOk() && data.crcOk()) << text << " record " << i;
      EXPECT_EQ(data.sector, sectorAtPosition(l, static_cast<uint32_t>(i / 2))) << text;
      const size_t at = sectorOffset(l, 1, 0, data.sector);
      EXPECT_TRUE(std::equal(data.data.begin(), data.data.end(), sectors.begin() + at)) << text;
    }
  }
}

TEST(TrackBytes, FaultsShowInTheRecords) {
  const Layout l = layoutOf("80x2x16x256");
  const std::vector<uint8_t> sectors = seededSectors(l, 2);
  Faults f;
  f.badIdCrc = {{3, 1, 4}};
  f.badDataCrc = {{3, 1, 5}};
  f.deleted = {{3, 1, 6}};
  f.missing = {{3, 1, 7}, {3, 0, 8}};
  f.extra = {{3, 1, 0}};
  f.wrongTrack = {{{3, 1, 9}, 39}};
  const std::vector<UdiRecord> records = recordsOf(l, f, 3, 1, sectors);
  auto find = [&](uint8_t sector, bool id) {
    return std::find_if(records.begin(), records.end(), [&](const UdiRecord& r) {
      return r.isId() == id && r.hasId && r.sector == sector;
    });
  };
  ASSERT_NE(find(4, true), records.end());
  EXPECT_FALSE(find(4, true)->crcOk());
  EXPECT_EQ(find(4, false), records.end());  // no data read after a bad ID
  // The data record behind the bad ID is still found, but with no ID to name it. The find lambda
  // asks for hasId and so passes over it, which is why it is counted here.
  EXPECT_EQ(std::count_if(records.begin(), records.end(),
                          [](const UdiRecord& r) { return !r.hasId; }),
            1);
  ASSERT_NE(find(5, false), records.end());
  EXPECT_FALSE(find(5, false)->crcOk());
  ASSERT_NE(find(6, false), records.end());
  EXPECT_EQ(find(6, false)->mark, 0xF8);
  EXPECT_TRUE(find(6, false)->crcOk());
  EXPECT_EQ(find(7, true), records.end());
  EXPECT_NE(find(8, true), records.end());  // missing only on side 0
  ASSERT_NE(find(0, false), records.end());
  EXPECT_EQ(find(0, false) + 1, records.end());  // the extra sector comes last
  ASSERT_NE(find(9, true), records.end());
  EXPECT_EQ(find(9, true)->track, 39);
  EXPECT_TRUE(find(9, true)->crcOk());
  EXPECT_EQ(records.size(), 2u * 16);  // one sector missing, one extra
}

TEST(TrackBytes, RefusesSectorsThatDoNotFit) {
  Layout l = layoutOf("80x2x9x512");
  // Without gap 3 a sector takes 658 - 84 = 574 bytes, and 11 x 574 = 6314 is more than the 6250
  // bytes of the track. The change must come before imageBytes, so that the buffer covers all
  // eleven sectors.
  l.sectors = 11;  // past what a DD track holds even without gap 3
  const std::vector<uint8_t> sectors(imageBytes(l), 0);
  TrackBytes t;
  EXPECT_FALSE(buildTrack(l, planTrackSide(l, sectors, {}, 1, 0, 0), t));
}

}  // namespace
}  // namespace brantor_tools
