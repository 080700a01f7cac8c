#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "udi/crc16.h"
#include "udi/udi_checksum.h"

namespace brantor_tools {
namespace {

const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(Crc16, CheckValueOverTheNineDigits) {
  const std::string digits = "123456789";
  EXPECT_EQ(crc16(bytesOf(digits), digits.size()), 0x29B1);
}

TEST(Crc16, RecordsAsTheyLieOnDisk) {
  const uint8_t id[] = {0x01, 0x00, 0x03, 0x02};
  EXPECT_EQ(recordCrc(0xFE, id, sizeof id), 0xDAB9);
  const std::vector<uint8_t> filler(128, 0xE5);
  EXPECT_EQ(recordCrc(0xFB, filler.data(), filler.size()), 0x62A7);
  EXPECT_EQ(recordCrc(0xF8, filler.data(), filler.size()), 0x39AA);
  // Running on over the stored CRC bytes ends at zero.
  const uint8_t whole[] = {0xA1, 0xA1, 0xA1, 0xFE, 0x01, 0x00, 0x03, 0x02, 0xDA, 0xB9};
  EXPECT_EQ(crc16(whole, sizeof whole), 0);
}

struct ChecksumCase {
  const char* text;
  UdiChecksum variant;
  uint32_t expected;
};

TEST(UdiChecksum, CheckValuesOfBothVariants) {
  const ChecksumCase cases[] = {
      {"123456789", UdiChecksum::kBrantor, 0xD202D277u},
      {"abc", UdiChecksum::kBrantor, 0x359A672Fu},
      {"123456789", UdiChecksum::kReference, 0x1628D64Du},
      {"abc", UdiChecksum::kReference, 0xEB52592Fu},
  };
  for (const ChecksumCase& c : cases) {
    const std::string text = c.text;
    EXPECT_EQ(udiChecksum(bytesOf(text), text.size(), c.variant), c.expected)
        << c.text << " " << checksumName(c.variant);
  }
}

TEST(UdiChecksum, VariantsPartOnceAOneReachesBitThirtyOne) {
  // A zero byte never sets bit 31 before a shift, so both agree on it; the
  // first polynomial XOR does, and from then on the shifts differ.
  const uint8_t zero = 0;
  const uint8_t one = 1;
  EXPECT_EQ(udiChecksum(&zero, 1, UdiChecksum::kBrantor), 0xFFFFFFFFu);
  EXPECT_EQ(udiChecksum(&zero, 1, UdiChecksum::kReference), 0xFFFFFFFFu);
  EXPECT_NE(udiChecksum(&one, 1, UdiChecksum::kBrantor),
            udiChecksum(&one, 1, UdiChecksum::kReference));
}

// Both CRCs run through tables, eight bytes at a time; these are the
// registers stepped bit by bit, as the definitions read.
uint16_t crc16BitByBit(const std::vector<uint8_t>& bytes) {
  uint16_t crc = kCrc16Preset;
  for (uint8_t byte : bytes) crc = crc16Step(crc, byte);
  return crc;
}

uint32_t checksumBitByBit(const std::vector<uint8_t>& bytes, UdiChecksum variant) {
  uint32_t c = 0xFFFFFFFFu;
  for (uint8_t byte : bytes) {
    c ^= ~static_cast<uint32_t>(byte);
    for (int bit = 0; bit < 8; ++bit) {
      const bool out = (c & 1u) != 0;
      const uint32_t top = variant == UdiChecksum::kReference ? (c & 0x80000000u) : 0;
      c = (c >> 1 | top) ^ (out ? 0xEDB88320u : 0);
    }
    c = ~c;
  }
  return c;
}

TEST(Checksums, AgreeWithTheBitByBitRegistersOnEveryByteAndLongRuns) {
  std::vector<std::vector<uint8_t>> runs;
  // Five bytes: four at once, then one; every value in every place.
  for (uint32_t value = 0; value < 256; ++value) {
    const auto v = static_cast<uint8_t>(value);
    runs.push_back({v, static_cast<uint8_t>(~v), static_cast<uint8_t>(v ^ 0xA5),
                    static_cast<uint8_t>(v * 7), v});
  }
  // Thirteen bytes: eight at once, four, then one; every value in every
  // place of each.
  for (uint32_t value = 0; value < 256; ++value) {
    const auto v = static_cast<uint8_t>(value);
    runs.push_back({v, static_cast<uint8_t>(~v), static_cast<uint8_t>(v ^ 0xA5),
                    static_cast<uint8_t>(v * 7), static_cast<uint8_t>(v ^ 0x5A),
                    static_cast<uint8_t>(v * 13), static_cast<uint8_t>(~v ^ 0x33), v,
                    static_cast<uint8_t>(v ^ 0xC3), static_cast<uint8_t>(v * 3),
                    static_cast<uint8_t>(~v), static_cast<uint8_t>(v ^ 0x11), v});
  }
  std::mt19937 random(18);
  for (size_t length : {size_t{1}, size_t{7}, size_t{512}, size_t{6250}}) {
    std::vector<uint8_t> run(length);
    for (uint8_t& byte : run) byte = static_cast<uint8_t>(random());
    runs.push_back(run);
  }
  for (const std::vector<uint8_t>& run : runs) {
    EXPECT_EQ(crc16(run.data(), run.size()), crc16BitByBit(run)) << run.size();
    for (UdiChecksum variant : {UdiChecksum::kBrantor, UdiChecksum::kReference})
      EXPECT_EQ(udiChecksum(run.data(), run.size(), variant), checksumBitByBit(run, variant))
          << run.size() << " " << checksumName(variant);
  }
}

}  // namespace
}  // namespace brantor_tools
