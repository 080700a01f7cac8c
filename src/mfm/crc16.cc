#include "mfm/crc16.h"

#include <array>

namespace {

// x^16 + x^12 + x^5 + 1, most significant bit first.
constexpr uint16_t kCrcPolynomial = 0x1021;

constexpr uint16_t tableEntryFor(uint8_t index) {
  uint16_t reg = static_cast<uint16_t>(index << 8);
  for (int bit = 0; bit < 8; ++bit) {
    const bool carry = (reg & 0x8000u) != 0;
    reg = static_cast<uint16_t>(reg << 1);
    if (carry) reg ^= kCrcPolynomial;
  }
  return reg;
}

// Built by the compiler: no decoder can run before the table exists.
constexpr std::array<uint16_t, 256> kCrcTable = [] {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < table.size(); ++i) table[i] = tableEntryFor(static_cast<uint8_t>(i));
  return table;
}();

// Entry [k][b]: the CRC from 0 of byte b followed by k + 1 zero bytes, for
// folding in four bytes with independent lookups.
constexpr std::array<std::array<uint16_t, 256>, 3> kCrcTablesAhead = [] {
  std::array<std::array<uint16_t, 256>, 3> tables{};
  for (unsigned i = 0; i < kCrcTable.size(); ++i) {
    uint16_t crc = kCrcTable[i];
    for (auto& table : tables) {
      crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable[crc >> 8]);
      table[i] = crc;
    }
  }
  return tables;
}();

// The check value of CRC-16/CCITT-FALSE, worked out at compile time.
constexpr uint16_t checkValue() {
  uint16_t crc = 0xFFFF;
  for (char c : {'1', '2', '3', '4', '5', '6', '7', '8', '9'}) {
    crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable[(crc >> 8) ^ static_cast<uint8_t>(c)]);
  }
  return crc;
}
static_assert(checkValue() == 0x29B1);

}  // namespace

uint16_t crcTableEntry(uint8_t index) { return kCrcTable[index]; }

uint16_t crcStep(uint16_t crc, uint8_t byte) {
  return static_cast<uint16_t>((crc << 8) ^ kCrcTable[(crc >> 8) ^ byte]);
}

uint16_t crcUpdate(uint16_t crc, const uint8_t* bytes, size_t n) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    // The register covers the first two bytes; each byte then adds what it
    // alone would leave after the bytes that follow it.
    const uint16_t first = static_cast<uint16_t>(crc ^ (bytes[i] << 8 | bytes[i + 1]));
    crc = static_cast<uint16_t>(kCrcTablesAhead[2][first >> 8] ^ kCrcTablesAhead[1][first & 0xFF] ^
                                kCrcTablesAhead[0][bytes[i + 2]] ^ kCrcTable[bytes[i + 3]]);
  }
  for (; i < n; ++i) crc = crcStep(crc, bytes[i]);
  return crc;
}
