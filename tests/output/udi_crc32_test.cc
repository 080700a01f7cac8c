#include "output/udi_crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <vector>

#include "support/crc_ways.h"

namespace {

// The reflected CRC-32 register carried on from `crc`, one bit at a time.
uint32_t bitwiseRegister(uint32_t crc, const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc;
}

using NamedWay = CrcWay<uint32_t>;

std::vector<NamedWay> ways() {
  return {{"tables", crc32ByTables, true}, {"folding", crc32ByFolding, crc32CanFold()}};
}

// Every length up to a few steps of 64 bytes, from every start within a
// step, and carried on from a register that is not 0: the lanes, the
// 16-byte folds and the bytes left to the tables all meet the definition.
TEST(Crc32WaysTest, MatchBitwiseRegisterAtEveryLengthAndAlignment) {
  const std::vector<uint8_t> data = randomBytes(64 + 300, 1);
  for (const NamedWay& way : ways()) {
    if (!way.available) {
      std::cout << "not run on this processor: " << way.name << "\n";
      continue;
    }
    for (size_t start = 0; start < 64; ++start) {
      for (size_t size = 0; size <= 300; ++size) {
        for (uint32_t crc : {0u, 0xFFFFFFFFu, 0x12345678u}) {
          ASSERT_EQ(way.way(crc, data.data() + start, size),
                    bitwiseRegister(crc, data.data() + start, size))
              << way.name << ": start " << start << ", " << size << " bytes, from " << crc;
        }
      }
    }
  }
}

TEST(Crc32WaysTest, MatchBitwiseRegisterOnImageSizedBuffers) {
  const std::vector<uint8_t> data = randomBytes(2300001, 2);
  for (const NamedWay& way : ways()) {
    if (!way.available) continue;
    for (size_t size : {size_t{4096}, size_t{65537}, size_t{1128930}, data.size() - 3}) {
      for (size_t start : {0, 3}) {
        const uint8_t* first = data.data() + start;
        EXPECT_EQ(way.way(0, first, size), bitwiseRegister(0, first, size))
            << way.name << ": start " << start << ", " << size << " bytes";
      }
    }
  }
}

// Runs of one byte value, where a wrong constant would cancel out least.
TEST(Crc32WaysTest, MatchBitwiseRegisterOnConstantBytes) {
  for (const NamedWay& way : ways()) {
    if (!way.available) continue;
    for (uint8_t value : {0x00, 0xFF, 0x4E}) {
      const std::vector<uint8_t> data(1000, value);
      EXPECT_EQ(way.way(0, data.data(), data.size()), bitwiseRegister(0, data.data(), data.size()))
          << way.name << ": bytes of " << unsigned{value};
    }
  }
}

}  // namespace
