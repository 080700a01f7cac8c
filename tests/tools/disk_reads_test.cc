// Sectors as read from UDI images, merged over several reads, and the
// geometry they give.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sectors/disk_reads.h"
#include "sectors/sector_geometry.h"
#include "udi/crc16.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

Layout layoutOf(const char* text) {
  Layout l;
  EXPECT_TRUE(parseLayout(text, l)) << text;
  return l;
}

// The disk as brantor would store it, with its false sync bytes.
UdiImage imageOf(const Layout& l, const std::vector<uint8_t>& sectors, const Faults& faults = {}) {
  UdiImage image;
  image.lastCylinder = static_cast<uint8_t>(l.tracks - 1);
  image.lastSide = static_cast<uint8_t>(l.sides - 1);
  image.tracks = tool_tests::perfectDisk(l, sectors, faults);
  for (UdiTrack& t : image.tracks) tool_tests::imitateFalseSync(t);
  return image;
}

std::vector<uint8_t> numbers(const std::vector<SectorRead>& sectors) {
  std::vector<uint8_t> out;
  for (const SectorRead& s : sectors) out.push_back(s.sector);
  return out;
}

std::vector<uint8_t> dataOf(const Layout& l, const std::vector<uint8_t>& sectors, uint32_t track,
                            uint32_t side, uint32_t sector) {
  const auto at = sectors.begin() + static_cast<std::ptrdiff_t>(sectorOffset(l, track, side, sector));
  return {at, at + l.sectorSize};
}

TEST(DiskReads, EverySectorInTrackOrderWithWhatWentWrong) {
  const Layout l = layoutOf("4x2x9x512");
  const std::vector<uint8_t> sectors = seededSectors(l, 3);
  Faults f;
  f.badIdCrc = {{1, 0, 2}};
  f.badDataCrc = {{1, 0, 3}};
  f.deleted = {{1, 0, 4}};
  f.extra = {{1, 0, 0}};
  f.wrongTrack = {{{1, 0, 5}, 39}};
  const DiskRead disk = readDisk(imageOf(l, sectors, f), 7);
  ASSERT_EQ(disk.cylinders, 4u);
  ASSERT_EQ(disk.sides, 2u);
  ASSERT_EQ(disk.tracks.size(), 8u);
  EXPECT_EQ(disk.at(0, 1).trackBytes, 6250u + 9 * 2);  // a false sync byte before each mark
  const SideRead& side = disk.at(1, 0);
  // A sector whose ID CRC fails is not there; the extra one comes last.
  EXPECT_EQ(numbers(side.sectors), (std::vector<uint8_t>{1, 3, 4, 5, 6, 7, 8, 9, 0}));
  for (const SectorRead& s : side.sectors) {
    SCOPED_TRACE(unsigned{s.sector});
    EXPECT_EQ(s.input, 7u);
    EXPECT_EQ(s.side, 0);
    EXPECT_EQ(s.sizeCode, 2);
    EXPECT_EQ(s.track, s.sector == 5 ? 39 : 1);
    EXPECT_EQ(s.state, s.sector == 3 ? SectorState::kDataCrcError : SectorState::kGood);
    EXPECT_EQ(s.deleted, s.sector == 4);
    if (s.sector != 0) {
      EXPECT_EQ(s.data, dataOf(l, sectors, 1, 0, s.sector));
    }
  }
}

TEST(DiskReads, AnIdWithoutItsDataHasNone) {
  const Layout l = layoutOf("1x1x9x512");
  UdiImage image = imageOf(l, seededSectors(l, 3));
  UdiTrack& track = image.tracks[0];
  // Break the data mark of the first sector; cut the track inside the
  // data of the last.
  const auto firstData = std::find(track.bytes.begin(), track.bytes.end(), 0xFB);
  *firstData = 0x00;
  const auto lastData = std::find(track.bytes.rbegin(), track.bytes.rend(), 0xFB).base();
  track.bytes.erase(lastData + 100, track.bytes.end());
  track.sync.resize(track.bytes.size());
  const SideRead side = readDisk(image, 0).tracks[0];
  ASSERT_EQ(side.sectors.size(), 9u);
  EXPECT_EQ(side.sectors.front().state, SectorState::kNoData);
  EXPECT_TRUE(side.sectors.front().data.empty());
  EXPECT_EQ(side.sectors.back().state, SectorState::kNoData);
  EXPECT_TRUE(side.sectors.back().data.empty());
  EXPECT_EQ(side.sectors[4].state, SectorState::kGood);
}

SectorRead copy(uint8_t sector, SectorState state, uint8_t fill, uint32_t input = 0) {
  SectorRead s;
  s.sector = sector;
  s.sizeCode = 1;
  s.state = state;
  if (state != SectorState::kNoData) s.data.assign(256, fill);
  s.input = input;
  return s;
}

TEST(DiskReads, PickTakesTheFirstGoodCopyElseOneWithData) {
  SideRead side;
  side.sectors = {copy(1, SectorState::kNoData, 0), copy(1, SectorState::kDataCrcError, 1),
                  copy(1, SectorState::kGood, 2), copy(1, SectorState::kGood, 3),
                  copy(2, SectorState::kNoData, 4), copy(2, SectorState::kDataCrcError, 5),
                  copy(3, SectorState::kNoData, 6)};
  EXPECT_EQ(pickSector(side, 1, 1), &side.sectors[2]);
  EXPECT_EQ(pickSector(side, 2, 1), &side.sectors[5]);
  EXPECT_EQ(pickSector(side, 3, 1), &side.sectors[6]);
  EXPECT_EQ(pickSector(side, 4, 1), nullptr);
  EXPECT_EQ(pickSector(side, 1, 2), nullptr);  // another size is another sector
}

DiskRead oneSide(std::vector<SectorRead> sectors) {
  DiskRead d;
  d.cylinders = 1;
  d.sides = 1;
  d.tracks.resize(1);
  d.tracks[0].sectors = std::move(sectors);
  return d;
}

TEST(SectorGeometry, WhatMostSidesCarry) {
  const Layout l = layoutOf("6x2x9x512");
  Faults f;
  f.extra = {{0, 0, 0}, {1, 1, 20}};  // two sides of another shape
  f.badIdCrc = {{2, 0, 9}};         // and one more
  UdiImage image = imageOf(l, seededSectors(l, 1), f);
  // Tracks 4 and 5 unformatted, and side 1 of track 3.
  for (UdiTrack& t : image.tracks)
    if (t.cylinder >= 4 || (t.cylinder == 3 && t.side == 1)) {
      std::fill(t.bytes.begin(), t.bytes.end(), 0x4E);
      std::fill(t.sync.begin(), t.sync.end(), 0);
    }
  const std::optional<SectorGeometry> g = usualGeometry(readDisk(image, 0));
  ASSERT_TRUE(g);
  EXPECT_EQ(*g, (SectorGeometry{4, 2, 1, 9, 2}));
  EXPECT_EQ(describe(*g), "4 x 2 x 9 x 512 from sector 1");
  EXPECT_EQ(g->imageBytes(), 4u * 2 * 9 * 512);

  // Only side 0 formatted: one side. Nothing formatted: no geometry.
  for (UdiTrack& t : image.tracks)
    if (t.side == 1) std::fill(t.sync.begin(), t.sync.end(), 0);
  EXPECT_EQ(usualGeometry(readDisk(image, 0))->sides, 1u);
  for (UdiTrack& t : image.tracks) std::fill(t.sync.begin(), t.sync.end(), 0);
  EXPECT_FALSE(usualGeometry(readDisk(image, 0)));
}

TEST(SectorGeometry, SectorNumbersNeedNotStartAtOne) {
  DiskRead d = oneSide({});
  for (uint8_t r = 0xC1; r <= 0xC9; ++r) d.tracks[0].sectors.push_back(copy(r, SectorState::kGood, r));
  EXPECT_EQ(*usualGeometry(d), (SectorGeometry{1, 1, 0xC1, 9, 1}));
}

// A side is unformatted unless some mark on it is more than noise: two
// sync bytes A1 before it, or a record whose CRC holds.
TEST(DiskReads, ASideWithoutAMarkBeyondNoiseIsUnformatted) {
  struct Piece {
    uint8_t value;
    bool sync = false;
  };
  using Pieces = std::vector<Piece>;
  const uint8_t id[4] = {0, 0, 1, 1};
  const uint16_t crc = recordCrc(0xFE, id, 4);
  const Pieces goodId = {{0xFE}, {0}, {0}, {1}, {1},
                         {static_cast<uint8_t>(crc >> 8)}, {static_cast<uint8_t>(crc)}};
  const Pieces badId = {{0xFE}, {0}, {0}, {1}, {1}, {0x12}, {0x34}};
  auto after = [](Pieces syncs, const Pieces& record) {
    syncs.insert(syncs.end(), record.begin(), record.end());
    return syncs;
  };
  const struct {
    const char* what;
    Pieces bytes;
    SideMarks marks;
  } cases[] = {
      {"nothing but gap", {}, SideMarks::kNone},
      {"an ID after one sync byte, its CRC failed", after({{0xA1, true}}, badId), SideMarks::kNone},
      {"an ID after two", after({{0xA1, true}, {0xA1, true}}, badId), SideMarks::kSome},
      {"an ID after A1 bytes not flagged", after({{0xA1}, {0xA1}, {0xA1, true}}, badId),
       SideMarks::kNone},
      {"a good ID after one", after({{0xA1, true}}, goodId), SideMarks::kSome},
      {"a data mark alone after two", {{0xA1, true}, {0xA1, true}, {0xFB}}, SideMarks::kSome},
      {"a data mark alone after one", {{0xA1, true}, {0xFB}}, SideMarks::kNone},
  };
  for (const auto& c : cases) {
    UdiTrack track;
    track.bytes.assign(200, 0x4E);
    track.sync.assign(200, 0);
    for (size_t i = 0; i < c.bytes.size(); ++i) {
      track.bytes[40 + i] = c.bytes[i].value;
      track.sync[40 + i] = c.bytes[i].sync ? 1 : 0;
    }
    EXPECT_EQ(readSide(track, 0).marks, c.marks) << c.what;
  }
}

}  // namespace
}  // namespace brantor_tools
