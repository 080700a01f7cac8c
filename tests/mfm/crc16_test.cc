#include "mfm/crc16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "support/crc_ways.h"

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

// The register carried on from `crc`, one bit at a time as the polynomial
// is defined, sharing nothing with the tables or the folding constants.
uint16_t bitwiseRegister(uint16_t crc, const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    crc = static_cast<uint16_t>(crc ^ bytes[i] << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>((crc & 0x8000u) ? (crc << 1) ^ 0x1021u : crc << 1);
    }
  }
  return crc;
}

using NamedWay = CrcWay<uint16_t>;

std::vector<NamedWay> ways() {
  return {{"crcUpdate", crcUpdate, true},
          {"tables", crc16ByTables, true},
          {"folding", crc16ByFolding, crc16CanFold()}};
}

TEST(Crc16WaysTest, CheckValueOfTheNineDigits) {
  const std::string digits = "123456789";
  const auto* bytes = reinterpret_cast<const uint8_t*>(digits.data());
  // Long enough for the folding: the digits four times over, whose CRC
  // the bitwise definition gives.
  const std::string repeated = digits + digits + digits + digits;
  const auto* repeatedBytes = reinterpret_cast<const uint8_t*>(repeated.data());
  for (const NamedWay& way : ways()) {
    if (!way.available) continue;
    EXPECT_EQ(way.way(0xFFFF, bytes, digits.size()), 0x29B1) << way.name;
    EXPECT_EQ(way.way(0xFFFF, repeatedBytes, repeated.size()),
              bitwiseRegister(0xFFFF, repeatedBytes, repeated.size()))
        << way.name;
  }
}

// Every length up to a few steps of 64 bytes, from every start within a
// step, and from several registers: the four lanes, the 16-byte folds, the
// reduction and the bytes left to the tables all meet the definition.
TEST(Crc16WaysTest, MatchBitwiseRegisterAtEveryLengthAndAlignment) {
  const std::vector<uint8_t> data = randomBytes(64 + 300, 1);
  for (const NamedWay& way : ways()) {
    if (!way.available) {
      std::cout << "not run on this processor: " << way.name << "\n";
      continue;
    }
    for (size_t start = 0; start < 64; ++start) {
      for (size_t n = 0; n <= 300; ++n) {
        for (uint16_t crc : {0x0000, 0xFFFF, 0xCDB4, 0x8001}) {
          ASSERT_EQ(way.way(crc, data.data() + start, n), bitwiseRegister(crc, data.data() + start, n))
              << way.name << ": start " << start << ", " << n << " bytes, from " << crc;
        }
      }
    }
  }
}

// Sector sizes and buffers far past them, and runs of one byte value, where
// a wrong constant would cancel out least.
TEST(Crc16WaysTest, MatchBitwiseRegisterOnLongAndConstantBuffers) {
  const std::vector<uint8_t> data = randomBytes(1 << 20, 2);
  for (const NamedWay& way : ways()) {
    if (!way.available) continue;
    for (size_t n : {size_t{128}, size_t{256}, size_t{512}, size_t{1024}, size_t{8192},
                     size_t{65537}, data.size() - 3}) {
      for (size_t start : {0, 3}) {
        const uint8_t* first = data.data() + start;
        EXPECT_EQ(way.way(0xCDB4, first, n), bitwiseRegister(0xCDB4, first, n))
            << way.name << ": start " << start << ", " << n << " bytes";
      }
    }
    for (uint8_t value : {0x00, 0xFF, 0x4E, 0xE5}) {
      const std::vector<uint8_t> same(4099, value);
      for (uint16_t crc : {0x0000, 0xFFFF}) {
        EXPECT_EQ(way.way(crc, same.data(), same.size()),
                  bitwiseRegister(crc, same.data(), same.size()))
            << way.name << ": bytes " << unsigned{value} << " from " << crc;
      }
    }
  }
}

}  // namespace
