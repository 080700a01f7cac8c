#include "udi/udi_checksum.h"

#include <array>

namespace brantor_tools {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

// The eight shifts of a byte, one bit at a time: the definition the tables
// below are made from. Each byte the register takes in is complemented
// first and the register after. With `arithmetic` the register shifts as a
// negative int32_t does in the reference code (C++20 defines >> on it as an
// arithmetic shift), copying its top bit.
uint32_t eightShifts(uint32_t c, bool arithmetic) {
  for (int bit = 0; bit < 8; ++bit) {
    const bool out = (c & 1u) != 0;
    c = c >> 1 | (arithmetic ? c & 0x80000000u : 0u);
    if (out) c ^= kPolynomial;
  }
  return c;
}

// Each shift, and the xor that follows it, is linear in the register's
// bits; so is a byte's step as a whole once the register is kept
// complemented (d = ~c): d becomes L(d ^ byte), L being the eight shifts.
// Four bytes at a time, then, d becomes L^4(d) ^ L^4(b0) ^ L^3(b1) ^
// L^2(b2) ^ L(b3), each term a table of one byte. The tables are made from
// the bit-by-bit shifts above, which stay the definition.
struct Tables {
  std::array<std::array<uint32_t, 256>, 4> reg;   // L^4(v << 8k)
  std::array<std::array<uint32_t, 256>, 4> byte;  // L^(4-k)(v)
};

Tables makeTables(bool arithmetic) {
  Tables t{};
  for (uint32_t v = 0; v < 256; ++v)
    for (int k = 0; k < 4; ++k) {
      uint32_t r = v << (8 * k);
      for (int n = 0; n < 4; ++n) r = eightShifts(r, arithmetic);
      t.reg[k][v] = r;
      uint32_t b = v;
      for (int n = k; n < 4; ++n) b = eightShifts(b, arithmetic);
      t.byte[k][v] = b;
    }
  return t;
}

// Megabytes of image: four bytes a step.
uint32_t complementedRegister(const uint8_t* data, size_t size, bool arithmetic) {
  static const Tables logical = makeTables(false);
  static const Tables signedShift = makeTables(true);
  const Tables& t = arithmetic ? signedShift : logical;
  uint32_t d = 0;  // ~0xFFFFFFFF, the preset
  size_t i = 0;
  for (; i + 4 <= size; i += 4)
    d = t.reg[0][d & 0xFF] ^ t.reg[1][d >> 8 & 0xFF] ^ t.reg[2][d >> 16 & 0xFF] ^
        t.reg[3][d >> 24] ^ t.byte[0][data[i]] ^ t.byte[1][data[i + 1]] ^
        t.byte[2][data[i + 2]] ^ t.byte[3][data[i + 3]];
  for (; i < size; ++i) d = eightShifts(d ^ data[i], arithmetic);
  return ~d;
}

}  // namespace

uint32_t udiChecksum(const uint8_t* data, size_t size, UdiChecksum variant) {
  return complementedRegister(data, size, variant == UdiChecksum::kReference);
}

const char* checksumName(UdiChecksum variant) {
  return variant == UdiChecksum::kBrantor ? "brantor" : "reference";
}

}  // namespace brantor_tools
