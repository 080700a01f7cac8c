#include "udi/crc16.h"

namespace brantor_tools {

// Bit by bit on purpose: the converter uses a table, and the tools exist to
// check it with a second, independent computation.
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
  for (size_t i = 0; i < size; ++i) crc = crc16Step(crc, data[i]);
  return crc;
}

uint16_t recordCrc(uint8_t mark, const uint8_t* body, size_t size) {
  const uint8_t head[4] = {0xA1, 0xA1, 0xA1, mark};
  return crc16(body, size, crc16(head, sizeof head));
}

}  // namespace brantor_tools
