#include "udi/crc16.h"

#include <array>

namespace brantor_tools {
namespace {

// Whole images hold megabytes of records, so bytes go through a table; the
// table is made here from the step below, bit by bit, and not taken from the
// converter, which the tools exist to check with a computation of their own.
std::array<uint16_t, 256> makeTable() {
  std::array<uint16_t, 256> table{};
  for (uint32_t top = 0; top < 256; ++top)
    table[top] = crc16Step(static_cast<uint16_t>(top << 8), 0);
  return table;
}

}  // namespace

uint16_t crc16Step(uint16_t crc, uint8_t byte) {
  crc = static_cast<uint16_t>(crc ^ (byte << 8));
  for (int bit = 0; bit < 8; ++bit) {
    const bool top = (crc & 0x8000) != 0;
    crc = static_cast<uint16_t>(crc << 1);
    if (top) crc ^= 0x1021;
  }
  return crc;
}

uint16_t crc16(const uint8_t* data, size_t size, uint16_t crc) {
  static const std::array<uint16_t, 256> table = makeTable();
  for (size_t i = 0; i < size; ++i)
    crc = static_cast<uint16_t>(crc << 8 ^ table[(crc >> 8 ^ data[i]) & 0xFF]);
  return crc;
}

uint16_t recordCrc(uint8_t mark, const uint8_t* body, size_t size) {
  const uint8_t head[4] = {0xA1, 0xA1, 0xA1, mark};
  return crc16(body, size, crc16(head, sizeof head));
}

}  // namespace brantor_tools
