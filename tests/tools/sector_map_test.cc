#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "synth/disk_plan.h"
#include "synth/track_formats.h"
#include "sectors/sector_map.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

const SideMap& sideOf(const DiskMap& map, uint8_t cylinder, uint8_t side) {
  for (const SideMap& s : map.sides)
    if (s.cylinder == cylinder && s.side == side) return s;
  ADD_FAILURE() << "no side " << unsigned{cylinder} << ":" << unsigned{side};
  return map.sides.front();
}

// A disk as the converter writes it, with one fault of every kind planted,
// one data mark no reader can find and one side that holds nothing.
UdiImage faultyDisk() {
  Layout l;
  EXPECT_TRUE(parseLayout("4x2x9x512", l));
  Faults f;
  f.badIdCrc = {{0, 0, 3}};
  f.badDataCrc = {{0, 1, 4}};
  f.deleted = {{1, 0, 5}};
  f.wrongTrack = {{{1, 1, 6}, 7}};
  f.missing = {{2, 0, 2}};
  f.extra = {{2, 1, 12}};
  UdiImage image;
  image.tracks = tool_tests::perfectDisk(l, seededSectors(l, 4), f);
  for (UdiTrack& t : image.tracks) tool_tests::imitateFalseSync(t);
  UdiTrack& lost = image.tracks[2 * 2 + 1];
  for (const UdiRecord& r : findRecords(lost, SyncRule::kOneA1))
    if (!r.isId() && r.sector == 8)
      for (size_t i = r.markIndex - 4; i < r.markIndex; ++i) lost.sync[i] = 0;
  UdiTrack& blank = image.tracks[3 * 2 + 1];
  std::fill(blank.bytes.begin(), blank.bytes.end(), 0x4E);
  std::fill(blank.sync.begin(), blank.sync.end(), 0);
  return image;
}

TEST(SectorMap, EveryPlantedFaultHasItsState) {
  const DiskMap map = mapDisk(faultyDisk(), SyncRule::kOneA1);
  EXPECT_EQ(map.cylinders, 4u);
  EXPECT_EQ(map.sideCount, 2u);
  ASSERT_EQ(map.formats.size(), 1u);
  EXPECT_EQ(map.formats[0].sizeCode, 2);
  const struct {
    uint8_t track, side, sector;
    MapState state;
  } cases[] = {
      {0, 0, 3, MapState::kIdCrc},      {0, 1, 4, MapState::kDataCrc},
      {1, 0, 5, MapState::kDeleted},    {1, 1, 6, MapState::kWrongTrack},
      {2, 0, 2, MapState::kMissing},    {2, 1, 12, MapState::kGood},
      {2, 1, 8, MapState::kNoData},     {0, 0, 1, MapState::kGood},
      {3, 0, 9, MapState::kGood},
  };
  for (const auto& c : cases) {
    const SideMap& s = sideOf(map, c.track, c.side);
    const auto at = s.sectors.find(c.sector);
    ASSERT_NE(at, s.sectors.end()) << unsigned{c.track} << ":" << unsigned{c.side} << ":"
                                   << unsigned{c.sector};
    EXPECT_EQ(at->second.state, c.state) << unsigned{c.track} << ":" << unsigned{c.side} << ":"
                                         << unsigned{c.sector} << " is "
                                         << stateName(at->second.state);
  }
  // Not one mark on it: unformatted, which is no side with data lost.
  EXPECT_TRUE(sideOf(map, 3, 1).noData);
  EXPECT_TRUE(sideOf(map, 3, 1).unformatted);
  EXPECT_TRUE(sideOf(map, 3, 1).sectors.empty());
  EXPECT_EQ(map.unformattedSides, 1u);
  EXPECT_EQ(map.noDataSides, 0u);
}

TEST(SectorMap, UsualSetsRowsAndCounts) {
  const DiskMap map = mapDisk(faultyDisk(), SyncRule::kOneA1);
  const std::vector<uint8_t> oneToNine = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_EQ(map.formats.size(), 1u);
  EXPECT_EQ(map.formats[0].sectors, oneToNine);  // sector 12 is on one side of seven
  EXPECT_EQ(map.formats[0].sides, 7u);
  EXPECT_EQ(map.rows[0], oneToNine);
  std::vector<uint8_t> withExtra = oneToNine;
  withExtra.push_back(12);
  EXPECT_EQ(map.rows[1], withExtra);
  // 7 sides with data, 9 usual sectors each, and the extra one.
  const std::array<size_t, kSectorStates> counts = {58, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(map.counts, counts);
}

// A disk of two formats as a perfect reader stores it: nine sectors 41h-49h
// on most tracks, five of 1 KB numbered 1-5 on tracks 2 and 3, side 1 with
// head 0 in its IDs, and a few faults.
UdiImage mixedDisk(const char* tracks = "0-5:9x512@0x41") {
  DiskFormats d;
  EXPECT_TRUE(parseLayout("6x2x9x512", d.layout));
  FormatRange usual;
  FormatRange large;
  EXPECT_TRUE(parseFormatRange(tracks, d.layout, usual));
  EXPECT_TRUE(parseFormatRange("2-3:5x1024", d.layout, large));
  d.ranges = {usual, large};
  d.side1Head = 0;
  Faults f;
  f.missing = {{1, 0, 0x49}, {3, 1, 5}};
  f.badIdCrc = {{4, 1, 0x41}};
  UdiImage image;
  const std::vector<uint8_t> sectors = seededSectors(d, 8);
  for (uint32_t t = 0; t < 6; ++t)
    for (uint32_t s = 0; s < 2; ++s) {
      Layout l = d.layout;
      l.gap3 = d.formatOf(t, s).gap3;
      TrackBytes bytes;
      EXPECT_TRUE(buildTrack(l, planTrackSide(d, sectors, f, 1, t, s), bytes));
      image.tracks.push_back(tool_tests::perfectTrack(bytes, uint8_t(t), uint8_t(s)));
    }
  return image;
}

TEST(SectorMap, EachSideIsJudgedByItsOwnFormat) {
  const DiskMap map = mapDisk(mixedDisk(), SyncRule::kOneA1);
  ASSERT_EQ(map.formats.size(), 2u);
  EXPECT_EQ(map.formats[0].sectors,
            (std::vector<uint8_t>{0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49}));
  EXPECT_EQ(map.formats[0].sizeCode, 2);
  EXPECT_EQ(map.formats[0].sides, 8u);
  EXPECT_TRUE(map.formats[0].hexNumbers);
  EXPECT_EQ(map.formats[1].sectors, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(map.formats[1].sizeCode, 3);
  EXPECT_FALSE(map.formats[1].hexNumbers);
  // Only the two sectors taken away are missing; no track shows the other
  // format's numbers.
  std::vector<std::string> missing;
  for (const SideMap& side : map.sides) {
    const bool large = side.cylinder == 2 || side.cylinder == 3;
    EXPECT_EQ(side.format, large ? 1u : 0u) << unsigned{side.cylinder} << ":" << unsigned{side.side};
    EXPECT_EQ(side.sectors.size(), large ? 5u : 9u);
    for (const auto& [number, sector] : side.sectors) {
      if (sector.state == MapState::kMissing)
        missing.push_back(std::to_string(side.cylinder) + ":" + std::to_string(side.side) + ":" +
                          sectorLabel(map, number));
      else
        EXPECT_EQ(sector.idHead, 0) << "head as read";
    }
  }
  EXPECT_EQ(missing, (std::vector<std::string>{"1:0:49h", "3:1:5"}));
  // 8 sides of 9 and 4 of 5: one ID CRC error, two missing.
  EXPECT_EQ(countsLine(map), "92 sectors: 89 good, 1 ID CRC error, 2 missing; 0 side(s) with no data");
  EXPECT_EQ(formatsLine(map),
            "9 x 512 (sectors 41h-49h) on 8 sides, 5 x 1024 (sectors 1-5) on 4 sides");
}

TEST(SectorMap, SectorNumbersAsTheirFormatsCountThem) {
  const DiskMap hex = mapDisk(mixedDisk("0-5:9x512@0xC1"), SyncRule::kOneA1);
  EXPECT_EQ(sectorLabel(hex, 0xC1), "C1h");
  EXPECT_EQ(sectorLabel(hex, 5), "5");
  EXPECT_EQ(sectorLabel(hex, 16), "16");
  EXPECT_EQ(sectorLabel(hex, 0xF7), "F7h");  // a number no format holds
  // A format that counts past 31 from 1 keeps counting in decimal.
  DiskMap decimal;
  decimal.formats = {MapFormat{2, {}, 1, false}};
  for (uint8_t n = 1; n <= 36; ++n) decimal.formats[0].sectors.push_back(n);
  EXPECT_EQ(sectorLabel(decimal, 36), "36");
  EXPECT_EQ(sectorLabel(decimal, 37), "25h");
}

}  // namespace
}  // namespace brantor_tools
