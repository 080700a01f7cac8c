#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "synth/disk_plan.h"
#include "synth/track_bytes.h"
#include "synth/track_formats.h"
#include "udi/udi_records.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::perfectTrack;

Layout layoutOf(const char* text) {
  Layout l;
  EXPECT_TRUE(parseLayout(text, l)) << text;
  return l;
}

struct FormatText {
  const char* text;
  uint32_t firstTrack;
  uint32_t lastTrack;
  int side;  // -1: both
  std::vector<SectorRun> runs;
};

TEST(TrackFormats, ReadsRangesSidesAndRuns) {
  const Layout l = layoutOf("80x2x9x512");
  const FormatText cases[] = {
      {"0-39:9x512@0x41", 0, 39, -1, {{9, 512, 0x41}}},
      {"7:5x1024", 7, 7, -1, {{5, 1024, 1}}},
      {"2-3:1:9x512@0XC1", 2, 3, 1, {{9, 512, 0xC1}}},
      {"79:0:4x1024+2x256@10", 79, 79, 0, {{4, 1024, 1}, {2, 256, 10}}},
      {"0:1x128@247", 0, 0, -1, {{1, 128, 247}}},
  };
  for (const FormatText& c : cases) {
    FormatRange r;
    ASSERT_TRUE(parseFormatRange(c.text, l, r)) << c.text;
    EXPECT_EQ(r.firstTrack, c.firstTrack) << c.text;
    EXPECT_EQ(r.lastTrack, c.lastTrack) << c.text;
    EXPECT_EQ(r.side.has_value() ? int(*r.side) : -1, c.side) << c.text;
    EXPECT_EQ(r.format.runs, c.runs) << c.text;
  }
}

TEST(TrackFormats, RefusesWhatNoTrackCouldHold) {
  const Layout l = layoutOf("40x1x9x512");
  const char* bad[] = {
      "40:9x512",          // past the last track
      "5-4:9x512",         // a range backwards
      "0:1:9x512",         // a side the layout has not
      "0:9x500",           // no such size
      "0:0x512",           // no sectors
      "0:9x512@250",       // numbers past 255
      "0:9x512+2x512@9",   // sector 9 twice
      "0:6x1024",          // six 1 KB sectors do not fit a DD track
      "0:19x512",          // nor do 19 of 512
      "0-1",               // no runs
      "0-1:9x512@",        // no first number
      "a:9x512",
      "0:9x512:1",
  };
  for (const char* text : bad) {
    FormatRange r;
    EXPECT_FALSE(parseFormatRange(text, l, r)) << text;
  }
  // What a DD track cannot hold an HD one can.
  FormatRange r;
  EXPECT_TRUE(parseFormatRange("0:19x512", layoutOf("40x1x18x512hd"), r));
}

// The Amstrad-style disk: sectors 41-49 hex everywhere but a run of tracks
// of five 1 KB sectors, and side 1 with head 0 in its IDs.
DiskFormats mixedDisk() {
  DiskFormats d;
  d.layout = layoutOf("6x2x9x512");
  FormatRange usual;
  FormatRange large;
  EXPECT_TRUE(parseFormatRange("0-5:9x512@0x41", d.layout, usual));
  EXPECT_TRUE(parseFormatRange("2-3:5x1024", d.layout, large));
  d.ranges = {usual, large};
  d.side1Head = 0;
  return d;
}

TEST(TrackFormats, EachTrackHoldsItsOwnFormatWithItsData) {
  const DiskFormats d = mixedDisk();
  const std::vector<uint8_t> sectors = seededSectors(d, 12);
  ASSERT_EQ(sectors.size(), size_t{8} * 9 * 512 + size_t{4} * 5 * 1024);
  size_t offset = 0;  // the raw image's sectors in track, side, number order
  for (uint32_t t = 0; t < 6; ++t)
    for (uint32_t s = 0; s < 2; ++s) {
      const bool large = t == 2 || t == 3;
      Layout l = d.layout;
      l.gap3 = d.formatOf(t, s).gap3;
      TrackBytes bytes;
      ASSERT_TRUE(buildTrack(l, planTrackSide(d, sectors, {}, 1, t, s), bytes));
      EXPECT_EQ(bytes.bytes.size(), trackBytes(l));
      std::vector<uint8_t> numbers;
      for (const UdiRecord& r : findRecords(perfectTrack(bytes, uint8_t(t), uint8_t(s)),
                                            SyncRule::kOneA1)) {
        ASSERT_TRUE(r.crcOk());
        if (r.isId()) {
          numbers.push_back(r.sector);
          EXPECT_EQ(r.track, t);
          EXPECT_EQ(r.side, 0) << "side " << s;  // head 0 on both sides
          EXPECT_EQ(r.sizeCode, large ? 3 : 2);
          continue;
        }
        const uint32_t size = large ? 1024 : 512;
        const uint32_t first = large ? 1 : 0x41;
        ASSERT_EQ(r.data.size(), size);
        EXPECT_EQ(d.sectorOffset(t, s, r.sector), offset + (r.sector - first) * size);
        EXPECT_TRUE(std::equal(r.data.begin(), r.data.end(),
                               sectors.begin() + std::ptrdiff_t(offset + (r.sector - first) * size)))
            << t << ":" << s << ":" << unsigned{r.sector};
      }
      const std::vector<uint8_t> expected =
          large ? std::vector<uint8_t>{1, 2, 3, 4, 5}
                : std::vector<uint8_t>{0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49};
      EXPECT_EQ(numbers, expected) << t << ":" << s;
      offset += large ? 5 * 1024 : 9 * 512;
      EXPECT_FALSE(d.sectorOffset(t, s, large ? 6 : 1).has_value());
    }
}

TEST(TrackFormats, RunsShareATrackInTheOrderGiven) {
  DiskFormats d;
  d.layout = layoutOf("2x1x9x512");
  FormatRange r;
  ASSERT_TRUE(parseFormatRange("1:1x1024@0x10+4x256", d.layout, r));
  r.format.interleave = 2;  // orders each run, never across runs
  d.ranges = {r};
  EXPECT_EQ(d.formatOf(1, 0).order(), (std::vector<uint32_t>{0x10, 1, 3, 2, 4}));
  EXPECT_EQ(d.formatOf(0, 0).order(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(d.imageBytes(), size_t{9} * 512 + 1024 + 4 * 256);
  EXPECT_EQ(d.sectorOffset(1, 0, 0x10), size_t{9} * 512);
  EXPECT_EQ(d.sectorOffset(1, 0, 3), size_t{9} * 512 + 1024 + 2 * 256);
  // Faults name sectors as the side numbers them.
  Faults f;
  f.badDataCrc = {{1, 0, 0x10}};
  EXPECT_TRUE(checkFaults(d, f, 2));
  f.badDataCrc = {{0, 0, 0x10}};
  EXPECT_FALSE(checkFaults(d, f, 2));
  f.badDataCrc = {{1, 0, 5}};
  EXPECT_FALSE(checkFaults(d, f, 2));
}

}  // namespace
}  // namespace brantor_tools
