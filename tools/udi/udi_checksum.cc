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

// Both registers step linearly, and eight steps of bits 8-31 alone only
// shift them (bit 0 stays clear, so the polynomial never comes in). Eight
// steps of a register are therefore the shifted register XOR the steps of
// its low byte, which the table holds. Its entries come from the bit-by-bit
// steps above, not from the converter's table: the tools check the
// converter with a computation of their own.
struct Tables {
  std::array<uint32_t, 256> unsignedLow{};
  std::array<int32_t, 256> signedLow{};
};

const Tables& tables() {
  static const Tables t = [] {
    Tables made;
    for (uint32_t low = 0; low < 256; ++low) {
      made.unsignedLow[low] = unsignedSteps(low);
      made.signedLow[low] = signedSteps(static_cast<int32_t>(low));
    }
    return made;
  }();
  return t;
}

uint32_t unsignedRegister(const uint8_t* data, size_t size) {
  const std::array<uint32_t, 256>& low = tables().unsignedLow;
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    c ^= ~static_cast<uint32_t>(data[i]);
    c = ~((c >> 8) ^ low[c & 0xFF]);
  }
  return c;
}

uint32_t signedRegister(const uint8_t* data, size_t size) {
  const std::array<int32_t, 256>& low = tables().signedLow;
  int32_t c = -1;
  for (size_t i = 0; i < size; ++i) {
    c ^= static_cast<int32_t>(~static_cast<uint32_t>(data[i]));
    c = ~((c >> 8) ^ low[static_cast<uint32_t>(c) & 0xFF]);
  }
  return static_cast<uint32_t>(c);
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
