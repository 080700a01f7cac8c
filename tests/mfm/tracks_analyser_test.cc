/*
 * Feeds hand-built sector records to TracksAnalyser and compares the exact text it prints on
 * std::cerr. The small builders make ID and data records, side() pairs them as a healthy track
 * would, and analyse() runs one side and returns only the lines of that call. An analyser
 * remembers the last side that had data and compares the next one with it, so the order of
 * analyse() calls within a test is part of what is tested.
 */
#include "mfm/tracks_analyser.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "support/stream_capture.h"

namespace {

SectorRecord idRecord(uint8_t track, uint8_t sector, bool crcOk = true) {
  SectorRecord r;
  r.mark = kIdMark;
  r.track = track;
  r.sector = sector;
  r.crcOk = crcOk;
  return r;
}

// The defaults give a good, ordinary data record read as side 0, so a test spells out only what is
// unusual about its record.
SectorRecord dataRecord(uint8_t track, uint8_t sector, bool crcOk = true, uint8_t side = 0,
                        uint8_t mark = kDataMark) {
  SectorRecord r;
  r.mark = mark;
  r.track = track;
  r.side = side;
  r.sector = sector;
  r.crcOk = crcOk;
  // The payload repeats the sector number, so a test can tell that the data moved with its record:
  // sector 3 carries 128 bytes of 3.
  r.data.assign(128, static_cast<uint8_t>(sector));
  return r;
}

// A side as the decoder yields it: each data record after its good ID.
std::vector<SectorRecord> side(uint8_t track, const std::vector<int>& sectors) {
  std::vector<SectorRecord> records;
  for (int s : sectors) {
    records.push_back(idRecord(track, static_cast<uint8_t>(s)));
    records.push_back(dataRecord(track, static_cast<uint8_t>(s)));
  }
  return records;
}

// Both ends are included: range(1, 3) gives 1, 2, 3. A last below first gives an empty list.
std::vector<int> range(int first, int last) {
  std::vector<int> out;
  for (int s = first; s <= last; ++s) out.push_back(s);
  return out;
}

std::string analyse(TracksAnalyser& analyser, uint8_t track, uint8_t sideNumber,
                    const std::vector<SectorRecord>& records) {
  // The capture must exist before the call and be read before it goes out of scope.
  StreamCapture err(std::cerr);
  analyser.analyseTrack(track, sideNumber, records);
  return err.text();
}

std::vector<uint8_t> sectorsOf(const std::vector<SectorRecord>& records) {
  std::vector<uint8_t> out;
  for (const SectorRecord& r : records) out.push_back(r.sector);
  return out;
}

TEST(CollectDataRecords, TakesDataAfterGoodIdOnlyAndSortsStably) {
  std::vector<SectorRecord> records = {
      dataRecord(0, 9),                  // before any ID: skipped
      idRecord(0, 3), dataRecord(0, 3),  // taken
      dataRecord(0, 1),                  // still after the good ID: taken
      idRecord(0, 4, false), dataRecord(0, 4),                     // bad ID: skipped
      idRecord(0, 2), dataRecord(0, 2, true, 0, kDeletedDataMark),  // deleted data taken
  };
  // Index 3 is the first data record of sector 1. The second one, appended below, keeps side 0 and
  // is taken because the last ID, for sector 2, was good.
  records[3].side = 7;  // marks which of the two sector-1 records comes first
  records.push_back(dataRecord(0, 1));

  std::vector<SectorRecord> inOrder = TracksAnalyser::collectDataRecords(records, false);
  EXPECT_EQ(sectorsOf(inOrder), (std::vector<uint8_t>{3, 1, 2, 1}));

  std::vector<SectorRecord> sorted = TracksAnalyser::collectDataRecords(records, true);
  ASSERT_EQ(sectorsOf(sorted), (std::vector<uint8_t>{1, 1, 2, 3}));
  EXPECT_EQ(sorted[0].side, 7);  // stable: track order kept among equal sectors
  EXPECT_EQ(sorted[2].mark, kDeletedDataMark);
  EXPECT_EQ(sorted[3].data, std::vector<uint8_t>(128, 3));
}

TEST(CollectDataRecords, UnknownMarkClearsTheGoodIdFlag) {
  SectorRecord other;
  other.mark = 0x00;
  // The unknown mark stands between a good ID and its data, so that ID no longer vouches for the
  // data and nothing is collected.
  std::vector<SectorRecord> records = {idRecord(0, 1), other, dataRecord(0, 1)};
  EXPECT_TRUE(TracksAnalyser::collectDataRecords(records, true).empty());
}

TEST(TracksAnalyser, ReportsCrcErrorsAndMismatchesInSectorOrder) {
  TracksAnalyser analyser;
  std::vector<SectorRecord> records = {
      idRecord(39, 9), dataRecord(39, 9, false, 1),
      idRecord(12, 200), dataRecord(12, 200),
      idRecord(12, 5), dataRecord(12, 5, false, 1),
  };
  // Sorted by sector the records run 5, 9, 200. Each CRC line gives the physical number with the
  // one read in brackets, so sector 9 shows 12(39) and then gets its mismatch line as well. Sector
  // 200 is good and prints nothing.
  EXPECT_EQ(analyse(analyser, 12, 1, records),
            "TracksAnalyser: CRC error at track 12(12) side 1(1) sector 5\n"
            "TracksAnalyser: CRC error at track 12(39) side 1(1) sector 9\n"
            "TracksAnalyser: Track number mismatch: physical trk12, read 39\n");
}

TEST(TracksAnalyser, NoDataLineKeepsThePreviousSide) {
  TracksAnalyser analyser;
  EXPECT_EQ(analyse(analyser, 0, 0, side(0, range(1, 9))), "");
  // The bad ID keeps its data record from being collected, so this side counts as empty although
  // it holds data.
  std::vector<SectorRecord> badIdsOnly = {idRecord(0, 1, false), dataRecord(0, 1)};
  EXPECT_EQ(analyse(analyser, 0, 1, badIdsOnly), "TracksAnalyser: No data found at track 0 side 1\n");
  EXPECT_EQ(analyse(analyser, 1, 0, {}), "TracksAnalyser: No data found at track 1 side 0\n");
  // Compared with track 0 side 0, the last side that had data.
  EXPECT_EQ(analyse(analyser, 1, 1, side(1, {1, 2, 3, 4, 6, 7, 8, 9})),
            "TracksAnalyser: Missing sectors at track 1 side 1: 5 \n");
}

struct WalkCase {
  std::vector<int> previous;
  std::vector<int> current;
  std::string lines;
};

TEST(TracksAnalyser, SideBySideWalkOfSectorNumbers) {
  // Both sorted lists are walked together: the smaller number is missing if it comes from the
  // previous side, new if from the current one, and equal numbers advance both. For {1, 4, 9}
  // against {1, 2, 9}, 2 is new, then 4 is missing, yet the missing line is printed first. Numbers
  // left over when either list ends are not reported, so 1 to 9 against 1 to 8 is silent.
  const std::vector<WalkCase> cases = {
      {range(1, 9), range(1, 8), ""},
      {range(1, 8), range(1, 9), ""},
      {range(2, 9), range(1, 9), "TracksAnalyser: New sectors at track 3 side 0: 1 \n"},
      {range(1, 3), {1, 1, 2, 3}, "TracksAnalyser: New sectors at track 3 side 0: 1 \n"},
      {{1, 1, 2}, {1, 2}, "TracksAnalyser: Missing sectors at track 3 side 0: 1 \n"},
      {range(1, 9), range(10, 18),
       "TracksAnalyser: Missing sectors at track 3 side 0: 1 2 3 4 5 6 7 8 9 \n"},
      {range(10, 18), range(1, 9),
       "TracksAnalyser: New sectors at track 3 side 0: 1 2 3 4 5 6 7 8 9 \n"},
      {{1, 4, 9}, {1, 2, 9},
       "TracksAnalyser: Missing sectors at track 3 side 0: 4 \n"
       "TracksAnalyser: New sectors at track 3 side 0: 2 \n"},
      {{128, 200}, {129, 200},
       "TracksAnalyser: Missing sectors at track 3 side 0: 128 \n"
       "TracksAnalyser: New sectors at track 3 side 0: 129 \n"},
  };
  for (const WalkCase& c : cases) {
    // A fresh analyser for each case, so that the only side to compare with is the one given as
    // previous.
    TracksAnalyser analyser;
    analyse(analyser, 2, 1, side(2, c.previous));
    EXPECT_EQ(analyse(analyser, 3, 0, side(3, c.current)), c.lines)
        << "previous " << ::testing::PrintToString(c.previous) << ", current "
        << ::testing::PrintToString(c.current);
  }
}

TEST(TracksAnalyser, FirstSideWithDataIsNeverCompared) {
  TracksAnalyser analyser;
  // An empty side does not become the one to compare with, so the side after it is still the first
  // with data.
  EXPECT_EQ(analyse(analyser, 0, 0, {}), "TracksAnalyser: No data found at track 0 side 0\n");
  EXPECT_EQ(analyse(analyser, 0, 1, side(0, {3})), "");
  EXPECT_EQ(analyse(analyser, 1, 0, side(1, {3})), "");
}

}  // namespace
