#include "mfm/crc16.h"

#include <array>

namespace {

// x^16 + x^12 + x^5 + 1, most significant bit first.
constexpr uint16_t kCrcPolynomial = 0x1021;

std::array<uint16_t, 256> crcTable;
// Entry [k][b]: the CRC from 0 of byte b followed by k + 1 zero bytes, for
// folding in four bytes with independent lookups.
std::array<std::array<uint16_t, 256>, 3> crcTablesAhead;
bool crcTableBuilt = false;

uint16_t tableEntryFor(uint8_t index) {
  uint16_t reg = static_cast<uint16_t>(index << 8);
  for (int bit = 0; bit < 8; ++bit) {
    const bool carry = (reg & 0x8000u) != 0;
    reg = static_cast<uint16_t>(reg << 1);
    if (carry) reg ^= kCrcPolynomial;
  }
  return reg;
}

}  // namespace

void buildCrcTable() {
  if (crcTableBuilt) return;
  for (unsigned i = 0; i < crcTable.size(); ++i) {
    crcTable[i] = tableEntryFor(static_cast<uint8_t>(i));
  }
  for (unsigned i = 0; i < crcTable.size(); ++i) {
    uint16_t crc = crcTable[i];
    for (auto& table : crcTablesAhead) {
      crc = static_cast<uint16_t>((crc << 8) ^ crcTable[crc >> 8]);
      table[i] = crc;
    }
  }
  crcTableBuilt = true;
}

uint16_t crcTableEntry(uint8_t index) { return crcTable[index]; }

uint16_t crcStep(uint16_t crc, uint8_t byte) {
  return static_cast<uint16_t>((crc << 8) ^ crcTable[(crc >> 8) ^ byte]);
}

uint16_t crcUpdate(uint16_t crc, const uint8_t* bytes, size_t n) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    // The register covers the first two bytes; each byte then adds what it
    // alone would leave after the bytes that follow it.
    const uint16_t first = static_cast<uint16_t>(crc ^ (bytes[i] << 8 | bytes[i + 1]));
    crc = static_cast<uint16_t>(crcTablesAhead[2][first >> 8] ^ crcTablesAhead[1][first & 0xFF] ^
                                crcTablesAhead[0][bytes[i + 2]] ^ crcTable[bytes[i + 3]]);
  }
  for (; i < n; ++i) crc = crcStep(crc, bytes[i]);
  return crc;
}
