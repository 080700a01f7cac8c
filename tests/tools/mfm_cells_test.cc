#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "synth/mfm_cells.h"

namespace brantor_tools {
namespace {

// Data cells are the 2nd, 4th, ... 16th cells of a word.
uint8_t dataBits(uint16_t word) {
  uint8_t value = 0;
  for (int cell = 14; cell >= 0; cell -= 2) value = static_cast<uint8_t>(value << 1 | ((word >> cell) & 1));
  return value;
}

std::vector<TrackByte> plain(const std::vector<uint8_t>& values) {
  std::vector<TrackByte> out;
  for (uint8_t v : values) out.push_back({v, ByteKind::kData});
  return out;
}

std::vector<uint8_t> packCells(const std::vector<uint8_t>& cells) {
  std::vector<uint8_t> packed(cells.size() / 8, 0);
  for (size_t i = 0; i < cells.size(); ++i)
    packed[i / 8] = static_cast<uint8_t>(packed[i / 8] | cells[i] << (7 - i % 8));
  return packed;
}

struct WordCase {
  uint8_t value;
  bool previous;
  uint16_t cells;
};

TEST(MfmWord, KnownBytes) {
  const WordCase cases[] = {
      {0x00, false, 0xAAAA}, {0x00, true, 0x2AAA}, {0xFF, false, 0x5555},
      {0x4E, false, 0x9254}, {0xFE, false, 0x5554}, {0xA1, false, 0x44A9},
      {0xA1, true, 0x44A9},  {0xC2, false, 0x52A4}, {0x01, true, 0x2AA9},
  };
  for (const WordCase& c : cases) {
    EXPECT_EQ(mfmWord(c.value, c.previous), c.cells)
        << std::hex << unsigned{c.value} << " after " << c.previous;
    EXPECT_EQ(dataBits(c.cells), c.value);
  }
}

TEST(MfmWord, SyncBytesLackExactlyOneClock) {
  const uint16_t a1 = encodeByte({0xA1, ByteKind::kSyncA1}, false);
  const uint16_t c2 = encodeByte({0xC2, ByteKind::kSyncC2}, true);
  EXPECT_EQ(a1, 0x4489);
  EXPECT_EQ(c2, 0x5224);
  EXPECT_EQ(dataBits(a1), 0xA1);
  EXPECT_EQ(dataBits(c2), 0xC2);
  // The normal encoding has one more 1, a clock cell.
  EXPECT_EQ(mfmWord(0xA1, false) ^ a1, 0x0020);
  EXPECT_EQ(mfmWord(0xC2, false) ^ c2, 0x0080);
}

TEST(TrackCells, IdRecordMatchesTheKnownCellStream) {
  std::vector<TrackByte> bytes = plain({0x00, 0x00});
  for (int i = 0; i < 3; ++i) bytes.push_back({0xA1, ByteKind::kSyncA1});
  for (TrackByte b : plain({0xFE, 0x01, 0x00, 0x03, 0x02, 0xDA, 0xB9, 0x4E, 0x4E})) bytes.push_back(b);
  const std::vector<uint8_t> expected = {0xAA, 0xAA, 0xAA, 0xAA, 0x44, 0x89, 0x44, 0x89, 0x44, 0x89,
                                         0x55, 0x54, 0xAA, 0xA9, 0x2A, 0xAA, 0xAA, 0xA5, 0x2A, 0xA4,
                                         0x51, 0x44, 0x45, 0x49, 0x12, 0x54, 0x92, 0x54};
  EXPECT_EQ(packCells(trackCells(bytes)), expected);
}

TEST(TrackCells, ClockRuleHoldsAcrossBytesAndTheTrackEnd) {
  // Ends in a 1 bit, so the first 00 (at the start of the circle) has no
  // clock in its first cell.
  const std::vector<TrackByte> bytes = plain({0x00, 0x80, 0x01, 0x00, 0x7F, 0xFE, 0x01});
  const std::vector<uint8_t> cells = trackCells(bytes);
  ASSERT_EQ(cells.size(), 16 * bytes.size());
  for (size_t i = 0; i < cells.size(); i += 2) {
    const uint8_t before = cells[(i + cells.size() - 1) % cells.size()];
    const uint8_t after = cells[i + 1];
    EXPECT_EQ(cells[i], (before == 0 && after == 0) ? 1 : 0) << "clock cell " << i;
  }
}

}  // namespace
}  // namespace brantor_tools
