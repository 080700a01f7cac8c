// The strict reader against the rules of Fuse's FD1793 model (read_id() and
// read_datamark() in its wd_fdc.c), case by case.
#include <algorithm>
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "udi/strict_reader.h"
#include "udi/udi_records.h"
#include "track_builder.h"

namespace brantor_tools {
namespace {

using tool_tests::Flagged;
using tool_tests::TrackBuilder;

const std::vector<uint8_t> kData(256, 0x5A);

std::vector<Flagged> bytes(uint8_t value, size_t count, bool sync = false) {
  return std::vector<Flagged>(count, Flagged{value, sync});
}

std::vector<Flagged> operator+(std::vector<Flagged> a, const std::vector<Flagged>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The gap 2 that brantor read behind the ID FE 00 00 0D 01 BF 61 of a clean
// disk: the false sync 14, 4E read as 12, 00 read as FF, up to the A1 run
// that frames it right again.
const std::vector<Flagged> kMisframedGap = std::vector<Flagged>{{0x14, true}} + bytes(0x12, 21) +
                                           bytes(0x1F, 1) + bytes(0xFF, 11) + bytes(0xE1, 1) +
                                           bytes(0x00, 1);

// One sector with the given bytes between the ID's CRC and the data mark's
// A1 run.
UdiTrack sectorWithGap2(const std::vector<Flagged>& gap2) {
  TrackBuilder b;
  b.put(0x4E, 10).lead().id(0, 0, 13, 1).put(gap2).sync().record(0xFB, kData).put(0x4E, 40);
  return b.track();
}

struct GapCase {
  const char* what;
  std::vector<Flagged> gap2;
  bool found;
};

TEST(StrictReader, BehindAnIdOnlyUnflagged4EThen00ComeBeforeTheDataMarkRun) {
  const GapCase cases[] = {
      {"a controller's gap 2", bytes(0x4E, 22) + bytes(0x00, 12), true},
      {"00 only", bytes(0x00, 12), true},
      {"one 00", bytes(0x00, 1), true},
      {"misframed as brantor read it", kMisframedGap, false},
      {"a flagged 4E", bytes(0x4E, 21) + bytes(0x4E, 1, true) + bytes(0x00, 12), false},
      {"a flagged 00", bytes(0x4E, 22) + bytes(0x00, 11) + bytes(0x00, 1, true), false},
      {"00 before 4E", bytes(0x00, 1) + bytes(0x4E, 22) + bytes(0x00, 12), false},
      {"another byte", bytes(0x4E, 22) + bytes(0xFF, 1) + bytes(0x00, 12), false},
      {"no 00 at all", bytes(0x4E, 22), false},
      {"nothing", {}, false},
      // The search reads 40 bytes; one that ends on 00 or 4E wants the run
      // right behind it.
      {"40 bytes then the run", bytes(0x4E, 22) + bytes(0x00, 18), true},
      {"41 bytes then the run", bytes(0x4E, 22) + bytes(0x00, 19), true},
      {"42 bytes", bytes(0x4E, 22) + bytes(0x00, 20), false},
      {"40 4E then the run", bytes(0x4E, 40), true},
      {"41 4E", bytes(0x4E, 41), false},
      {"a fourth flagged A1", bytes(0x4E, 22) + bytes(0x00, 12) + bytes(0xA1, 1, true), false},
  };
  for (const GapCase& c : cases) {
    const std::vector<UdiRecord> records = readAsStrictController(sectorWithGap2(c.gap2));
    ASSERT_FALSE(records.empty()) << c.what;
    EXPECT_TRUE(records[0].isId() && records[0].crcOk()) << c.what;
    EXPECT_EQ(records[0].dataNotFound, !c.found) << c.what;
    ASSERT_EQ(records.size(), c.found ? 2u : 1u) << c.what;
    if (c.found) {
      EXPECT_EQ(records[1].data, kData) << c.what;
      EXPECT_TRUE(records[1].crcOk()) << c.what;
      EXPECT_EQ(records[1].sector, 13) << c.what;
    }
  }
}

TEST(StrictReader, TheLenientReaderFindsTheSectorBehindAMisframedGap) {
  const UdiTrack t = sectorWithGap2(kMisframedGap);
  const std::vector<UdiRecord> lenient = findRecords(t, SyncRule::kOneA1);
  ASSERT_EQ(lenient.size(), 2u);
  EXPECT_TRUE(lenient[1].crcOk());
  const std::vector<UdiRecord> strict = findRecords(t, SyncRule::kThreeA1);
  ASSERT_EQ(strict.size(), 1u);
  EXPECT_TRUE(strict[0].dataNotFound);
}

struct IdRunCase {
  const char* what;
  std::vector<Flagged> run;  // before FE
  bool found;
};

TEST(StrictReader, AnIdIsThreeFlaggedA1AndAnUnflaggedFe) {
  // The search takes four bytes at a time once it meets a flagged A1, so a
  // longer run hides the mark unless its length is 3 more than a multiple of 4.
  const IdRunCase cases[] = {
      {"three", bytes(0xA1, 3, true), true},
      {"brantor's 14 52 A1 A1", std::vector<Flagged>{{0x14, true}, {0x52, true}} +
                                    bytes(0xA1, 2, true), false},
      {"two", bytes(0xA1, 2, true), false},
      {"four", bytes(0xA1, 4, true), false},
      {"five", bytes(0xA1, 5, true), false},
      {"seven", bytes(0xA1, 7, true), true},
      {"one unflagged", bytes(0xA1, 2, true) + bytes(0xA1, 1), false},
      {"a stray flag before", std::vector<Flagged>{{0x00, true}} + bytes(0xA1, 3, true), true},
  };
  for (const IdRunCase& c : cases) {
    TrackBuilder b;
    b.put(0x4E, 10).put(0x00, 12).put(c.run).id(1, 0, 2, 1).put(0x4E, 30);
    const std::vector<UdiRecord> records = readAsStrictController(b.track());
    ASSERT_EQ(records.size(), c.found ? 1u : 0u) << c.what;
    if (c.found) {
      EXPECT_EQ(records[0].track, 1) << c.what;
      EXPECT_EQ(records[0].sector, 2) << c.what;
      EXPECT_TRUE(records[0].crcOk()) << c.what;
    }
  }
  TrackBuilder flaggedMark;
  flaggedMark.put(0x00, 12).sync().flagged(0xFE).put({{0, false}, {0, false}, {1, false},
                                                      {1, false}, {0, false}, {0, false}});
  EXPECT_TRUE(readAsStrictController(flaggedMark.track()).empty());
}

TEST(StrictReader, DataRecords) {
  // F8 to FB are data marks; a flagged byte inside the data ends the read.
  TrackBuilder b;
  b.put(0x4E, 10);
  b.lead().id(0, 0, 1, 1).put(0x4E, 22).lead().record(0xF9, kData).put(0x4E, 24);
  b.lead().id(0, 0, 2, 1).put(0x4E, 22).lead().record(0xFB, kData, false).put(0x4E, 24);
  std::vector<Flagged> clockInData = std::vector<Flagged>{{0xFB}} + bytes(0x5A, 100) +
                                     bytes(0xA1, 1, true) + bytes(0x5A, 155) + bytes(0, 2);
  b.lead().id(0, 0, 3, 1).put(0x4E, 22).lead().put(clockInData).put(0x4E, 24);
  // No data mark behind a bad ID is looked for, and a data mark with no ID
  // is never seen.
  b.lead().id(0, 0, 4, 1, false).put(0x4E, 22).lead().record(0xFB, kData).put(0x4E, 24);
  b.lead().record(0xFB, kData).put(0x4E, 100);
  const std::vector<UdiRecord> r = readAsStrictController(b.track());
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[1].mark, 0xF9);
  EXPECT_TRUE(r[1].crcOk());
  EXPECT_EQ(r[3].mark, 0xFB);
  EXPECT_EQ(r[3].sector, 2);
  EXPECT_FALSE(r[3].crcOk());
  EXPECT_EQ(r[4].sector, 3);
  EXPECT_TRUE(r[4].dataNotFound);
  EXPECT_EQ(r[5].sector, 4);
  EXPECT_FALSE(r[5].crcOk());
}

TEST(StrictReader, ReadsWrapAtTheTrackEndAsTheDiskTurns) {
  TrackBuilder b;
  b.put(0x4E, 30).lead().id(5, 1, 9, 1).put(0x4E, 22).lead().record(0xFB, kData).put(0x4E, 30);
  // Turn the track so that the index falls in the middle of the data.
  UdiTrack t = b.track();
  const size_t cut = t.bytes.size() - 30 - 2 - 100;
  std::rotate(t.bytes.begin(), t.bytes.begin() + static_cast<std::ptrdiff_t>(cut), t.bytes.end());
  std::rotate(t.sync.begin(), t.sync.begin() + static_cast<std::ptrdiff_t>(cut), t.sync.end());
  const std::vector<UdiRecord> strict = readAsStrictController(t);
  ASSERT_EQ(strict.size(), 2u);
  EXPECT_TRUE(strict[1].crcOk());
  EXPECT_EQ(strict[1].data, kData);
  const std::vector<UdiRecord> lenient = findRecords(t, SyncRule::kOneA1);
  ASSERT_EQ(lenient.size(), 2u);
  EXPECT_FALSE(lenient[1].complete);
}

TEST(StrictReader, EmptyAndTinyTracks) {
  EXPECT_TRUE(readAsStrictController(UdiTrack{}).empty());
  TrackBuilder b;
  b.sync().put(0xFE);  // an ID mark whose body wraps onto itself
  const std::vector<UdiRecord> r = readAsStrictController(b.track());
  ASSERT_EQ(r.size(), 1u);
  EXPECT_FALSE(r[0].crcOk());
}

}  // namespace
}  // namespace brantor_tools
