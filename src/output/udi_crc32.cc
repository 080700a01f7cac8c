#include "output/udi_saver.h"

namespace {

constexpr uint32_t kReflectedPolynomial = 0xEDB88320;  // 0x04C11DB7 bit-reversed

}  // namespace

// Readers check the file against this exact variant: complementing the byte
// on the way in and the register after each byte amounts to the usual
// CRC-32 started from 0 instead of 0xFFFFFFFF.
uint32_t udiCrc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < size; ++i) {
    crc ^= ~uint32_t{data[i]};
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? (crc >> 1) ^ kReflectedPolynomial : crc >> 1;
    }
    crc = ~crc;
  }
  return crc;
}
