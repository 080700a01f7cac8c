// Gaps behind records rewritten as a controller writes them, on small tracks
// built by hand; records are never touched.
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "udi/strict_copy.h"
#include "udi/strict_reader.h"
#include "udi/udi_records.h"
#include "track_builder.h"

namespace brantor_tools {
namespace {

using tool_tests::Flagged;
using tool_tests::TrackBuilder;

const std::vector<uint8_t> kData(256, 0x33);

std::vector<Flagged> bytes(uint8_t value, size_t count, bool sync = false) {
  return std::vector<Flagged>(count, Flagged{value, sync});
}

std::vector<Flagged> operator+(std::vector<Flagged> a, const std::vector<Flagged>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// 4E as read on its clock cells behind a false sync, then 00 the same way:
// 36 bytes in all.
const std::vector<Flagged> kMisframed = std::vector<Flagged>{{0x14, true}} + bytes(0x12, 21) +
                                        bytes(0x1F, 1) + bytes(0xFF, 11) + bytes(0xE1, 1) +
                                        bytes(0x00, 1);

std::vector<uint8_t> slice(const std::vector<uint8_t>& v, size_t from, size_t to) {
  return std::vector<uint8_t>(v.begin() + static_cast<std::ptrdiff_t>(from),
                              v.begin() + static_cast<std::ptrdiff_t>(to));
}

// Expects the bytes and flags of `after` to equal `before` outside [from, to).
void expectSameOutside(const UdiTrack& before, const UdiTrack& after, size_t from, size_t to) {
  ASSERT_EQ(before.bytes.size(), after.bytes.size());
  for (size_t i = 0; i < before.bytes.size(); ++i) {
    if (i >= from && i < to) continue;
    EXPECT_EQ(before.bytes[i], after.bytes[i]) << "byte " << i;
    EXPECT_EQ(before.sync[i], after.sync[i]) << "flag " << i;
  }
}

void restore(UdiTrack& t, const UdiTrack& from, size_t begin, size_t end) {
  for (size_t i = begin; i < end; ++i) {
    t.bytes[i] = from.bytes[i];
    t.sync[i] = from.sync[i];
  }
}

void expectGap(const UdiTrack& t, size_t from, size_t fours, size_t zeros) {
  std::vector<uint8_t> want(fours, 0x4E);
  want.insert(want.end(), zeros, 0x00);
  EXPECT_EQ(slice(t.bytes, from, from + fours + zeros), want);
  EXPECT_EQ(slice(t.sync, from, from + fours + zeros), std::vector<uint8_t>(fours + zeros, 0));
}

TEST(StrictCopy, TheMeasuredGapBehindAnIdBecomes4EThen00) {
  // Track 0 side 0 of a clean TR-DOS disk as the first strict copies held it:
  // ID FE 00 00 0D 01, CRC BF 61, whose low byte and the first 4E make the C2
  // pattern; then the misframed gap up to the data mark's A1 run.
  TrackBuilder b;
  b.put(0x4E, 10).lead();
  const size_t idMark = b.size();
  b.id(0, 0, 0x0D, 1);
  const size_t gap = b.size();
  b.put(kMisframed);
  const size_t run = b.size();
  b.sync().record(0xFB, kData).put(0x4E, 50);
  UdiTrack t = b.track();
  EXPECT_EQ(slice(t.bytes, idMark, gap), (std::vector<uint8_t>{0xFE, 0, 0, 0x0D, 1, 0xBF, 0x61}));
  ASSERT_EQ(readAsStrictController(t).size(), 1u);  // READ SECTOR: record not found

  const UdiTrack before = t;
  const StrictRepair repair = repairTrack(t);
  EXPECT_EQ(repair.marks, 2u);
  EXPECT_EQ(repair.syncRuns, 0u);
  EXPECT_EQ(repair.gaps, 1u);
  expectGap(t, gap, 24, 12);
  expectSameOutside(before, t, gap, run);
  const std::vector<UdiRecord> strict = readAsStrictController(t);
  ASSERT_EQ(strict.size(), 2u);
  EXPECT_TRUE(strict[1].crcOk());
  EXPECT_EQ(strict[1].data, kData);
}

TEST(StrictCopy, BrantorsSyncRunAndTheGapBeforeIt) {
  // 00 00 14 52 A1 A1 before the data mark: the run is rewritten, and the
  // 00 it leaves joins the 00 bytes of the gap.
  TrackBuilder b;
  b.put(0x4E, 10).lead().id(0, 0, 1, 1);
  const size_t gap = b.size();
  b.put(kMisframed).put({{0x14, true}, {0x52, true}, {0xA1, true}, {0xA1, true}});
  b.record(0xFB, kData).put(0x4E, 50);
  UdiTrack t = b.track();
  const StrictRepair repair = repairTrack(t);
  EXPECT_EQ(repair.syncRuns, 1u);
  EXPECT_EQ(repair.gaps, 1u);
  expectGap(t, gap, 25, 12);  // the 36 bytes and the 00 of the run: 37
  ASSERT_EQ(readAsStrictController(t).size(), 2u);
}

TEST(StrictCopy, BadRecordsStayAsReadAndOnlyGapsBehindACrcChange) {
  TrackBuilder b;
  b.put(0x4E, 10).lead().id(0, 0, 1, 1, false);
  const size_t gapAfterBadId = b.size();
  b.put(kMisframed);
  const size_t orphan = b.size();  // a data mark with no good ID before it
  b.sync().record(0xFB, kData).put(kMisframed).lead().id(0, 0, 2, 1).put(0x4E, 22).lead();
  b.record(0xFB, kData, false);
  const size_t gapAfterBadData = b.size();
  b.put(kMisframed).lead().id(0, 0, 3, 1).put(0x4E, 60);
  UdiTrack t = b.track();
  const UdiTrack before = t;
  EXPECT_EQ(repairTrack(t).gaps, 2u);
  expectGap(t, gapAfterBadId, 24, 12);
  // Up to the next ID's run: the 36 bytes and the 12 00 of its lead, which
  // with the 00 before them make 13 that stay.
  expectGap(t, gapAfterBadData, 35, 13);
  // Everything else as it was: the bad ID, the orphan data and the gap
  // behind it (no CRC is known to end it), the data with its bad CRC.
  UdiTrack rest = t;
  restore(rest, before, gapAfterBadId, orphan);
  restore(rest, before, gapAfterBadData, gapAfterBadData + 48);
  EXPECT_EQ(rest.bytes, before.bytes);
  EXPECT_EQ(rest.sync, before.sync);
}

TEST(StrictCopy, AtTheTrackEndTheGapIs4EUpToTheIndex) {
  TrackBuilder b;
  b.put(0x4E, 10).lead().id(0, 0, 1, 1).put(0x4E, 22).lead().record(0xFB, kData);
  const size_t tail = b.size();
  b.put(kMisframed).put(0x12, 40);
  UdiTrack t = b.track();
  const UdiTrack before = t;
  EXPECT_EQ(repairTrack(t).gaps, 1u);
  expectGap(t, tail, t.bytes.size() - tail, 0);
  expectSameOutside(before, t, tail, t.bytes.size());

  // A revolution that ends in the 00 bytes before the next sync run already
  // reads as a controller wrote it.
  TrackBuilder clean;
  clean.put(0x4E, 10).lead().id(0, 0, 1, 1).put(0x4E, 30).put(0x00, 5);
  UdiTrack c = clean.track();
  const UdiTrack cleanBefore = c;
  EXPECT_EQ(repairTrack(c).gaps, 0u);
  EXPECT_EQ(c.bytes, cleanBefore.bytes);
  EXPECT_EQ(c.sync, cleanBefore.sync);
}

TEST(StrictCopy, AGapEndsAtTheIndexMarkToo) {
  // A revolution that did not start at the index holds the index mark
  // between two sectors: C2 C2 C2 FC, read as 14 C2 C2 FC after 00 read
  // on its clock cells.
  TrackBuilder b;
  b.put(0x4E, 10).lead().id(0, 0, 1, 1).put(0x4E, 22).lead().record(0xFB, kData);
  const size_t gap = b.size();
  b.put(bytes(0x12, 60) + bytes(0xFF, 11) + bytes(0xF8, 1));
  const size_t indexRun = b.size();
  b.put({{0x14, true}, {0xC2, true}, {0xC2, true}, {0xFC, false}});
  const size_t gap1 = b.size();
  b.put(0x12, 50).lead().id(0, 0, 2, 1).put(0x4E, 40);
  UdiTrack t = b.track();
  const UdiTrack before = t;
  EXPECT_EQ(repairTrack(t).gaps, 1u);
  expectGap(t, gap, 60, 12);
  // The index mark and the gap after it, which follows no record, stay.
  expectSameOutside(before, t, gap, indexRun);
  EXPECT_EQ(slice(t.bytes, indexRun, gap1), (std::vector<uint8_t>{0x14, 0xC2, 0xC2, 0xFC}));
}

TEST(StrictCopy, CleanGapsStayAndLonger00RunsKeepTheirLength) {
  TrackBuilder b;
  b.put(0x4E, 10).lead().id(0, 0, 1, 1);
  const size_t gap = b.size();
  // Misframed, but the last 15 bytes before the run already read as 00.
  b.put(std::vector<Flagged>{{0x14, true}} + bytes(0x12, 20) + bytes(0x00, 15)).sync();
  b.record(0xFB, kData);
  b.put(0x4E, 30).put(0x00, 20).sync().id(0, 0, 2, 1).put(0x4E, 40);
  UdiTrack t = b.track();
  const UdiTrack before = t;
  EXPECT_EQ(repairTrack(t).gaps, 1u);
  expectGap(t, gap, 21, 15);
  expectSameOutside(before, t, gap, gap + 36);
}

TEST(StrictCopy, SyncRunsAloneLeaveTheGaps) {
  TrackBuilder b;
  b.put(0x4E, 10).put(0x00, 12).put({{0x14, true}, {0x52, true}, {0xA1, true}, {0xA1, true}});
  b.id(0, 0, 0x0D, 1).put(kMisframed).sync().record(0xFB, kData).put(0x4E, 40);
  UdiTrack t = b.track();
  const StrictRepair repair = repairSyncRuns(t);
  EXPECT_EQ(repair.marks, 2u);
  EXPECT_EQ(repair.syncRuns, 1u);
  EXPECT_EQ(repair.gaps, 0u);
  const std::vector<UdiRecord> strict = readAsStrictController(t);
  ASSERT_EQ(strict.size(), 1u);
  EXPECT_TRUE(strict[0].dataNotFound);
}

TEST(StrictCopy, ASecondRepairChangesNothing) {
  TrackBuilder misframed;
  misframed.put(0x4E, 10).put(0x00, 12).put({{0x14, true}, {0x52, true}, {0xA1, true},
                                             {0xA1, true}});
  misframed.id(0, 0, 0x0D, 1).put(kMisframed).sync().record(0xFB, kData).put(kMisframed);
  // A flagged byte one unflagged byte before a short run: the three A1
  // written over them join it, and it must not make the run longer.
  TrackBuilder joined;
  joined.put({{0xFB, true}, {0xFE, false}, {0x32, true}, {0xA1, true}, {0xFB, true},
              {0xFE, true}});
  for (const UdiTrack& start : {misframed.track(), joined.track()}) {
    UdiTrack t = start;
    repairTrack(t);
    const UdiTrack once = t;
    const StrictRepair second = repairTrack(t);
    EXPECT_EQ(second.syncRuns, 0u);
    EXPECT_EQ(second.gaps, 0u);
    EXPECT_EQ(t.bytes, once.bytes);
    EXPECT_EQ(t.sync, once.sync);
  }
}

TEST(StrictCopy, NoRoomForARunAfterTheRecordBefore) {
  // A mark one byte behind a record's CRC: no run fits without touching the
  // record, so the run is left and counted.
  TrackBuilder b;
  b.put(0x4E, 10).lead().id(0, 0, 1, 1).flagged(0xA1).record(0xFE, {0, 0, 2, 1}).put(0x4E, 30);
  UdiTrack t = b.track();
  const UdiTrack before = t;
  const StrictRepair repair = repairTrack(t);
  EXPECT_EQ(repair.marks, 2u);
  EXPECT_EQ(repair.noRoom, 1u);
  EXPECT_EQ(t.bytes, before.bytes);
  EXPECT_EQ(t.sync, before.sync);
}

}  // namespace
}  // namespace brantor_tools
