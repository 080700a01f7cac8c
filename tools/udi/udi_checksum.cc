#include "udi/udi_checksum.h"

namespace brantor_tools {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

uint32_t unsignedRegister(const uint8_t* data, size_t size) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    c ^= ~static_cast<uint32_t>(data[i]);
    for (int bit = 0; bit < 8; ++bit) {
      const bool out = (c & 1u) != 0;
      c >>= 1;
      if (out) c ^= kPolynomial;
    }
    c = ~c;
  }
  return c;
}

// C++20 defines >> on a negative int32_t as an arithmetic shift, which is
// exactly what the reference code relies on.
uint32_t signedRegister(const uint8_t* data, size_t size) {
  int32_t c = -1;
  for (size_t i = 0; i < size; ++i) {
    c ^= static_cast<int32_t>(~static_cast<uint32_t>(data[i]));
    for (int bit = 0; bit < 8; ++bit) {
      const bool out = (c & 1) != 0;
      c >>= 1;
      if (out) c ^= static_cast<int32_t>(kPolynomial);
    }
    c = ~c;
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
