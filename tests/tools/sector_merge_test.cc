// Reads of a track side and of a disk merged sector by sector, which
// sectors each side is expected to hold, and the report of what became of
// them in each kind of image.
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sectors/disk_merge.h"
#include "sectors/disk_tally.h"
#include "sectors/expected_sectors.h"
#include "sectors/sector_geometry.h"
#include "sectors/side_merge.h"

namespace brantor_tools {
namespace {

// Sector `r` with size code 1 (256 bytes), its data all `fill`, ID track
// `track` and head `head`.
SectorRead sector(uint8_t r, SectorState state, uint8_t fill = 0, uint8_t track = 0,
                  uint8_t head = 0, uint8_t sizeCode = 1) {
  SectorRead s;
  s.track = track;
  s.side = head;
  s.sector = r;
  s.sizeCode = sizeCode;
  s.state = state;
  // A sector without a data record keeps its data empty, which is how the tests tell it from one
  // read as zeros. Size code 1 gives 128 << 1 = 256 bytes.
  if (state != SectorState::kNoData) s.data.assign(size_t{128} << sizeCode, fill);
  return s;
}

// The length is the same for each side made here, so a test can check that it survives a merge.
// The marks stay at their default, and tests about unformatted sides set them afterwards.
SideRead sideOf(std::vector<SectorRead> sectors) {
  SideRead side;
  side.trackBytes = 6250;
  side.sectors = std::move(sectors);
  return side;
}

// Sector numbers in the order the side holds them, not sorted, so comparing the result checks
// places as well as presence.
std::vector<uint8_t> numbers(const SideRead& side) {
  std::vector<uint8_t> out;
  for (const SectorRead& s : side.sectors) out.push_back(s.sector);
  return out;
}

// The second read brings sectors 2 and 6, which the first lacks. They must land between the
// neighbours they were read between, not at the end, so the merged order is 1 to 7.
TEST(SideMerge, GoodCopiesReplaceBadOnesAndNewSectorsKeepTheirPlace) {
  SideMerge m;
  mergeSideRead(m,
                sideOf({sector(1, SectorState::kGood, 1), sector(3, SectorState::kDataCrcError, 9),
                        sector(4, SectorState::kNoData), sector(5, SectorState::kDataCrcError, 8),
                        sector(7, SectorState::kNoData)}),
                "first");
  mergeSideRead(m,
                sideOf({sector(1, SectorState::kDataCrcError, 7), sector(2, SectorState::kGood, 2),
                        sector(3, SectorState::kGood, 3), sector(4, SectorState::kGood, 4),
                        sector(5, SectorState::kDataCrcError, 6), sector(6, SectorState::kNoData),
                        sector(7, SectorState::kDataCrcError, 5)}),
                "second");
  EXPECT_EQ(m.sources, (std::vector<std::string>{"first", "second"}));
  const std::vector<SectorRead>& s = m.side.sectors;
  ASSERT_EQ(numbers(m.side), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7}));
  // A bad copy never replaces one with data; data beats none.
  const uint32_t inputs[] = {0, 1, 1, 1, 0, 1, 1};
  // Sector 5 is bad in both reads and keeps the first read's 8. Sector 7 had no data at first, so
  // even a bad copy with 5 replaces it. The 0 for sector 6 is never compared.
  const uint8_t fills[] = {1, 2, 3, 4, 8, 0, 5};
  for (size_t i = 0; i < s.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s[i].input, inputs[i]);
    // Sector 6 was found without data, so it has no first byte to look at.
    if (!s[i].data.empty()) {
      EXPECT_EQ(s[i].data.front(), fills[i]);
    }
  }
  EXPECT_EQ(s[4].state, SectorState::kDataCrcError);
  EXPECT_EQ(s[6].state, SectorState::kDataCrcError);
  // Sector 1 came back with other data in the second read, but with a CRC error; a conflict takes
  // two good copies.
  EXPECT_TRUE(m.conflicts.empty());
}

// Each case merges reads of one sector in turn, then looks at the first data kept and at the
// differing copies stored beside it. Copies are told apart by content: reads of 1, 2, 1, 2 leave 1
// as the sector's data and 2 as its one weak copy.
TEST(SideMerge, ASectorBadInEveryReadKeepsEachOtherReadOfItAsAWeakCopy) {
  struct Read {
    SectorState state;
    uint8_t fill;
    bool turn = true;  // another turn of the disk, not the same flux again
    bool deleted = false;
  };
  struct Case {
    const char* what;
    std::vector<Read> reads;
    // The data of the first read that had any is the sector's own and is not repeated here. With
    // no data, then 1, then 2, the sector holds 1 and this list holds 2.
    std::vector<uint8_t> copies;  // the fills of the copies after the first read's
    SectorState state = SectorState::kDataCrcError;
  };
  constexpr SectorState kBad = SectorState::kDataCrcError;
  const Case cases[] = {
      {"other data on every turn", {{kBad, 1}, {kBad, 2}, {kBad, 3}}, {2, 3}},
      {"no more copies than kept", {{kBad, 1}, {kBad, 2}, {kBad, 3}, {kBad, 4}, {kBad, 5}}, {2, 3}},
      {"the same data every time: a plain CRC error", {{kBad, 1}, {kBad, 1}, {kBad, 1}}, {}},
      {"data seen before add nothing", {{kBad, 1}, {kBad, 2}, {kBad, 1}, {kBad, 2}}, {2}},
      {"a read without data passes", {{kBad, 1}, {SectorState::kNoData, 0}, {kBad, 2}}, {2}},
      {"the first with data comes first", {{SectorState::kNoData, 0}, {kBad, 1}, {kBad, 2}}, {2}},
      {"a good read makes it no weak sector",
       {{kBad, 1}, {kBad, 2}, {SectorState::kGood, 3}},
       {},
       SectorState::kGood},
      {"another window reads the same turn", {{kBad, 1}, {kBad, 2, false}, {kBad, 3}}, {3}},
      {"another data mark is another sector's", {{kBad, 1}, {kBad, 2, true, true}}, {}},
  };
  // The limit counts the sector's own data too: five differing reads leave the first plus copies 2
  // and 3. The expected lists above hold for this limit alone.
  static_assert(kMostWeakCopies == 3);
  for (const Case& c : cases) {
    SideMerge m;
    for (const Read& r : c.reads) {
      SectorRead s = sector(7, r.state, r.fill);
      s.deleted = r.deleted;
      // The last argument says whether this read is another turn of the disk. When it is false,
      // different data come from reading the same flux another way and must not make the sector
      // weak.
      mergeSideRead(m, sideOf({s}), "r", r.turn);
    }
    ASSERT_EQ(m.side.sectors.size(), 1u) << c.what;
    const SectorRead& kept = m.side.sectors.front();
    EXPECT_EQ(kept.state, c.state) << c.what;
    std::vector<uint8_t> fills;
    for (const std::vector<uint8_t>& copy : kept.weakCopies) {
      // A copy must be as long as the sector's own data, since an EDSK image lays them end to end.
      EXPECT_EQ(copy.size(), kept.data.size()) << c.what;
      fills.push_back(copy.front());
    }
    EXPECT_EQ(fills, c.copies) << c.what;
    // A sector is weak because its reads differ, not because its CRC fails: three bad reads with
    // the same data leave weak() false.
    EXPECT_EQ(kept.weak(), !c.copies.empty()) << c.what;
  }
}

// Where an ID occurs more than once, the first copy pairs with the first and the second with the
// second. So b's 3 replaces the bad 2, and b's third copy, having no partner, is added.
TEST(SideMerge, ASectorTwiceOnATrackIsMatchedCopyByCopy) {
  SideMerge m;
  mergeSideRead(m, sideOf({sector(1, SectorState::kGood, 1), sector(1, SectorState::kDataCrcError, 2)}),
                "a");
  mergeSideRead(m,
                sideOf({sector(1, SectorState::kGood, 1), sector(1, SectorState::kGood, 3),
                        sector(1, SectorState::kGood, 4)}),
                "b");
  const std::vector<SectorRead>& s = m.side.sectors;
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].input, 0u);
  EXPECT_EQ(s[1].data.front(), 3);
  EXPECT_EQ(s[2].data.front(), 4);
  // Matched by ID alone, the good copies holding 3 and 4 would clash with the good 1. Paired by
  // occurrence, they do not.
  EXPECT_TRUE(m.conflicts.empty());
}

// Three reads in turn, where a conflict is noted when a good copy meets a kept good copy that
// differs in data or in its data mark. The kept copy does not change, so the order of the reads
// decides which data win.
TEST(SideMerge, GoodCopiesWithOtherDataAreConflictsAndTheFirstIsKept) {
  SectorRead deleted = sector(3, SectorState::kGood, 3);
  deleted.deleted = true;
  SideMerge m;
  mergeSideRead(m,
                sideOf({sector(1, SectorState::kGood, 1), sector(2, SectorState::kDataCrcError, 2),
                        sector(3, SectorState::kGood, 3)}),
                "r1");
  mergeSideRead(m,
                sideOf({sector(1, SectorState::kGood, 9), sector(2, SectorState::kGood, 4), deleted}),
                "r2");
  mergeSideRead(m, sideOf({sector(1, SectorState::kGood, 1), sector(2, SectorState::kGood, 5)}), "r3");
  // Conflicts are listed as they are found: sectors 1 and 3 while merging r2, then sector 2 while
  // merging r3. Sector 1 in r3 agrees with the copy kept from r1, so there is no fourth.
  ASSERT_EQ(m.conflicts.size(), 3u);
  EXPECT_EQ(m.conflicts[0].kept.sector, 1);
  EXPECT_EQ(m.conflicts[0].kept.input, 0u);
  EXPECT_EQ(m.conflicts[0].otherInput, 1u);
  EXPECT_EQ(m.conflicts[1].kept.sector, 3);  // the same data, another mark
  EXPECT_EQ(m.conflicts[2].kept.sector, 2);  // bad in r1: r2's copy is the first good one
  EXPECT_EQ(m.conflicts[2].kept.input, 1u);
  EXPECT_EQ(m.conflicts[2].otherInput, 2u);
  EXPECT_EQ(m.side.sectors[0].data.front(), 1);
  // r2 replaced the bad copy from r1 with 4, and from then on that is the copy to beat; the 5 from
  // r3 comes too late.
  EXPECT_EQ(m.side.sectors[1].data.front(), 4);
  EXPECT_FALSE(m.side.sectors[2].deleted);
}

TEST(SideMerge, IdsMatchAsReadWhateverHeadTheyName) {
  // Side 1 of a TR-DOS disk whose IDs all say head 0.
  SideMerge m;
  mergeSideRead(m, sideOf({sector(1, SectorState::kDataCrcError, 1, 5, 0), sector(2, SectorState::kGood, 2, 5, 0)}),
                "r1");
  mergeSideRead(m, sideOf({sector(1, SectorState::kGood, 1, 5, 0), sector(2, SectorState::kGood, 2, 5, 0)}),
                "r2");
  ASSERT_EQ(m.side.sectors.size(), 2u);
  EXPECT_TRUE(m.side.sectors[0].good());
  EXPECT_EQ(m.side.sectors[0].side, 0);
  EXPECT_EQ(m.side.sectors[0].input, 1u);
  // Sharing a sector is a matter of IDs: this one has no data at all, and still matches.
  EXPECT_TRUE(shareASector(sideOf({sector(2, SectorState::kNoData, 0, 5, 0)}), m.side));
  // Another track, head, number or size in the ID is another sector.
  for (const SectorRead& other :
       {sector(2, SectorState::kGood, 2, 6, 0), sector(2, SectorState::kGood, 2, 5, 1),
        sector(3, SectorState::kGood, 2, 5, 0), sector(2, SectorState::kGood, 2, 5, 0, 2)})
    EXPECT_FALSE(shareASector(sideOf({other}), sideOf({m.side.sectors[1]})));
}

// Tracks are given in the order cylinder x sides + side. The resize fills up the rest with sides
// that hold nothing, so a test may list just the first ones, or none.
DiskRead diskOf(uint32_t cylinders, uint32_t sides, std::vector<std::vector<SectorRead>> tracks) {
  DiskRead d;
  d.cylinders = cylinders;
  d.sides = sides;
  for (auto& t : tracks) d.tracks.push_back(sideOf(std::move(t)));
  d.tracks.resize(size_t{cylinders} * sides);
  return d;
}

// The merge starts at one cylinder and one side and must grow without moving what it holds. With
// two sides, the side that was at index 0 is still 0:0, but 1:0 is now at index 2.
TEST(DiskMerge, GrowsToEitherReadAndCountsReadsAlikeOnEverySide) {
  DiskMerge m;
  mergeDiskRead(m, diskOf(1, 1, {{sector(1, SectorState::kGood, 1)}}), "a.udi");
  // Two cylinders and two sides: the sides new to the merge were read once
  // already, showing nothing.
  mergeDiskRead(m,
                diskOf(2, 2,
                       {{sector(1, SectorState::kGood, 1)},
                        {sector(1, SectorState::kGood, 2, 0, 1)},
                        {sector(1, SectorState::kGood, 3, 1)},
                        {}}),
                "b.udi");
  ASSERT_EQ(m.cylinders, 2u);
  ASSERT_EQ(m.sides, 2u);
  EXPECT_EQ(m.sources, (std::vector<std::string>{"a.udi", "b.udi"}));
  // Input numbers index the list of sources, so a side first seen in b.udi must still list a.udi
  // before it. Without that entry its sectors would count b.udi as input 0.
  for (const SideMerge& side : m.tracks)
    EXPECT_EQ(side.sources, (std::vector<std::string>{"a.udi", "b.udi"}));
  // Good in both reads with the same data, so the first read's copy stays.
  EXPECT_EQ(m.at(0, 0).side.sectors.at(0).input, 0u);
  EXPECT_EQ(m.at(0, 1).side.sectors.at(0).input, 1u);
  EXPECT_EQ(m.at(1, 0).side.sectors.at(0).input, 1u);
  EXPECT_TRUE(m.at(1, 1).side.sectors.empty());
  const DiskRead sectors = mergedSectors(m);
  ASSERT_EQ(sectors.tracks.size(), 4u);
  EXPECT_EQ(sectors.at(1, 0).sectors.at(0).data.front(), 3);
  // The track length comes along with the sectors when a side enters the merge in a later read.
  EXPECT_EQ(sectors.at(1, 0).trackBytes, 6250u);

  const DiskMerge blank = blankMerge(3, 2);
  EXPECT_EQ(blank.tracks.size(), 6u);
  // A side no read has reached lists no source, unlike 1:1 above, which was read twice and showed
  // nothing.
  EXPECT_TRUE(blank.at(2, 1).sources.empty());
}

TEST(DiskMerge, ReadsCannotBeOneDiskOnlyWithoutAnIdInCommon) {
  DiskMerge m;
  mergeDiskRead(m,
                diskOf(2, 2,
                       {{sector(1, SectorState::kGood, 1)},
                        {sector(1, SectorState::kGood, 2, 0, 1)},
                        {sector(1, SectorState::kGood, 3, 1)},
                        {}}),
                "a");
  struct Case {
    const char* what;
    DiskRead next;
    bool same;
  };
  // IDs are compared side by side in the same place. The fourth case holds an ID the merge does
  // have, but on side 1 where this read has it on side 0, so it does not count. A read of nothing
  // is accepted, since it speaks against nothing.
  const Case cases[] = {
      {"one ID in common on one side, however damaged",
       diskOf(5, 2, {{}, {}, {sector(1, SectorState::kNoData, 0, 1)}, {sector(7, SectorState::kGood, 7, 1, 1)}}),
       true},
      {"other data under the same IDs (a conflict, not another disk)",
       diskOf(1, 1, {{sector(1, SectorState::kGood, 9)}}), true},
      {"nothing read", diskOf(2, 2, {}), true},
      {"the IDs of one side on the other", diskOf(1, 2, {{sector(1, SectorState::kGood, 2, 0, 1)}, {}}),
       false},
      {"another size", diskOf(2, 2, {{sector(1, SectorState::kGood, 1, 0, 0, 2)}}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(couldBeSameDisk(m, c.next), c.same) << c.what;
  // An empty merge has no IDs to disagree with, so the first read of a disk is accepted.
  EXPECT_TRUE(couldBeSameDisk(DiskMerge{}, diskOf(1, 1, {{sector(1, SectorState::kGood)}})));
}

// Two revolutions give one sector of each outcome: 2 is bad then good, 5 is found late, 3 stays
// bad, 4 has no data, 7 is never found, 8 is bad with differing data, and 6 is good twice with
// different data.
TEST(SectorTally, ALineForEachSectorNotGoodAtFirstAsEachImageKeepsIt) {
  SideMerge m;
  mergeSideRead(m,
                sideOf({sector(1, SectorState::kGood, 1), sector(2, SectorState::kDataCrcError, 2),
                        sector(3, SectorState::kDataCrcError, 3), sector(4, SectorState::kNoData),
                        sector(6, SectorState::kGood, 6), sector(8, SectorState::kDataCrcError, 8)}),
                "revolution 1");
  mergeSideRead(m,
                sideOf({sector(2, SectorState::kGood, 2), sector(5, SectorState::kGood, 5),
                        sector(6, SectorState::kGood, 7), sector(8, SectorState::kDataCrcError, 9)}),
                "revolution 2");
  // Sector number and size code. Number 7 is in neither revolution, and being listed here is what
  // makes it missing.
  const std::vector<SectorKey> expected = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}};
  struct Case {
    ImageKind kind;
    const char* lines;
  };
  // The outcomes are the same for each kind of image; the wording differs by what that image can
  // keep. Conflicts are written after the sectors, which is why 6 comes last.
  const Case cases[] = {
      {ImageKind::kRaw,
       "track 0 side 0 sector 2: recovered from revolution 2\n"
       "track 0 side 0 sector 3: data CRC error, kept as read\n"
       "track 0 side 0 sector 4: no data record, filled with 00\n"
       "track 0 side 0 sector 5: recovered from revolution 2\n"
       "track 0 side 0 sector 7: not found, filled with 00\n"
       "track 0 side 0 sector 8: data CRC error, weak (2 reads differ), the first kept as read\n"
       "track 0 side 0 sector 6: read well in revolution 1 and revolution 2 with other data, "
       "the first kept\n"},
      {ImageKind::kEdsk,
       "track 0 side 0 sector 2: recovered from revolution 2\n"
       "track 0 side 0 sector 3: data CRC error, kept as read and flagged\n"
       "track 0 side 0 sector 4: no data record, flagged\n"
       "track 0 side 0 sector 5: recovered from revolution 2\n"
       "track 0 side 0 sector 7: not found, left out\n"
       "track 0 side 0 sector 8: data CRC error, weak: 2 copies kept and flagged\n"
       "track 0 side 0 sector 6: read well in revolution 1 and revolution 2 with other data, "
       "the first kept\n"},
      {ImageKind::kTrackBytes,
       "track 0 side 0 sector 2: recovered from revolution 2\n"
       "track 0 side 0 sector 3: data CRC error, kept as read\n"
       "track 0 side 0 sector 4: no data record\n"
       "track 0 side 0 sector 5: recovered from revolution 2\n"
       "track 0 side 0 sector 7: not found\n"
       "track 0 side 0 sector 8: data CRC error, weak (2 reads differ), one read's track kept\n"
       "track 0 side 0 sector 6: read well in revolution 1 and revolution 2 with other data, "
       "the first kept\n"},
  };
  for (const Case& c : cases) {
    SectorTally t;
    std::ostringstream report;
    tallySide(m, 0, 0, expected, c.kind, t, report);
    EXPECT_EQ(report.str(), c.lines);
    EXPECT_EQ(t.good, 2u);
    EXPECT_EQ(t.recovered, 2u);
    // Sectors 3, 4 and 8: no data record counts as bad, not as missing.
    EXPECT_EQ(t.bad, 3u);
    // Sector 8 again, already counted as bad. Weak sectors and conflicts are counted beside the
    // outcomes, so the expected total is 2 + 2 + 3 + 1 = 8.
    EXPECT_EQ(t.weak, 1u);
    EXPECT_EQ(t.missing, 1u);
    EXPECT_EQ(t.conflicts, 1u);
    EXPECT_EQ(t.expected(), 8u);
    EXPECT_FALSE(t.allGood());
  }
}

// The ID says head 0 but the sector was read on side 1. Without the note, the line would hide that
// the two disagree.
TEST(SectorTally, TheIdsHeadIsShownWhereItIsNotTheSides) {
  SideMerge m;
  mergeSideRead(m, sideOf({sector(9, SectorState::kDataCrcError, 1, 0, 0)}), "r1");
  SectorTally t;
  std::ostringstream report;
  tallySide(m, 0, 1, {{9, 1}}, ImageKind::kRaw, t, report);
  EXPECT_EQ(report.str(), "track 0 side 1 sector 9 (ID head 0): data CRC error, kept as read\n");
}

// A disk of one side whose cylinders show these sector numbers (size code
// 1), each good in the one read merged.
DiskMerge showing(const std::vector<std::vector<uint8_t>>& cylinders) {
  DiskRead d;
  d.cylinders = static_cast<uint32_t>(cylinders.size());
  // With one side, adding a side per cylinder already gives the track order the disk needs, so
  // index and cylinder are the same.
  d.sides = 1;
  for (size_t c = 0; c < cylinders.size(); ++c) {
    SideRead side;
    for (uint8_t r : cylinders[c])
      side.sectors.push_back(sector(r, SectorState::kGood, r, static_cast<uint8_t>(c)));
    d.tracks.push_back(side);
  }
  DiskMerge m;
  mergeDiskRead(m, d, "r1");
  return m;
}

// Drops the size code, so a test that cares about sizes has to choose numbers that show the
// difference.
std::vector<uint8_t> numbersOf(const std::vector<SectorKey>& keys) {
  std::vector<uint8_t> out;
  for (const SectorKey& k : keys) out.push_back(k.sector);
  return out;
}

// A side is expected to hold its own sectors and those its neighbours agree on. At either end of
// the disk, the nearest cylinder and the one beyond it stand in for the two neighbours.
TEST(ExpectedSectors, ASideAndWhatItsNeighboursOfOneFormatAllShow) {
  struct Case {
    const char* what;
    std::vector<std::vector<uint8_t>> cylinders;
    uint32_t cylinder;
    std::vector<uint8_t> expected;
  };
  // Agreement keeps out strays: 4 on one neighbour alone is not expected, nor is 10 on cylinder 1
  // when cylinder 2 lacks it. A blank neighbour steps aside and lets the other decide, but one of
  // another format does not: beside 41h and 42h, sector 2 is not expected though cylinder 0 shows
  // it.
  const Case cases[] = {
      {"a sector lost between two tracks that hold it", {{1, 2, 3}, {1, 3}, {1, 2, 3}}, 1, {1, 2, 3}},
      {"only what both neighbours show", {{1, 2, 3, 4}, {1, 3}, {1, 2, 3}}, 1, {1, 2, 3}},
      {"the first track, by its one neighbour", {{2, 3}, {1, 2, 3}}, 0, {1, 2, 3}},
      {"the first track, by its neighbour and the one beyond",
       {{1, 2, 3}, {1, 2, 3, 10}, {1, 2, 3}}, 0, {1, 2, 3}},
      {"the last track, the same way", {{1, 2}, {1, 2}, {1, 2, 10}, {1, 2}}, 3, {1, 2}},
      {"an unformatted neighbour says nothing", {{}, {1, 3}, {1, 2, 3}}, 1, {1, 2, 3}},
      {"a track of another format between two", {{1, 2, 3}, {0x41, 0x43}, {1, 2, 3}}, 1, {0x41, 0x43}},
      {"a track of another format beside one", {{1, 2, 3}, {1, 3}, {0x41, 0x42}}, 1, {1, 3}},
      {"a blank side between two of one format", {{1, 2}, {}, {1, 2}}, 1, {1, 2}},
      {"a blank side between two formats", {{1, 2}, {}, {0x41}}, 1, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(numbersOf(expectedSectors(showing(c.cylinders), c.cylinder, 0)), c.expected) << c.what;
  // Another size is another sector.
  DiskMerge m = showing({{1, 2}, {1}, {1, 2}});
  // Cylinder 0 now shows number 2 with size code 2 and cylinder 2 shows it with size code 1. They
  // no longer agree, so cylinder 1 is expected to hold sector 1 alone.
  m.at(0, 0).side.sectors[1].sizeCode = 2;
  EXPECT_EQ(numbersOf(expectedSectors(m, 1, 0)), (std::vector<uint8_t>{1}));
}

TEST(DiskTally, AsReadCountsWhatEachSideAndItsNeighboursShow) {
  // Tracks of nine sectors numbered 41-49 hex and tracks of five: nothing
  // is missing that its own track never had, but sector 2 lost on cylinder
  // 3 between two tracks that hold it is.
  const DiskMerge m = showing({{0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49},
                               {1, 2, 3, 4, 5},
                               {1, 2, 3, 4, 5},
                               {1, 3, 4, 5},
                               {1, 2, 3, 4, 5},
                               {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49}});
  std::ostringstream report;
  const SectorTally t = tallyAsRead(m, ImageKind::kEdsk, report);
  EXPECT_EQ(report.str(), "track 3 side 0 sector 2: not found, left out\n");
  // 9 + 5 + 5 + 4 + 5 + 9 sectors were read; the one lost on cylinder 3 brings the expected total
  // to 38.
  EXPECT_EQ(t.good, 37u);
  EXPECT_EQ(t.missing, 1u);
  EXPECT_EQ(t.expected(), 38u);
}

// Cylinders of sectors 1-3 and, at 2 and 3, sides read without one mark.
DiskMerge withUnformatted() {
  // Holding no sectors is not enough to be unformatted. The marks must say that none was found, so
  // they are set here for each cylinder.
  DiskMerge m = showing({{1, 2, 3}, {1, 2, 3}, {}, {}, {1, 2, 3}});
  for (uint32_t c = 0; c < m.cylinders; ++c)
    m.at(c, 0).side.marks = m.at(c, 0).side.sectors.empty() ? SideMarks::kNone : SideMarks::kSome;
  return m;
}

// The same disk is counted in two ways. As read, the two blank sides expect nothing and the disk
// is all good; as a raw image, their places exist in the file and must be filled, so it is not.
TEST(DiskTally, AnUnformattedSideHoldsNoSectorToMissButARawImageClaimsItsPlaces) {
  const DiskMerge m = withUnformatted();
  EXPECT_TRUE(expectedSectors(m, 2, 0).empty());
  std::ostringstream report;
  SectorTally t = tallyAsRead(m, ImageKind::kEdsk, report);
  EXPECT_EQ(report.str(), "");
  // Three formatted cylinders of three sectors.
  EXPECT_EQ(t.good, 9u);
  EXPECT_EQ(t.unformatted, 2u);
  EXPECT_TRUE(t.allGood());
  EXPECT_EQ(describeCounts(t, "a later read"),
            "9 good, 0 recovered from a later read, 0 bad, 0 missing; 2 track side(s) unformatted");

  // A raw image of five cylinders claims three sectors on each: filled,
  // one line a side, whether or not every place is expected.
  const SectorGeometry g{5, 1, 1, 3, 1};
  for (const bool everyPlace : {false, true}) {
    std::ostringstream raw;
    t = tallyRawImage(m, g, everyPlace, raw);
    EXPECT_EQ(raw.str(),
              "track 2 side 0: unformatted, its 3 place(s) in the image filled with 00\n"
              "track 3 side 0: unformatted, its 3 place(s) in the image filled with 00\n")
        << everyPlace;
    EXPECT_EQ(t.missing, 0u);
    EXPECT_EQ(t.emptyPlaces, 0u);
    // Two blank sides x 3 places. They have a count of their own, so they show up neither as
    // missing nor as empty, whichever way places are expected.
    EXPECT_EQ(t.unformattedPlaces, 6u);
    EXPECT_FALSE(t.allGood());
  }
  // A geometry that ends before them leaves nothing to claim.
  std::ostringstream shorter;
  // Two cylinders end the image before cylinder 2, the first blank one, so no blank side has a
  // place in it.
  t = tallyRawImage(m, SectorGeometry{2, 1, 1, 3, 1}, true, shorter);
  EXPECT_EQ(t.unformattedPlaces, 0u);
}

TEST(DiskTally, ASideIsUnformattedOnlyWhenNoReadOfItFoundAMark) {
  // A second read finds a mark on cylinder 2 (an ID whose CRC failed, say):
  // the side is formatted, and lacks what its neighbours hold.
  DiskMerge m = withUnformatted();
  DiskRead again = diskOf(5, 1, {});
  // The second read holds no sectors anywhere. Marks are what it adds: none on four cylinders,
  // some on cylinder 2.
  for (SideRead& side : again.tracks) side.marks = SideMarks::kNone;
  again.tracks[2].marks = SideMarks::kSome;
  mergeDiskRead(m, again, "r2");
  // A read that lacks a side tells nothing of it.
  mergeDiskRead(m, diskOf(1, 1, {}), "r3");
  // One read that found a mark outweighs another that found none. Cylinder 3 had none in both
  // reads that covered it, and r3, which ends after cylinder 0, changes nothing there.
  EXPECT_FALSE(m.at(2, 0).side.unformatted());
  EXPECT_TRUE(m.at(3, 0).side.unformatted());
  std::ostringstream report;
  const SectorTally t = tallyAsRead(m, ImageKind::kEdsk, report);
  // Cylinder 2 now counts as formatted. Cylinder 3 beside it is blank and steps aside, so cylinder
  // 1 decides, and its sectors 1 to 3 are the ones missing.
  EXPECT_EQ(t.missing, 3u) << report.str();
  EXPECT_EQ(t.unformatted, 1u);
}

// Side 0:0 holds the three sectors the image takes, then three it cannot: a number too high,
// another size and a second sector 1. The order matters, since the first sector 1 of the right
// size gets the place.
TEST(DiskTally, ARawImageSaysWhatItCannotHold) {
  // Two cylinders of two sides; the image is 1 x 1 x 3 x 256 from sector 1.
  SectorRead otherTrack = sector(2, SectorState::kGood, 2, 39);
  SectorRead deleted = sector(3, SectorState::kGood, 3);
  deleted.deleted = true;
  const DiskRead d = diskOf(2, 2,
                            {{sector(1, SectorState::kGood, 1), otherTrack, deleted,
                              sector(4, SectorState::kGood, 4), sector(1, SectorState::kGood, 1, 0, 0, 2),
                              sector(1, SectorState::kGood, 5)},
                             {sector(1, SectorState::kGood, 1, 0, 1)},
                             {sector(1, SectorState::kGood, 1, 1), sector(2, SectorState::kGood, 1, 1)}});
  DiskMerge m;
  mergeDiskRead(m, d, "r1");
  const SectorGeometry g{1, 1, 1, 3, 1};
  std::ostringstream report;
  const SectorTally t = tallyRawImage(m, g, true, report);
  EXPECT_EQ(report.str(),
            "track 0 side 0 sector 2: its ID names track 39, held in this track's place\n"
            "track 0 side 0 sector 3: deleted data, held as data\n"
            "track 0 side 0 sector 4: sector number outside the image's geometry (1 to 3), left out\n"
            "track 0 side 0 sector 1: size code 2 (512 bytes), the image holds 256-byte sectors, "
            "left out\n"
            "track 0 side 0 sector 1: a second sector with this ID, left out\n"
            "track 0 side 1: 1 sector(s) on a track side outside the image's geometry, left out\n"
            "track 1 side 0: 2 sector(s) on a track side outside the image's geometry, left out\n");
  // A wrong track in the ID or a deleted mark earns a line in the report, yet the sector still
  // fills its place and counts as good.
  EXPECT_EQ(t.good, 3u);
  // Three from side 0:0, one from side 0:1 and two from side 1:0.
  EXPECT_EQ(t.leftOut, 6u);
  EXPECT_EQ(t.otherTrack, 1u);
  // The three places are filled with good data, but the disk held more than the image does.
  EXPECT_FALSE(t.allGood());
}

TEST(DiskTally, ARawImageOfTheSidesGeometryExpectsOnlyWhatTheyShow) {
  // Nine sectors on side 0, ten on side 1: the image holds ten a side, and
  // side 0's tenth place is empty, not missing.
  DiskRead d = diskOf(2, 2, {});
  for (uint32_t c = 0; c < 2; ++c)
    for (uint32_t s = 0; s < 2; ++s)
      for (uint8_t r = 1; r <= (s == 0 ? 9 : 10); ++r)
        d.tracks[c * 2 + s].sectors.push_back(
            sector(r, SectorState::kGood, r, static_cast<uint8_t>(c), static_cast<uint8_t>(s), 2));
  // One size for the whole disk has to suit the fuller side: cylinders, sides, first number,
  // sectors a side, size code.
  const std::optional<SectorGeometry> g = heldGeometry(d);
  ASSERT_TRUE(g);
  EXPECT_EQ(*g, (SectorGeometry{2, 2, 1, 10, 2}));
  DiskMerge m;
  mergeDiskRead(m, d, "r1");
  std::ostringstream report;
  SectorTally t = tallyRawImage(m, *g, false, report);
  EXPECT_EQ(report.str(), "");
  // 2 cylinders x (9 + 10) sectors. The image has 2 x 2 x 10 = 40 places, and the two left over
  // are the tenth on side 0 of each cylinder.
  EXPECT_EQ(t.good, 38u);
  EXPECT_EQ(t.emptyPlaces, 2u);
  EXPECT_TRUE(t.allGood());
  // Every place expected (a layout given): those are missing.
  t = tallyRawImage(m, *g, true, report);
  // The flag moves the same two places from empty to missing; nothing else about the disk has
  // changed.
  EXPECT_EQ(t.missing, 2u);
  EXPECT_EQ(t.emptyPlaces, 0u);
}

TEST(SectorGeometry, HeldByTheSidesOfTheCommonestSize) {
  struct Case {
    const char* what;
    std::vector<std::vector<uint8_t>> cylinders;
    SectorGeometry geometry;
  };
  // A number must be on enough sides to widen the range: one side in four is enough, as sector 3
  // shows, but one in five is not, so the stray sector 0 is ignored. When no number passes, as in
  // the last case, the whole span counts: C1h to C9h is 9 sectors.
  const Case cases[] = {
      {"a tenth sector on half the tracks", {{1, 2, 3}, {1, 2, 3, 4}, {1, 2, 3}, {1, 2, 3, 4}},
       {4, 1, 1, 4, 1}},
      {"a sector added to one track of five", {{1, 2, 3}, {0, 1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
       {5, 1, 1, 3, 1}},
      {"a sector lost on most tracks", {{1, 2}, {1, 2}, {1, 2}, {1, 2, 3}}, {4, 1, 1, 3, 1}},
      {"numbers that no two tracks share", {{0xC1}, {0xC3}, {0xC5}, {0xC7}, {0xC9}}, {5, 1, 0xC1, 9, 1}},
  };
  for (const Case& c : cases) {
    const DiskMerge m = showing(c.cylinders);
    EXPECT_EQ(heldGeometry(mergedSectors(m)), c.geometry) << c.what;
  }
  // The size most sectors have.
  const DiskRead mixed = diskOf(2, 1,
                                {{sector(1, SectorState::kGood, 0, 0, 0, 3), sector(2, SectorState::kGood, 0, 0, 0, 3)},
                                 {sector(1, SectorState::kGood), sector(2, SectorState::kGood),
                                  sector(3, SectorState::kGood)}});
  // Three sectors of size code 1 outvote two of size code 3. Cylinder 0 has none of that size, yet
  // the geometry still covers it.
  EXPECT_EQ(heldGeometry(mixed), (SectorGeometry{2, 1, 1, 3, 1}));
  // With no sector read there is no size or range to take, so no geometry comes back.
  EXPECT_FALSE(heldGeometry(diskOf(3, 2, {})));
}

}  // namespace
}  // namespace brantor_tools
