#include "output/udi_crc32.h"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define OUTPUT_CRC32_FOLDING 1
#include <immintrin.h>
#endif

namespace {

constexpr uint32_t kReflectedPolynomial = 0xEDB88320;  // 0x04C11DB7 bit-reversed

// Eight tables: entry [k][b] is the register after byte b and then k zero
// bytes, so eight bytes are folded in with eight lookups and no loop.
constexpr std::array<std::array<uint32_t, 256>, 8> makeTables() {
  std::array<std::array<uint32_t, 256>, 8> tables{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t crc = b;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ kReflectedPolynomial : crc >> 1;
    tables[0][b] = crc;
  }
  for (size_t k = 1; k < 8; ++k) {
    for (uint32_t b = 0; b < 256; ++b) {
      const uint32_t previous = tables[k - 1][b];
      tables[k][b] = (previous >> 8) ^ tables[0][previous & 0xFF];
    }
  }
  return tables;
}

constexpr auto kTables = makeTables();

#ifdef OUTPUT_CRC32_FOLDING
// The multiplications see the data as polynomials with the first bit the
// highest power, like the register: bit i of a 128-bit lane is x^(127 - i).
// A carry-less product of two 64-bit halves lands one power lower than the
// lane's reading of it, so each constant below is the reflected remainder
// shifted left by one, which puts that power back.

// x^n modulo the polynomial, reflected (x^31 in bit 0) and shifted by one.
constexpr uint64_t powerModPolynomial(uint32_t n) {
  uint32_t remainder = 0x80000000;  // x^0
  for (uint32_t i = 0; i < n; ++i) {
    remainder = (remainder & 1) ? (remainder >> 1) ^ kReflectedPolynomial : remainder >> 1;
  }
  return uint64_t{remainder} << 1;
}

// The polynomial with its x^32 term, reflected over 33 bits.
constexpr uint64_t kPolynomial33 = uint64_t{kReflectedPolynomial} << 1 | 1;

// The quotient of x^64 by the polynomial, reflected over 33 bits: Barrett's
// reduction multiplies by it to learn which multiple of the polynomial to
// take away.
constexpr uint64_t barrettQuotient() {
  constexpr uint64_t polynomial = 0x104C11DB7;  // with its x^32 term
  // The first step of the long division takes x^32 times the polynomial
  // from x^64, which leaves the rest inside 64 bits.
  uint64_t quotient = uint64_t{1} << 32;
  uint64_t rest = (polynomial ^ (uint64_t{1} << 32)) << 32;
  for (int power = 63; power >= 32; --power) {
    if ((rest >> power) & 1) {
      quotient |= uint64_t{1} << (power - 32);
      rest ^= polynomial << (power - 32);
    }
  }
  uint64_t reflected = 0;
  for (int bit = 0; bit <= 32; ++bit) reflected |= ((quotient >> bit) & 1) << (32 - bit);
  return reflected;
}
constexpr uint64_t kBarrettQuotient = barrettQuotient();

// A lane's two halves are x^64 apart; moving a lane n bits further into the
// message multiplies its first half by x^(n + 32) and its second by
// x^(n - 32), reduced (the product's 32 extra powers are the register's).
constexpr uint64_t kFold512First = powerModPolynomial(512 + 32);
constexpr uint64_t kFold512Second = powerModPolynomial(512 - 32);
constexpr uint64_t kFold128First = powerModPolynomial(128 + 32);
constexpr uint64_t kFold128Second = powerModPolynomial(128 - 32);
constexpr uint64_t kFold64 = powerModPolynomial(64);

__attribute__((target("pclmul"))) __m128i foldInto(__m128i lane, __m128i constants,
                                                   __m128i next) {
  const __m128i first = _mm_clmulepi64_si128(lane, constants, 0x00);
  const __m128i second = _mm_clmulepi64_si128(lane, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(first, second), next);
}

// The register of a message whose remaining 128 bits are `lane`.
__attribute__((target("pclmul"))) uint32_t reduceLane(__m128i lane) {
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
  // The first half times x^96, added to the second half moved to the
  // front: 96 bits left, congruent to the register.
  const __m128i by128 = _mm_set_epi64x(static_cast<int64_t>(kFold128Second),
                                       static_cast<int64_t>(kFold128First));
  lane = _mm_xor_si128(_mm_clmulepi64_si128(lane, by128, 0x10), _mm_srli_si128(lane, 8));
  // Its first 32 bits times x^64 added to the other 64: 64 bits left.
  const __m128i by64 = _mm_set_epi64x(0, static_cast<int64_t>(kFold64));
  lane = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(lane, low32), by64, 0x00),
                       _mm_srli_si128(lane, 4));
  // Barrett: the quotient estimated from the first 32 bits, and that
  // multiple of the polynomial taken away leaves the remainder in bits
  // 32 to 63.
  const __m128i barrett = _mm_set_epi64x(static_cast<int64_t>(kBarrettQuotient),
                                         static_cast<int64_t>(kPolynomial33));
  __m128i multiple = _mm_clmulepi64_si128(_mm_and_si128(lane, low32), barrett, 0x10);
  multiple = _mm_clmulepi64_si128(_mm_and_si128(multiple, low32), barrett, 0x00);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(_mm_xor_si128(lane, multiple), 4)));
}
#endif

}  // namespace

uint32_t crc32ByTables(uint32_t crc, const uint8_t* data, size_t size) {
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const uint32_t low = crc ^ (uint32_t{data[i]} | uint32_t{data[i + 1]} << 8 |
                                uint32_t{data[i + 2]} << 16 | uint32_t{data[i + 3]} << 24);
    crc = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^
          kTables[5][(low >> 16) & 0xFF] ^ kTables[4][low >> 24] ^ kTables[3][data[i + 4]] ^
          kTables[2][data[i + 5]] ^ kTables[1][data[i + 6]] ^ kTables[0][data[i + 7]];
  }
  for (; i < size; ++i) crc = (crc >> 8) ^ kTables[0][(crc ^ data[i]) & 0xFF];
  return crc;
}

#ifdef OUTPUT_CRC32_FOLDING
bool crc32CanFold() { return __builtin_cpu_supports("pclmul"); }

// Four lanes of 128 bits, each moved 512 bits on per step and added to the
// data there, then folded into one, which is reduced to the register.
__attribute__((target("pclmul"))) uint32_t crc32ByFolding(uint32_t crc, const uint8_t* data,
                                                          size_t size) {
  constexpr size_t kStep = 64;
  if (size < kStep) return crc32ByTables(crc, data, size);
  auto load = [data](size_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
  };
  // The register so far stands for a message 32 bits ahead of the data:
  // added to the data's first 32 bits it carries on from there.
  __m128i lane0 = _mm_xor_si128(load(0), _mm_cvtsi32_si128(static_cast<int32_t>(crc)));
  __m128i lane1 = load(16);
  __m128i lane2 = load(32);
  __m128i lane3 = load(48);
  size_t at = kStep;
  const __m128i by512 = _mm_set_epi64x(static_cast<int64_t>(kFold512Second),
                                       static_cast<int64_t>(kFold512First));
  for (; size - at >= kStep; at += kStep) {
    lane0 = foldInto(lane0, by512, load(at));
    lane1 = foldInto(lane1, by512, load(at + 16));
    lane2 = foldInto(lane2, by512, load(at + 32));
    lane3 = foldInto(lane3, by512, load(at + 48));
  }
  const __m128i by128 = _mm_set_epi64x(static_cast<int64_t>(kFold128Second),
                                       static_cast<int64_t>(kFold128First));
  lane0 = foldInto(lane0, by128, lane1);
  lane0 = foldInto(lane0, by128, lane2);
  lane0 = foldInto(lane0, by128, lane3);
  for (; size - at >= 16; at += 16) lane0 = foldInto(lane0, by128, load(at));
  return crc32ByTables(reduceLane(lane0), data + at, size - at);
}
#else
bool crc32CanFold() { return false; }

uint32_t crc32ByFolding(uint32_t crc, const uint8_t* data, size_t size) {
  return crc32ByTables(crc, data, size);
}
#endif

// Readers check the file against this exact variant: the byte and the
// register are complemented around every byte. Complementing the register
// throughout turns it into the plain reflected CRC-32 register started from
// 0 (the byte's complement cancels the register's), so the usual methods
// compute it, and the result is that register complemented.
uint32_t udiCrc32(const uint8_t* data, size_t size) {
  static const bool canFold = crc32CanFold();
  return ~(canFold ? crc32ByFolding(0, data, size) : crc32ByTables(0, data, size));
}
