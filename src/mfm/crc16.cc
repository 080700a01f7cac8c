#include "mfm/crc16.h"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MFM_CRC16_FOLDING 1
#include <immintrin.h>
#endif

namespace {

// x^16 + x^12 + x^5 + 1, most significant bit first.
constexpr uint16_t kCrcPolynomial = 0x1021;

constexpr uint16_t tableEntryFor(uint8_t index) {
  uint16_t reg = static_cast<uint16_t>(index << 8);
  for (int bit = 0; bit < 8; ++bit) {
    const bool carry = (reg & 0x8000u) != 0;
    reg = static_cast<uint16_t>(reg << 1);
    if (carry) reg ^= kCrcPolynomial;
  }
  return reg;
}

// Built by the compiler: no decoder can run before the table exists.
constexpr std::array<uint16_t, 256> kCrcTable = [] {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < table.size(); ++i) table[i] = tableEntryFor(static_cast<uint8_t>(i));
  return table;
}();

// Entry [k][b]: the CRC from 0 of byte b followed by k + 1 zero bytes, for
// folding in four bytes with independent lookups.
constexpr std::array<std::array<uint16_t, 256>, 3> kCrcTablesAhead = [] {
  std::array<std::array<uint16_t, 256>, 3> tables{};
  for (unsigned i = 0; i < kCrcTable.size(); ++i) {
    uint16_t crc = kCrcTable[i];
    for (auto& table : tables) {
      crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable[crc >> 8]);
      table[i] = crc;
    }
  }
  return tables;
}();

// The check value of CRC-16/CCITT-FALSE, worked out at compile time.
constexpr uint16_t checkValue() {
  uint16_t crc = 0xFFFF;
  for (char c : {'1', '2', '3', '4', '5', '6', '7', '8', '9'}) {
    crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable[(crc >> 8) ^ static_cast<uint8_t>(c)]);
  }
  return crc;
}
static_assert(checkValue() == 0x29B1);

#ifdef MFM_CRC16_FOLDING
// The multiplications see 16 bytes as one polynomial with the first bit the
// highest power, x^127, as the register sees the message; the bytes are
// reversed on loading for that. With the highest power in the highest bit,
// a carry-less product's bits are the product's powers: unlike the
// reflected CRC-32, no constant needs a shift.

// x^n modulo the polynomial.
constexpr uint64_t powerModPolynomial(uint32_t n) {
  uint32_t remainder = 1;  // x^0
  for (uint32_t i = 0; i < n; ++i) {
    remainder <<= 1;
    if (remainder & 0x10000u) remainder ^= 0x10000u | kCrcPolynomial;
  }
  return remainder;
}

// The polynomial with its x^16 term.
constexpr uint64_t kPolynomial17 = 0x10000u | kCrcPolynomial;

// The quotient of x^64 by the polynomial: Barrett's reduction multiplies by
// it to learn which multiple of the polynomial to take away.
constexpr uint64_t barrettQuotient() {
  uint64_t quotient = 0;
  uint32_t remainder = 0;
  for (int power = 64; power >= 0; --power) {
    remainder = remainder << 1 | (power == 64 ? 1u : 0u);
    const bool divides = (remainder & 0x10000u) != 0;
    if (divides) remainder ^= kPolynomial17;
    quotient = quotient << 1 | (divides ? 1u : 0u);
  }
  return quotient;
}
constexpr uint64_t kBarrettQuotient = barrettQuotient();
static_assert(kBarrettQuotient >> 48 == 1, "x^64 over a polynomial of degree 16 is of degree 48");

// A lane's two halves are x^64 apart; moving a lane n bits further into the
// message multiplies its first half by x^(n + 64) and its second by x^n,
// both taken modulo the polynomial.
constexpr uint64_t kFold512First = powerModPolynomial(512 + 64);
constexpr uint64_t kFold512Second = powerModPolynomial(512);
constexpr uint64_t kFold128First = powerModPolynomial(128 + 64);
constexpr uint64_t kFold128Second = powerModPolynomial(128);
constexpr uint64_t kTimes80 = powerModPolynomial(80);
constexpr uint64_t kTimes64 = powerModPolynomial(64);
constexpr uint64_t kTimes16 = powerModPolynomial(16);

// The same powers by the table: a register of x^0 carried over n / 8 zero
// bytes.
constexpr uint64_t powerByTable(uint32_t n) {
  uint16_t crc = 1;
  for (uint32_t i = 0; i < n / 8; ++i) crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable[crc >> 8]);
  return crc;
}
static_assert(kFold512First == powerByTable(512 + 64) && kFold512Second == powerByTable(512) &&
              kFold128First == powerByTable(128 + 64) && kFold128Second == powerByTable(128) &&
              kTimes80 == powerByTable(80) && kTimes64 == powerByTable(64) &&
              kTimes16 == powerByTable(16));

__attribute__((target("ssse3"))) __m128i loadLane(const uint8_t* at) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), reverse);
}

__attribute__((target("pclmul"))) __m128i foldInto(__m128i lane, __m128i constants,
                                                   __m128i next) {
  const __m128i second = _mm_clmulepi64_si128(lane, constants, 0x00);
  const __m128i first = _mm_clmulepi64_si128(lane, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(first, second), next);
}

// The register from 0 after the 128 bits of `lane`: the lane times x^16,
// modulo the polynomial.
__attribute__((target("pclmul"))) uint16_t reduceLane(__m128i lane) {
  // The first half times x^80 and the second times x^16: 79 bits left.
  const __m128i by16 = _mm_set_epi64x(static_cast<int64_t>(kTimes80),
                                      static_cast<int64_t>(kTimes16));
  lane = _mm_xor_si128(_mm_clmulepi64_si128(lane, by16, 0x11),
                       _mm_clmulepi64_si128(lane, by16, 0x00));
  // The 15 bits past x^63 times x^64, added to the rest: 64 bits left.
  const __m128i by64 = _mm_set_epi64x(0, static_cast<int64_t>(kTimes64));
  lane = _mm_xor_si128(_mm_clmulepi64_si128(lane, by64, 0x01), _mm_move_epi64(lane));
  // Barrett: the quotient by the polynomial, estimated from the bits past
  // x^15, is exact below x^64; that multiple taken away leaves the
  // remainder in the low 16 bits.
  const __m128i barrett = _mm_set_epi64x(static_cast<int64_t>(kPolynomial17),
                                         static_cast<int64_t>(kBarrettQuotient));
  __m128i quotient = _mm_clmulepi64_si128(_mm_srli_epi64(lane, 16), barrett, 0x00);
  quotient = _mm_srli_si128(quotient, 6);  // the product's powers from x^48
  const __m128i multiple = _mm_clmulepi64_si128(quotient, barrett, 0x10);
  return static_cast<uint16_t>(_mm_cvtsi128_si32(_mm_xor_si128(lane, multiple)));
}
#endif

}  // namespace

uint16_t crcTableEntry(uint8_t index) { return kCrcTable[index]; }

uint16_t crcStep(uint16_t crc, uint8_t byte) {
  return static_cast<uint16_t>((crc << 8) ^ kCrcTable[(crc >> 8) ^ byte]);
}

uint16_t crc16ByTables(uint16_t crc, const uint8_t* bytes, size_t n) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    // The register covers the first two bytes; each byte then adds what it
    // alone would leave after the bytes that follow it.
    const uint16_t first = static_cast<uint16_t>(crc ^ (bytes[i] << 8 | bytes[i + 1]));
    crc = static_cast<uint16_t>(kCrcTablesAhead[2][first >> 8] ^ kCrcTablesAhead[1][first & 0xFF] ^
                                kCrcTablesAhead[0][bytes[i + 2]] ^ kCrcTable[bytes[i + 3]]);
  }
  for (; i < n; ++i) crc = crcStep(crc, bytes[i]);
  return crc;
}

#ifdef MFM_CRC16_FOLDING
bool crc16CanFold() { return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3"); }

// Four lanes of 128 bits, each moved 512 bits on per step and added to the
// data there, then folded into one, which takes the remaining whole lanes
// and is reduced to the register.
__attribute__((target("pclmul,ssse3"))) uint16_t crc16ByFolding(uint16_t crc,
                                                                const uint8_t* bytes, size_t n) {
  constexpr size_t kLane = 16;
  constexpr size_t kStep = 4 * kLane;
  if (n < kLane) return crc16ByTables(crc, bytes, n);
  // The register stands for a message 16 bits ahead of the data: added to
  // the data's first 16 bits it carries on from there.
  __m128i lane0 = _mm_xor_si128(loadLane(bytes), _mm_slli_si128(_mm_cvtsi32_si128(crc), 14));
  size_t at = kLane;
  const __m128i by128 = _mm_set_epi64x(static_cast<int64_t>(kFold128First),
                                       static_cast<int64_t>(kFold128Second));
  if (n >= kStep) {
    __m128i lane1 = loadLane(bytes + 16);
    __m128i lane2 = loadLane(bytes + 32);
    __m128i lane3 = loadLane(bytes + 48);
    const __m128i by512 = _mm_set_epi64x(static_cast<int64_t>(kFold512First),
                                         static_cast<int64_t>(kFold512Second));
    for (at = kStep; n - at >= kStep; at += kStep) {
      lane0 = foldInto(lane0, by512, loadLane(bytes + at));
      lane1 = foldInto(lane1, by512, loadLane(bytes + at + 16));
      lane2 = foldInto(lane2, by512, loadLane(bytes + at + 32));
      lane3 = foldInto(lane3, by512, loadLane(bytes + at + 48));
    }
    lane0 = foldInto(lane0, by128, lane1);
    lane0 = foldInto(lane0, by128, lane2);
    lane0 = foldInto(lane0, by128, lane3);
  }
  for (; n - at >= kLane; at += kLane) lane0 = foldInto(lane0, by128, loadLane(bytes + at));
  return crc16ByTables(reduceLane(lane0), bytes + at, n - at);
}
#else
bool crc16CanFold() { return false; }

uint16_t crc16ByFolding(uint16_t crc, const uint8_t* bytes, size_t n) {
  return crc16ByTables(crc, bytes, n);
}
#endif

uint16_t crcUpdate(uint16_t crc, const uint8_t* bytes, size_t n) {
  static const bool canFold = crc16CanFold();
  return canFold ? crc16ByFolding(crc, bytes, n) : crc16ByTables(crc, bytes, n);
}
