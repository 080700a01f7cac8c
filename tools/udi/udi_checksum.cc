#include "udi/udi_checksum.h"

#include <array>

namespace brantor_tools {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

// Eight steps of the register, bit by bit.
uint32_t unsignedSteps(uint32_t c) {
  for (int bit = 0; bit < 8; ++bit) {
    const bool out = (c & 1u) != 0;
    c >>= 1;
    if (out) c ^= kPolynomial;
  }
  return c;
}

// C++20 defines >> on a negative int32_t as an arithmetic shift, which is
// exactly what the reference code relies on.
int32_t signedSteps(int32_t c) {
  for (int bit = 0; bit < 8; ++bit) {
    const bool out = (c & 1) != 0;
    c >>= 1;
    if (out) c ^= static_cast<int32_t>(kPolynomial);
  }
  return c;
}

// Tables of the steps, each entry worked out bit by bit by the functions
// above, not taken from the converter's table: the tools check the
// converter with a computation of their own.
//
// Written with d, the complement of the register, a byte b makes
// d = S(d ^ b), where S is eight steps: the complements around each byte
// cancel. S is linear in both variants, so the steps over four bytes are
// the XOR of those of each byte in its place:
//   S^4(d ^ b0 ^ b1 << 8 ^ b2 << 16) ^ S(b3).
// (S^4 of b3 << 24 would stand for S(b3) only with unsigned shifts.) Eight
// bytes go the same way: S^8 of the register and the first three bytes,
// then S^5(b3), S^4(b4), S^3(b5) = S^4(b5 << 8), S^2(b6) = S^4(b6 << 16) and
// S(b7). Eight bytes at a time make the chain each byte waits on eight times
// shorter.
template <typename Register>
struct StepTables {
  std::array<Register, 256> one{};                   // S of the byte as low byte
  std::array<Register, 256> five{};                  // S^5 of the byte as low byte
  std::array<std::array<Register, 256>, 3> four{};   // S^4 of the byte at bits 0, 8 and 16
  std::array<Register, 256> fourTop{};               // S^4 of the byte at bits 24-31
  std::array<std::array<Register, 256>, 3> eight{};  // S^8 of the byte at bits 0, 8 and 16
  std::array<Register, 256> eightTop{};              // S^8 of the byte at bits 24-31
};

template <typename Register>
StepTables<Register> makeTables(Register (*steps)(Register)) {
  StepTables<Register> t;
  for (uint32_t v = 0; v < 256; ++v) {
    t.one[v] = steps(static_cast<Register>(v));
    t.five[v] = static_cast<Register>(v);
    for (int byte = 0; byte < 5; ++byte) t.five[v] = steps(t.five[v]);
    for (int place = 0; place < 4; ++place) {
      auto r = static_cast<Register>(v << (8 * place));
      for (int byte = 0; byte < 4; ++byte) r = steps(r);
      (place < 3 ? t.four[static_cast<size_t>(place)][v] : t.fourTop[v]) = r;
      for (int byte = 0; byte < 4; ++byte) r = steps(r);
      (place < 3 ? t.eight[static_cast<size_t>(place)][v] : t.eightTop[v]) = r;
    }
  }
  return t;
}

template <typename Register>
uint32_t complementedRegister(const StepTables<Register>& t, const uint8_t* data, size_t size) {
  Register d = 0;  // the register starts at all ones
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const auto x = static_cast<uint32_t>(d) ^ data[i] ^ uint32_t{data[i + 1]} << 8 ^
                   uint32_t{data[i + 2]} << 16;
    d = t.eight[0][x & 0xFF] ^ t.eight[1][x >> 8 & 0xFF] ^ t.eight[2][x >> 16 & 0xFF] ^
        t.eightTop[x >> 24] ^ t.five[data[i + 3]] ^ t.four[0][data[i + 4]] ^
        t.four[1][data[i + 5]] ^ t.four[2][data[i + 6]] ^ t.one[data[i + 7]];
  }
  for (; i + 4 <= size; i += 4) {
    const auto x = static_cast<uint32_t>(d) ^ data[i] ^ uint32_t{data[i + 1]} << 8 ^
                   uint32_t{data[i + 2]} << 16;
    d = t.four[0][x & 0xFF] ^ t.four[1][x >> 8 & 0xFF] ^ t.four[2][x >> 16 & 0xFF] ^
        t.fourTop[x >> 24] ^ t.one[data[i + 3]];
  }
  // One byte: S(x) is x shifted by a byte, XOR the steps of its low byte.
  for (; i < size; ++i) {
    const Register x = d ^ static_cast<Register>(data[i]);
    d = static_cast<Register>(x >> 8) ^ t.one[static_cast<uint32_t>(x) & 0xFF];
  }
  return ~static_cast<uint32_t>(d);
}

uint32_t unsignedRegister(const uint8_t* data, size_t size) {
  static const StepTables<uint32_t> tables = makeTables<uint32_t>(unsignedSteps);
  return complementedRegister(tables, data, size);
}

uint32_t signedRegister(const uint8_t* data, size_t size) {
  static const StepTables<int32_t> tables = makeTables<int32_t>(signedSteps);
  return complementedRegister(tables, data, size);
}

}  // namespace

uint32_t udiChecksum(const uint8_t* data, size_t size, UdiChecksum variant) {
  return variant == UdiChecksum::kBrantor ? unsignedRegister(data, size)
                                          : signedRegister(data, size);
}

const char* checksumName(UdiChecksum variant) {
  return variant == UdiChecksum::kBrantor ? "brantor" : "reference";
}

}  // namespace brantor_tools
