#include "mfm/crc16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

uint16_t crcOf(const std::vector<uint8_t>& bytes, uint16_t crc = 0xFFFF) {
  for (uint8_t b : bytes) crc = crcStep(crc, b);
  return crc;
}

TEST(Crc16Test, CheckValueOfTheNineDigits) {
  const std::string digits = "123456789";
  EXPECT_EQ(crcOf(std::vector<uint8_t>(digits.begin(), digits.end())), 0x29B1);
}

TEST(Crc16Test, TableEntries) {
  EXPECT_EQ(crcTableEntry(0), 0x0000);
  EXPECT_EQ(crcTableEntry(1), 0x1021);
  EXPECT_EQ(crcTableEntry(128), 0x9188);
  EXPECT_EQ(crcTableEntry(255), 0x1EF0);
}

// A record followed by its own CRC, high byte first, leaves 0.
TEST(Crc16Test, IdRecordWithItsCrcGivesZero) {
  EXPECT_EQ(crcOf({0xA1, 0xA1, 0xA1, 0xFE, 0x01, 0x00, 0x03, 0x02, 0xDA, 0xB9}), 0);
}

// The parser starts a record's CRC from the syncs' CRC and the mark.
TEST(Crc16Test, PresetsAfterSyncsAndMark) {
  EXPECT_EQ(crcOf({0xA1, 0xA1, 0xA1}), 0xCDB4);
  EXPECT_EQ(crcOf({0xA1, 0xA1, 0xA1, 0xFE}), 0xB230);
  EXPECT_EQ(crcOf({0xA1, 0xA1, 0xA1, 0xFB}), 0xE295);
  EXPECT_EQ(crcOf({0xA1, 0xA1, 0xA1, 0xF8}), 0xD2F6);
}

// Four bytes at a time gives what one at a time gives, from any start and
// at every length.
TEST(Crc16Test, UpdateMatchesStepByStep) {
  std::vector<uint8_t> data(1030);
  uint32_t seed = 7;
  for (auto& b : data) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  for (uint16_t start : {uint16_t{0xFFFF}, uint16_t{0xCDB4}, uint16_t{0}}) {
    for (size_t n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 128, 1027, 1030}) {
      uint16_t stepped = start;
      for (size_t i = 0; i < n; ++i) stepped = crcStep(stepped, data[i]);
      EXPECT_EQ(crcUpdate(start, data.data(), n), stepped) << n << " bytes from " << start;
    }
  }
}

}  // namespace
