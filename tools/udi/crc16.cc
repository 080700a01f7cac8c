#include "udi/crc16.h"

#include <array>

namespace brantor_tools {
namespace {

// A byte at a time through a table, each entry worked out bit by bit with
// crc16Step: the converter has a table of its own, and the tools exist to
// check it with a second, independent computation.
std::array<uint16_t, 256> stepTable() {
  std::array<uint16_t, 256> table{};
  for (uint32_t high = 0; high < 256; ++high)
    table[high] = crc16Step(static_cast<uint16_t>(high << 8), 0);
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
  // The low byte only moves up: eight steps of it alone shift it out whole.
  static const std::array<uint16_t, 256> table = stepTable();
  for (size_t i = 0; i < size; ++i)
    crc = static_cast<uint16_t>(crc << 8 ^ table[(crc >> 8 ^ data[i]) & 0xFF]);
  return crc;
}

uint16_t recordCrc(uint8_t mark, const uint8_t* body, size_t size) {
  const uint8_t head[4] = {0xA1, 0xA1, 0xA1, mark};
  return crc16(body, size, crc16(head, sizeof head));
}

}  // namespace brantor_tools
