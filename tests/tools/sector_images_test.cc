// The sector images written from a disk's reads: raw (TRD, IMG) and
// Extended DSK, and the tally of what became of each sector.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sectors/edsk_image.h"
#include "sectors/raw_sectors.h"
#include "edsk_reader.h"

namespace brantor_tools {
namespace {

using tool_tests::Edsk;
using tool_tests::EdskSector;
using tool_tests::readEdsk;

SectorRead sector(uint8_t track, uint8_t r, uint8_t n, SectorState state, uint8_t fill = 0,
                  uint32_t input = 0) {
  SectorRead s;
  s.track = track;
  s.sector = r;
  s.sizeCode = n;
  s.state = state;
  if (state != SectorState::kNoData) s.data.assign(size_t{128} << n, fill);
  s.input = input;
  return s;
}

DiskRead blankDisk(uint32_t cylinders, uint32_t sides) {
  DiskRead d;
  d.cylinders = cylinders;
  d.sides = sides;
  d.tracks.resize(size_t{cylinders} * sides);
  for (SideRead& side : d.tracks) side.trackBytes = 6250;
  return d;
}

SideRead& sideOf(DiskRead& d, uint32_t cylinder, uint32_t side) {
  return d.tracks[size_t{cylinder} * d.sides + side];
}

TEST(EdskImage, EveryTrackSideAsReadWithItsStatusBytes) {
  DiskRead d = blankDisk(2, 2);
  SectorRead deleted = sector(0, 4, 1, SectorState::kGood, 0x44);
  deleted.deleted = true;
  SectorRead otherId = sector(0, 5, 2, SectorState::kGood, 0x55);
  otherId.track = 39;
  otherId.side = 1;
  sideOf(d, 0, 0).sectors = {sector(0, 1, 2, SectorState::kGood, 0x11),
                             sector(0, 2, 1, SectorState::kDataCrcError, 0x22),
                             sector(0, 3, 2, SectorState::kNoData), deleted, otherId};
  for (uint8_t r = 1; r <= 30; ++r)
    sideOf(d, 1, 0).sectors.push_back(sector(1, r, 0, SectorState::kGood, r));
  sideOf(d, 1, 1).sectors = {sector(1, 1, 3, SectorState::kGood, 0x77)};
  sideOf(d, 1, 1).trackBytes = 12500;

  std::vector<uint8_t> file;
  std::ostringstream report;
  ASSERT_TRUE(encodeEdsk(d, file, report));
  EXPECT_EQ(report.str(), "");
  Edsk edsk;
  ASSERT_EQ(readEdsk(file, edsk), "");
  EXPECT_EQ(edsk.cylinders, 2u);
  EXPECT_EQ(edsk.sides, 2u);
  ASSERT_EQ(edsk.tracks.size(), 4u);
  // No sector: a block of no sectors, which libdsk wants where a size of
  // 0 would say unformatted.
  ASSERT_TRUE(edsk.tracks[1]);
  EXPECT_TRUE(edsk.tracks[1]->sectors.empty());
  EXPECT_EQ(edsk.tracks[1]->cylinder, 0);
  EXPECT_EQ(edsk.tracks[1]->side, 1);
  // Sector list, then 512 + 256 + 0 + 256 + 512 bytes of data.
  EXPECT_EQ(file[0x34], (256 + 1536) / 256);
  EXPECT_EQ(file[0x35], 1);

  ASSERT_TRUE(edsk.tracks[0]);
  const std::vector<tool_tests::EdskSector>& s = edsk.tracks[0]->sectors;
  ASSERT_EQ(s.size(), 5u);
  struct Expected {
    uint8_t c, h, r, n, st1, st2, fill;
    size_t bytes;
  };
  const Expected expected[] = {
      {0, 0, 1, 2, 0x00, 0x00, 0x11, 512}, {0, 0, 2, 1, 0x20, 0x20, 0x22, 256},
      {0, 0, 3, 2, 0x01, 0x01, 0x00, 0},   {0, 0, 4, 1, 0x00, 0x40, 0x44, 256},
      {39, 1, 5, 2, 0x00, 0x00, 0x55, 512},
  };
  for (size_t i = 0; i < s.size(); ++i) {
    SCOPED_TRACE(i);
    const Expected& e = expected[i];
    EXPECT_EQ(s[i].c, e.c);
    EXPECT_EQ(s[i].h, e.h);
    EXPECT_EQ(s[i].r, e.r);
    EXPECT_EQ(s[i].n, e.n);
    EXPECT_EQ(s[i].st1, e.st1);
    EXPECT_EQ(s[i].st2, e.st2);
    EXPECT_EQ(s[i].data, std::vector<uint8_t>(e.bytes, e.fill));
  }
  // 30 sectors need a sector list of two units.
  ASSERT_TRUE(edsk.tracks[2]);
  EXPECT_EQ(edsk.tracks[2]->cylinder, 1);
  ASSERT_EQ(edsk.tracks[2]->sectors.size(), 30u);
  EXPECT_EQ(edsk.tracks[2]->sectors[29].data, std::vector<uint8_t>(128, 30));
  EXPECT_EQ(file[0x36], (512 + 30 * 128) / 256);
  ASSERT_TRUE(edsk.tracks[3]);
  EXPECT_EQ(edsk.tracks[3]->side, 1);
  EXPECT_EQ(edsk.tracks[3]->sizeCode, 3);
  // The data rate byte of that track block: high density.
  EXPECT_EQ(file[file.size() - 256 - 1024 + 0x12], 2);
}

TEST(EdskImage, AWeakSectorHoldsEachReadInTurnAndTwoSectorsWithOneIdBothStay) {
  DiskRead d = blankDisk(3, 1);
  SectorRead weak = sector(0, 0x48, 2, SectorState::kDataCrcError, 0xA0);
  weak.weakCopies = {std::vector<uint8_t>(512, 0xA1), std::vector<uint8_t>(512, 0xA2)};
  sideOf(d, 0, 0).sectors = {sector(0, 0x47, 2, SectorState::kGood, 0x47), weak,
                             sector(0, 0x49, 2, SectorState::kDataCrcError, 0x49)};
  // Track 1: sector 2 twice, with other data; track 2 unformatted.
  sideOf(d, 1, 0).sectors = {sector(1, 2, 2, SectorState::kGood, 0x21),
                             sector(1, 1, 2, SectorState::kGood, 0x11),
                             sector(1, 2, 2, SectorState::kGood, 0x22)};
  sideOf(d, 2, 0).marks = SideMarks::kNone;
  std::vector<uint8_t> file;
  std::ostringstream report;
  ASSERT_TRUE(encodeEdsk(d, file, report));
  EXPECT_EQ(report.str(), "");
  Edsk edsk;
  ASSERT_EQ(readEdsk(file, edsk), "");
  ASSERT_TRUE(edsk.tracks[0]);
  const std::vector<EdskSector>& t0 = edsk.tracks[0]->sectors;
  ASSERT_EQ(t0.size(), 3u);
  EXPECT_EQ(t0[1].r, 0x48);
  EXPECT_EQ(t0[1].st1, 0x20);
  EXPECT_EQ(t0[1].st2, 0x20);
  std::vector<uint8_t> copies(512, 0xA0);
  copies.insert(copies.end(), 512, 0xA1);
  copies.insert(copies.end(), 512, 0xA2);
  EXPECT_EQ(t0[1].data, copies);
  // Its neighbours stay where they were; a plain CRC error keeps one copy.
  EXPECT_EQ(t0[2].data, std::vector<uint8_t>(512, 0x49));
  EXPECT_EQ(t0[2].st1, 0x20);
  ASSERT_TRUE(edsk.tracks[1]);
  const std::vector<EdskSector>& t1 = edsk.tracks[1]->sectors;
  ASSERT_EQ(t1.size(), 3u);
  EXPECT_EQ(t1[0].r, 2);
  EXPECT_EQ(t1[0].data.front(), 0x21);
  EXPECT_EQ(t1[2].r, 2);
  EXPECT_EQ(t1[2].data.front(), 0x22);
  ASSERT_TRUE(edsk.tracks[2]);  // unformatted: a track of no sectors
  EXPECT_TRUE(edsk.tracks[2]->sectors.empty());

  // A raw image keeps the first read only.
  const std::vector<uint8_t> raw = rawSectors(d, SectorGeometry{1, 1, 0x47, 3, 2}, 0);
  EXPECT_EQ(std::vector<uint8_t>(raw.begin() + 512, raw.begin() + 1024),
            std::vector<uint8_t>(512, 0xA0));
}

TEST(EdskImage, AWeakSectorsOtherReadsGiveWayToSectorsWhereTheTrackIsFull) {
  // 31 sectors of 2 KB fill a track block all but a sector; one of them
  // weak with three reads would not fit.
  DiskRead d = blankDisk(1, 1);
  for (uint8_t r = 1; r <= 31; ++r)
    sideOf(d, 0, 0).sectors.push_back(sector(0, r, 4, SectorState::kGood, r));
  SectorRead& weak = sideOf(d, 0, 0).sectors[4];
  weak.state = SectorState::kDataCrcError;
  weak.weakCopies = {std::vector<uint8_t>(2048, 1), std::vector<uint8_t>(2048, 2)};
  std::vector<uint8_t> file;
  std::ostringstream report;
  size_t leftOut = 0;
  ASSERT_TRUE(encodeEdsk(d, file, report, &leftOut));
  EXPECT_EQ(report.str(),
            "track 0 side 0: a weak sector's other reads left out, past what an EDSK track holds\n");
  EXPECT_EQ(leftOut, 0u);
  Edsk edsk;
  ASSERT_EQ(readEdsk(file, edsk), "");
  ASSERT_EQ(edsk.tracks[0]->sectors.size(), 31u);
  EXPECT_EQ(edsk.tracks[0]->sectors[4].data, std::vector<uint8_t>(2048, 5));
}

TEST(EdskImage, WhatDoesNotFitTheFormat) {
  // 256 sectors: the count is one byte.
  DiskRead many = blankDisk(1, 1);
  for (int i = 0; i < 256; ++i)
    many.tracks[0].sectors.push_back(sector(0, static_cast<uint8_t>(i), 0, SectorState::kNoData));
  std::vector<uint8_t> file;
  std::ostringstream report;
  size_t leftOut = 0;
  ASSERT_TRUE(encodeEdsk(many, file, report, &leftOut));
  EXPECT_EQ(report.str(), "track 0 side 0: 1 sector(s) past what an EDSK track holds left out\n");
  EXPECT_EQ(leftOut, 1u);
  Edsk edsk;
  ASSERT_EQ(readEdsk(file, edsk), "");
  EXPECT_EQ(edsk.tracks[0]->sectors.size(), 255u);

  // The size table has room for 204 track sides: unformatted cylinders at
  // the end give way, formatted ones cannot.
  DiskRead tall = blankDisk(110, 2);
  for (uint32_t c = 0; c < 102; ++c) sideOf(tall, c, 0).sectors = {sector(0, 1, 1, SectorState::kGood)};
  ASSERT_TRUE(encodeEdsk(tall, file, report));
  ASSERT_EQ(readEdsk(file, edsk), "");
  EXPECT_EQ(edsk.cylinders, 102u);
  sideOf(tall, 102, 1).sectors = {sector(0, 1, 1, SectorState::kGood)};
  EXPECT_FALSE(encodeEdsk(tall, file, report));
}

// Sectors 1 to 4 of 256 bytes on one side of one track: good, good in a
// later read, bad, without data; sector 5 missing; sector 9 is not in the
// geometry.
DiskRead mixedDisk() {
  DiskRead d = blankDisk(1, 1);
  d.tracks[0].sectors = {sector(0, 9, 1, SectorState::kGood, 0x99),
                         sector(0, 1, 1, SectorState::kGood, 0x11),
                         sector(0, 3, 1, SectorState::kDataCrcError, 0x33),
                         sector(0, 2, 1, SectorState::kGood, 0x22, 2),
                         sector(0, 4, 1, SectorState::kNoData)};
  return d;
}

TEST(RawSectors, SectorsInOrderMissingOnesFilled) {
  const SectorGeometry g{1, 2, 1, 5, 1};  // side 1 is not on the disk at all
  const std::vector<uint8_t> image = rawSectors(mixedDisk(), g, 0xE5);
  ASSERT_EQ(image.size(), g.imageBytes());
  const uint8_t fills[] = {0x11, 0x22, 0x33, 0xE5, 0xE5, 0xE5, 0xE5, 0xE5, 0xE5, 0xE5};
  for (size_t i = 0; i < 10; ++i)
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + i * 256, image.begin() + (i + 1) * 256),
              std::vector<uint8_t>(256, fills[i]))
        << "sector " << i;
  EXPECT_EQ(trdosGeometry(80, 2), (SectorGeometry{80, 2, 1, 16, 1}));
  EXPECT_EQ(trdosGeometry(80, 2).imageBytes(), 655360u);
}

}  // namespace
}  // namespace brantor_tools
