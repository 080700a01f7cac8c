#include "mfm/crc16.h"

#include <array>

namespace {

// x^16 + x^12 + x^5 + 1, most significant bit first.
constexpr uint16_t kCrcPolynomial = 0x1021;

std::array<uint16_t, 256> crcTable;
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
  crcTableBuilt = true;
}

uint16_t crcTableEntry(uint8_t index) { return crcTable[index]; }

uint16_t crcStep(uint16_t crc, uint8_t byte) {
  return static_cast<uint16_t>((crc << 8) ^ crcTable[(crc >> 8) ^ byte]);
}
