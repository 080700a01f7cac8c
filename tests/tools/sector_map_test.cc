#include <vector>

#include <gtest/gtest.h>

#include "synth/disk_plan.h"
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
  EXPECT_EQ(map.sizeCode, 2);
  const struct {
    uint8_t track, side, sector;
    SectorState state;
  } cases[] = {
      {0, 0, 3, SectorState::kIdCrc},      {0, 1, 4, SectorState::kDataCrc},
      {1, 0, 5, SectorState::kDeleted},    {1, 1, 6, SectorState::kWrongTrack},
      {2, 0, 2, SectorState::kMissing},    {2, 1, 12, SectorState::kGood},
      {2, 1, 8, SectorState::kNoData},     {0, 0, 1, SectorState::kGood},
      {3, 0, 9, SectorState::kGood},
  };
  for (const auto& c : cases) {
    const SideMap& s = sideOf(map, c.track, c.side);
    const auto at = s.sectors.find(c.sector);
    ASSERT_NE(at, s.sectors.end()) << unsigned{c.track} << ":" << unsigned{c.side} << ":"
                                   << unsigned{c.sector};
    EXPECT_EQ(at->second, c.state) << unsigned{c.track} << ":" << unsigned{c.side} << ":"
                                   << unsigned{c.sector} << " is " << stateName(at->second);
  }
  EXPECT_TRUE(sideOf(map, 3, 1).noData);
  EXPECT_TRUE(sideOf(map, 3, 1).sectors.empty());
  EXPECT_EQ(map.noDataSides, 1u);
}

TEST(SectorMap, UsualSetsRowsAndCounts) {
  const DiskMap map = mapDisk(faultyDisk(), SyncRule::kOneA1);
  const std::vector<uint8_t> oneToNine = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(map.usual[0], oneToNine);
  EXPECT_EQ(map.usual[1], oneToNine);  // sector 12 is on one side of three
  EXPECT_EQ(map.rows[0], oneToNine);
  std::vector<uint8_t> withExtra = oneToNine;
  withExtra.push_back(12);
  EXPECT_EQ(map.rows[1], withExtra);
  // 7 sides with data, 9 usual sectors each, and the extra one.
  const std::array<size_t, kSectorStates> counts = {58, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(map.counts, counts);
}

}  // namespace
}  // namespace brantor_tools
