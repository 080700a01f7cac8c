// What the tests of the CRCs share: each way of computing one, named, and
// random bytes to run them over.

#ifndef SUPPORT_CRC_WAYS_H_
#define SUPPORT_CRC_WAYS_H_

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// One way of carrying a CRC register on over some bytes, and whether this
// processor runs it.
template <class Register>
struct CrcWay {
  const char* name;
  Register (*way)(Register, const uint8_t*, size_t);
  bool available;
};

inline std::vector<uint8_t> randomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

#endif  // SUPPORT_CRC_WAYS_H_
