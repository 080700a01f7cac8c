// Little-endian numbers, as both file formats store them.
#ifndef TOOLS_BASE_BYTE_ORDER_H_
#define TOOLS_BASE_BYTE_ORDER_H_

#include <cstdint>
#include <vector>

namespace brantor_tools {

// Needs four readable bytes at p, of any alignment. Widening before the shift matters: a top byte
// of 128 or more shifted by 24 would not fit an int.
inline uint32_t readLe32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline uint16_t readLe16(const uint8_t* p) {
  // The bytes promote to int, where the largest result, 65535, fits.
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline void writeLe32(uint8_t* p, uint32_t value) {
  // Shifts by 0, 8, 16 and 24, so 0x12345678 is stored as 78 56 34 12.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void writeLe16(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value & 0xFF);
  p[1] = static_cast<uint8_t>(value >> 8);
}

// Growing the vector can invalidate pointers into it.
inline void appendLe32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void appendLe16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace brantor_tools

#endif  // TOOLS_BASE_BYTE_ORDER_H_
