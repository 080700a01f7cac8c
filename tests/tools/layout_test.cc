#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sectors/layout.h"

namespace brantor_tools {
namespace {

struct LayoutCase {
  const char* text;
  uint32_t tracks, sides, sectors, size;
  bool hd;
  uint32_t interleave, gap3;
};

TEST(Layout, ThePresetsOfTheUsualDisks) {
  const LayoutCase cases[] = {
      {"80x2x16x256", 80, 2, 16, 256, false, 2, 54},
      {"40x1x9x512", 40, 1, 9, 512, false, 1, 84},
      {"80x2x9x512", 80, 2, 9, 512, false, 1, 84},
      {"80x2x18x512hd", 80, 2, 18, 512, true, 1, 84},
      {"80x2x10x512dd", 80, 2, 10, 512, false, 1, 36},  // gap 3 shortened to fit
  };
  for (const LayoutCase& c : cases) {
    Layout l;
    ASSERT_TRUE(parseLayout(c.text, l)) << c.text;
    EXPECT_EQ(l.tracks, c.tracks) << c.text;
    EXPECT_EQ(l.sides, c.sides) << c.text;
    EXPECT_EQ(l.sectors, c.sectors) << c.text;
    EXPECT_EQ(l.sectorSize, c.size) << c.text;
    EXPECT_EQ(l.highDensity, c.hd) << c.text;
    EXPECT_EQ(l.interleave, c.interleave) << c.text;
    EXPECT_EQ(fittingGap3(l, l.sectors), c.gap3) << c.text;
  }
}

TEST(Layout, RefusesWhatCannotBeADisk) {
  const char* bad[] = {"80x2x9",      "80x3x9x512", "0x2x9x512",  "257x2x9x512",
                       "80x2x9x500",  "80x2x0x512", "80x2x9x512q", "80x2x12x512",
                       "80x2x9x512 ", "x2x9x512",   "80x2x26x512hd"};
  for (const char* text : bad) {
    Layout l;
    EXPECT_FALSE(parseLayout(text, l)) << text;
  }
}

TEST(Layout, ASectorImagesLayoutNeedNotFitATrack) {
  for (const char* text : {"80x2x18x512", "80x2x11x512", "80x2x6x1024", "80x2x26x512hd", "1x1x255x1024"}) {
    Layout l;
    EXPECT_TRUE(parseLayout(text, l, LayoutUse::kSectorImage)) << text;
    EXPECT_FALSE(parseLayout(text, l)) << text;
  }
  Layout l;
  for (const char* text : {"80x2x9x500", "80x2x0x512", "80x3x9x512"})
    EXPECT_FALSE(parseLayout(text, l, LayoutUse::kSectorImage)) << text;
}

TEST(Layout, GapThreeShrinksToFitAnExtraSector) {
  Layout l;
  ASSERT_TRUE(parseLayout("80x2x16x256", l));
  const int64_t gap = fittingGap3(l, 17);
  EXPECT_GT(gap, 0);
  EXPECT_LT(gap, 54);
  EXPECT_LE(kTrackHeadBytes + 17 * (kSectorOverheadBytes + 256 + gap), trackBytes(l));
  EXPECT_GT(kTrackHeadBytes + 17 * (kSectorOverheadBytes + 256 + gap + 1), trackBytes(l));
}

TEST(Layout, InterleaveOrders) {
  Layout l;
  ASSERT_TRUE(parseLayout("80x2x16x256", l));
  std::vector<uint32_t> order;
  for (uint32_t p = 0; p < l.sectors; ++p) order.push_back(sectorAtPosition(l, p));
  EXPECT_EQ(order, (std::vector<uint32_t>{1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 8, 16}));
  l.interleave = 3;
  l.sectors = 9;
  order.clear();
  for (uint32_t p = 0; p < l.sectors; ++p) order.push_back(sectorAtPosition(l, p));
  EXPECT_EQ(order, (std::vector<uint32_t>{1, 4, 7, 2, 5, 8, 3, 6, 9}));
}

TEST(Layout, SectorImageOrderIsTrackSideSector) {
  Layout l;
  ASSERT_TRUE(parseLayout("80x2x9x512", l));
  EXPECT_EQ(imageBytes(l), 737280u);
  EXPECT_EQ(sectorOffset(l, 0, 0, 1), 0u);
  EXPECT_EQ(sectorOffset(l, 0, 1, 1), 9u * 512);
  EXPECT_EQ(sectorOffset(l, 1, 0, 3), (18u + 2) * 512);
  EXPECT_EQ(sectorOffset(l, 79, 1, 9), imageBytes(l) - 512);
}

}  // namespace
}  // namespace brantor_tools
