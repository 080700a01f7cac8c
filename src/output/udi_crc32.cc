#include <array>

#include "output/udi_saver.h"

namespace {

constexpr uint32_t kReflectedPolynomial = 0xEDB88320;  // 0x04C11DB7 bit-reversed

// Eight tables: entry [k][b] is the register after byte b and then k zero
// bytes, so eight bytes are folded in with eight lookups and no loop.
constexpr std::array<std::array<uint32_t, 256>, 8> makeTables() {
  std::array<std::array<uint32_t, 256>, 8> tables{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t crc = b;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ kReflectedPolynomial : crc >> 1;
    tables[0][b] = crc;
  }
  for (size_t k = 1; k < 8; ++k) {
    for (uint32_t b = 0; b < 256; ++b) {
      const uint32_t previous = tables[k - 1][b];
      tables[k][b] = (previous >> 8) ^ tables[0][previous & 0xFF];
    }
  }
  return tables;
}

constexpr auto kTables = makeTables();

}  // namespace

// Readers check the file against this exact variant: the byte and the
// register are complemented around every byte. Complementing the register
// throughout turns it into the plain reflected CRC-32 register started from
// 0 (the byte's complement cancels the register's), so the usual table
// method computes it, and the result is that register complemented.
uint32_t udiCrc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const uint32_t low = crc ^ (uint32_t{data[i]} | uint32_t{data[i + 1]} << 8 |
                                uint32_t{data[i + 2]} << 16 | uint32_t{data[i + 3]} << 24);
    crc = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^
          kTables[5][(low >> 16) & 0xFF] ^ kTables[4][low >> 24] ^ kTables[3][data[i + 4]] ^
          kTables[2][data[i + 5]] ^ kTables[1][data[i + 6]] ^ kTables[0][data[i + 7]];
  }
  for (; i < size; ++i) crc = (crc >> 8) ^ kTables[0][(crc ^ data[i]) & 0xFF];
  return ~crc;
}
