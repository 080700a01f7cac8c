#include "cli/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Range {
  int first;
  int last;
};

struct TrackListCase {
  const char* list;
  int side;
  std::vector<Range> side0;  // tracks expected on side 0
  std::vector<Range> side1;  // tracks expected on side 1
};

std::vector<uint8_t> expectedSelection(const TrackListCase& c) {
  std::vector<uint8_t> selection(kTrackSlots, 0);
  for (const Range& r : c.side0) {
    for (int t = r.first; t <= r.last; ++t) selection[trackSlot(static_cast<uint8_t>(t), 0)] = 1;
  }
  for (const Range& r : c.side1) {
    for (int t = r.first; t <= r.last; ++t) selection[trackSlot(static_cast<uint8_t>(t), 1)] = 1;
  }
  return selection;
}

TEST(ParseTrackListTest, MarksTheListedTracksOnTheNamedSides) {
  const std::vector<Range> none;
  const TrackListCase cases[] = {
      {"0-255", 2, {{0, 255}}, {{0, 255}}},
      {"0,40-79", 0, {{0, 0}, {40, 79}}, none},
      {"0,40-79", 1, none, {{0, 0}, {40, 79}}},
      {"", 2, none, none},
      {"0-79,", 2, {{0, 79}}, {{0, 79}}},        // a trailing comma adds nothing
      {",5", 0, {{0, 0}, {5, 5}}, none},          // an empty item reads as 0
      {"5,,6", 0, {{0, 0}, {5, 6}}, none},
      {"79-40,3", 0, {{3, 3}}, none},             // a reversed range selects nothing
      {"-5", 0, {{0, 5}}, none},                  // nothing before the dash reads as 0
      {"5-", 0, none, none},                      // ... and nothing after it too
      {"0-", 0, {{0, 0}}, none},
      {"1-5-9", 0, {{1, 5}}, none},               // only the first dash splits
      {"abc", 0, {{0, 0}}, none},
      {"7x", 0, {{7, 7}}, none},
      {" \t9", 0, {{9, 9}}, none},
      {"3 - 6", 0, {{3, 6}}, none},
      {"255", 1, none, {{255, 255}}},
      {"250-255", 2, {{250, 255}}, {{250, 255}}},
      {"256", 0, {{0, 0}}, none},                 // numbers wrap modulo 256
      {"0-300", 0, {{0, 44}}, none},
      {"250-260", 0, none, none},                 // 260 becomes 4
      {"4294967551", 0, {{255, 255}}, none},      // 2^32 + 255: no overflow, low bits kept
      {"99999999999999999999999", 0, {{255, 255}}, none},
      {"-1-3", 0, {{0, 1}}, none},                // "" then "1-3"
      {"3,3,2-4", 0, {{2, 4}}, none},             // marks accumulate
      {"0-255", 3, none, none},                   // an unknown side number marks nothing
      {"0-255", -1, none, none},
  };
  for (const TrackListCase& c : cases) {
    Settings settings;
    settings.parseTrackList(c.list, c.side);
    std::vector<uint8_t> actual(settings.trackSelection.begin(), settings.trackSelection.end());
    EXPECT_EQ(actual, expectedSelection(c)) << "list \"" << c.list << "\" side " << c.side;
  }
}

TEST(ParseTrackListTest, NeverClearsASelection) {
  Settings settings;
  settings.trackSelection[trackSlot(9, 1)] = 7;
  settings.parseTrackList("1", 0);
  EXPECT_EQ(settings.trackSelection[trackSlot(9, 1)], 7);
  EXPECT_EQ(settings.trackSelection[trackSlot(1, 0)], 1);
}

}  // namespace
