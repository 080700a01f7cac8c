#include <cstring>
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

}  // namespace
}  // namespace brantor_tools
