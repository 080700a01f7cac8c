#include "flux/wide_flux_avx2.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define WIDE_FLUX_AVX2 1
#include <immintrin.h>
#endif

namespace brantor_tools {

bool scpBlocksFit(const BinaryScale& scale, uint64_t last, uint64_t& lastStart) {
  constexpr uint64_t kBlockTicks = 16 * uint64_t{65535};  // the most a block of words adds
  if (scale.numerator == 0 || scale.half > 0xFFFFFFFF || last > 0xFFFFFFFF) return false;
  const uint64_t fits = (uint64_t{0xFFFFFFFF} - scale.half) / scale.numerator;
  if (fits < kBlockTicks) return false;
  lastStart = fits - kBlockTicks;
  return true;
}

namespace avx2 {

#ifdef WIDE_FLUX_AVX2
namespace {

#define AVX2_TARGET __attribute__((target("avx2")))

// Big-endian words to the processor's order, in each 128-bit half.
AVX2_TARGET __m256i swappedWords(const uint8_t* words) {
  const __m256i swap = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1,
                                        0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
  return _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(words)), swap);
}

AVX2_TARGET bool holdsZeroWord(__m256i words) {
  return _mm256_movemask_epi8(_mm256_cmpeq_epi16(words, _mm256_setzero_si256())) != 0;
}

AVX2_TARGET __m256i broadcastLane32(__m256i v, int lane) {
  return _mm256_permutevar8x32_epi32(v, _mm256_set1_epi32(lane));
}

// Running sums of eight 32-bit lanes: within each half by byte shifts,
// then the low half's total added to the high half.
AVX2_TARGET __m256i runningSums32(__m256i v) {
  v = _mm256_add_epi32(v, _mm256_slli_si256(v, 4));
  v = _mm256_add_epi32(v, _mm256_slli_si256(v, 8));
  return _mm256_add_epi32(
      v, _mm256_blend_epi32(_mm256_setzero_si256(), broadcastLane32(v, 3), 0xF0));
}

// Sixteen words, swapped, as the running sums of their values: lanes 0-7
// in `low`, 8-15 in `high`, each below 2^21.
AVX2_TARGET void wordSums(__m256i raw, __m256i& low, __m256i& high) {
  low = runningSums32(_mm256_cvtepu16_epi32(_mm256_castsi256_si128(raw)));
  high = runningSums32(_mm256_cvtepu16_epi32(_mm256_extracti128_si256(raw, 1)));
  high = _mm256_add_epi32(high, broadcastLane32(low, 7));
}

// Lane k takes lane k - 1; lane 0 takes the last lane of `before`.
AVX2_TARGET __m256i lanesUp32(__m256i v, __m256i before) {
  const __m256i up = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6));
  return _mm256_blend_epi32(up, broadcastLane32(before, 7), 0x01);
}

AVX2_TARGET __m256i lanesUp64(__m256i v, __m256i before) {
  const __m256i up = _mm256_permute4x64_epi64(v, _MM_SHUFFLE(2, 1, 0, 3));
  return _mm256_blend_epi32(up, _mm256_permute4x64_epi64(before, _MM_SHUFFLE(3, 3, 3, 3)), 0x03);
}

// The low bytes of sixteen 32-bit lanes, in order: each half's four go to
// their own place of the sixteen, then the two halves are or'ed.
AVX2_TARGET __m128i lowBytes32(__m256i low, __m256i high) {
  const __m256i fromLow = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                           -1, -1, -1, -1, -1, -1, 0, 4, 8, 12, -1, -1, -1, -1,
                                           -1, -1, -1, -1);
  const __m256i fromHigh = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12, -1, -1,
                                            -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                            -1, 0, 4, 8, 12);
  const __m256i both =
      _mm256_or_si256(_mm256_shuffle_epi8(low, fromLow), _mm256_shuffle_epi8(high, fromHigh));
  return _mm_or_si128(_mm256_castsi256_si128(both), _mm256_extracti128_si256(both, 1));
}

// The low bytes of eight 64-bit lanes, in order, in the low 8 bytes.
AVX2_TARGET __m128i lowBytes64(__m256i low, __m256i high) {
  const __m256i fromLow = _mm256_setr_epi8(0, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                           -1, -1, -1, -1, 0, 8, -1, -1, -1, -1, -1, -1, -1, -1,
                                           -1, -1, -1, -1);
  const __m256i fromHigh = _mm256_setr_epi8(-1, -1, -1, -1, 0, 8, -1, -1, -1, -1, -1, -1, -1, -1,
                                            -1, -1, -1, -1, -1, -1, -1, -1, 0, 8, -1, -1, -1, -1,
                                            -1, -1, -1, -1);
  const __m256i both =
      _mm256_or_si256(_mm256_shuffle_epi8(low, fromLow), _mm256_shuffle_epi8(high, fromHigh));
  return _mm_or_si128(_mm256_castsi256_si128(both), _mm256_extracti128_si256(both, 1));
}

// AVX2 compares 64-bit lanes as signed only: with the top bit flipped on
// both sides, the signed answer is the unsigned one.
AVX2_TARGET __m256i atLeast64(__m256i a, uint64_t limit) {
  // a >= limit, unsigned, is a > limit - 1; a limit of 0 holds for all.
  const __m256i top = _mm256_set1_epi64x(static_cast<long long>(uint64_t{1} << 63));
  if (limit == 0) return _mm256_set1_epi64x(-1);
  return _mm256_cmpgt_epi64(_mm256_xor_si256(a, top),
                            _mm256_set1_epi64x(static_cast<long long>((limit - 1) ^ (uint64_t{1} << 63))));
}

AVX2_TARGET bool anyLane(__m256i mask) { return _mm256_movemask_epi8(mask) != 0; }

// Eight ticks (four a register) as the intervals from the last of `before`
// to each, stored at `bytes`. False when one is not 1 to 255 ticks (the
// bytes are written all the same).
AVX2_TARGET bool storeSteps64(__m256i low, __m256i high, __m256i before, uint8_t* bytes) {
  const __m256i lowSteps = _mm256_sub_epi64(low, lanesUp64(low, before));
  const __m256i highSteps = _mm256_sub_epi64(high, lanesUp64(high, low));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes), lowBytes64(lowSteps, highSteps));
  const __m256i one = _mm256_set1_epi64x(1);
  return !anyLane(_mm256_or_si256(atLeast64(_mm256_sub_epi64(lowSteps, one), 255),
                                  atLeast64(_mm256_sub_epi64(highSteps, one), 255)));
}

AVX2_TARGET uint64_t lastLane64(__m256i v) {
  return static_cast<uint64_t>(_mm256_extract_epi64(v, 3));
}

// Eight times less the origin, four a register; false when one is at or
// past `timeLimit`.
AVX2_TARGET bool sinceOrigin(const uint64_t* times, __m256i origin, uint64_t timeLimit,
                             __m256i& low, __m256i& high) {
  low = _mm256_sub_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(times)), origin);
  high = _mm256_sub_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(times + 4)), origin);
  return !anyLane(_mm256_or_si256(atLeast64(low, timeLimit), atLeast64(high, timeLimit)));
}

// (since * numerator + half) >> shift in 64-bit lanes, numerator below
// 2^32: AVX2 multiplies only 32 by 32 bits, so the high half of `since`
// is multiplied apart. Exact wherever the whole product fits 64 bits.
AVX2_TARGET __m256i ticksOf(__m256i since, __m256i numerator, __m256i half, __m128i shift) {
  const __m256i low = _mm256_mul_epu32(since, numerator);
  const __m256i high = _mm256_slli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(since, 32), numerator), 32);
  return _mm256_srl_epi64(_mm256_add_epi64(_mm256_add_epi64(low, high), half), shift);
}

// 2^52 as a double: below it an integer is its own mantissa.
constexpr double kTwo52 = 4503599627370496.0;
constexpr long long kTwo52Bits = 0x4330000000000000;

// Values below 2^52 to double, exactly.
AVX2_TARGET __m256d toDouble(__m256i v) {
  const __m256d magic = _mm256_castsi256_pd(_mm256_set1_epi64x(kTwo52Bits));
  return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(v, _mm256_castpd_si256(magic))),
                       magic);
}

// Whole doubles from 0 to below 2^52 to integers.
AVX2_TARGET __m256i toInteger(__m256d whole) {
  const __m256d magic = _mm256_castsi256_pd(_mm256_set1_epi64x(kTwo52Bits));
  return _mm256_xor_si256(_mm256_castpd_si256(_mm256_add_pd(whole, magic)),
                          _mm256_castpd_si256(magic));
}

// Four times to their ticks by the double answer; false where one is not
// sure: its sum not below `sums`, or within the hair of a whole tick.
AVX2_TARGET bool quickTicks(__m256i since, __m256d ratio, __m256d sums, __m256d low,
                            __m256d high, __m256i& ticks) {
  const __m256d sum = _mm256_add_pd(_mm256_mul_pd(toDouble(since), ratio), _mm256_set1_pd(0.5));
  const __m256d whole = _mm256_floor_pd(sum);
  const __m256d above = _mm256_sub_pd(sum, whole);
  const __m256d sure = _mm256_and_pd(_mm256_cmp_pd(sum, sums, _CMP_LT_OQ),
                                     _mm256_and_pd(_mm256_cmp_pd(above, low, _CMP_GT_OQ),
                                                   _mm256_cmp_pd(above, high, _CMP_LT_OQ)));
  ticks = toInteger(whole);
  return _mm256_movemask_pd(sure) == 0xF;
}

}  // namespace

AVX2_TARGET uint64_t sumBytes(const uint8_t* bytes, size_t count, size_t& done) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i sums = zero;
  size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    sums = _mm256_add_epi64(
        sums, _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i)), zero));
  }
  done = i;
  const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  return static_cast<uint64_t>(_mm_cvtsi128_si64(half)) +
         static_cast<uint64_t>(_mm_extract_epi64(half, 1));
}

AVX2_TARGET size_t scpTimes(const uint8_t* words, size_t count, uint64_t& time, uint64_t* out) {
  __m256i carried = _mm256_set1_epi64x(static_cast<long long>(time));
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256i raw = swappedWords(words + 2 * i);
    if (holdsZeroWord(raw)) break;
    __m256i low, high;
    wordSums(raw, low, high);
    const __m256i parts[4] = {
        _mm256_cvtepu32_epi64(_mm256_castsi256_si128(low)),
        _mm256_cvtepu32_epi64(_mm256_extracti128_si256(low, 1)),
        _mm256_cvtepu32_epi64(_mm256_castsi256_si128(high)),
        _mm256_cvtepu32_epi64(_mm256_extracti128_si256(high, 1)),
    };
    for (int k = 0; k < 4; ++k) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 4 * k),
                          _mm256_add_epi64(parts[k], carried));
    }
    carried = _mm256_add_epi64(carried, _mm256_permute4x64_epi64(parts[3], _MM_SHUFFLE(3, 3, 3, 3)));
  }
  time = static_cast<uint64_t>(_mm256_extract_epi64(carried, 0));
  return i;
}

AVX2_TARGET size_t vrxIntervals(const uint64_t* times, size_t count, const BinaryScale& scale,
                                uint64_t timeLimit, uint64_t tickLimit, uint64_t& last,
                                uint8_t* bytes) {
  // The product is exact only while it fits: the long way guards the same.
  if (scale.numerator > 0xFFFFFFFF) return 0;
  const __m256i origin = _mm256_set1_epi64x(static_cast<long long>(scale.origin));
  const __m256i numerator = _mm256_set1_epi64x(static_cast<long long>(scale.numerator));
  const __m256i half = _mm256_set1_epi64x(static_cast<long long>(scale.half));
  const __m128i shift = _mm_cvtsi32_si128(scale.shift);
  __m256i before = _mm256_set1_epi64x(static_cast<long long>(last));
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i lowSince, highSince;
    // Below the time limit the product cannot overflow.
    if (!sinceOrigin(times + i, origin, timeLimit, lowSince, highSince)) break;
    const __m256i low = ticksOf(lowSince, numerator, half, shift);
    const __m256i high = ticksOf(highSince, numerator, half, shift);
    if (anyLane(_mm256_or_si256(atLeast64(low, tickLimit), atLeast64(high, tickLimit)))) break;
    if (!storeSteps64(low, high, before, bytes + i)) break;
    before = high;
  }
  last = lastLane64(before);
  return i;
}

AVX2_TARGET size_t vrxIntervalsQuick(const uint64_t* times, size_t count, uint64_t origin,
                                     double ratio, uint64_t timeLimit, double sumLimit,
                                     double hair, uint64_t& last, uint8_t* bytes) {
  // Times and ticks go to and from double through its mantissa: only below
  // 2^52. Limits past that are left to the long way.
  if (timeLimit > (uint64_t{1} << 52) || !(sumLimit <= kTwo52)) return 0;
  const __m256i origin_ = _mm256_set1_epi64x(static_cast<long long>(origin));
  const __m256d ratio_ = _mm256_set1_pd(ratio);
  const __m256d sums = _mm256_set1_pd(sumLimit);
  const __m256d low = _mm256_set1_pd(hair), high = _mm256_set1_pd(1.0 - hair);
  __m256i before = _mm256_set1_epi64x(static_cast<long long>(last));
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i lowSince, highSince;
    if (!sinceOrigin(times + i, origin_, timeLimit, lowSince, highSince)) break;
    __m256i lowTicks, highTicks;
    if (!quickTicks(lowSince, ratio_, sums, low, high, lowTicks) ||
        !quickTicks(highSince, ratio_, sums, low, high, highTicks))
      break;
    if (!storeSteps64(lowTicks, highTicks, before, bytes + i)) break;
    before = highTicks;
  }
  last = lastLane64(before);
  return i;
}

AVX2_TARGET size_t scpIntervals(const uint8_t* words, size_t count, const BinaryScale& scale,
                                uint64_t& time, uint64_t& last, uint8_t* bytes) {
  uint64_t lastStart = 0;
  if (!scpBlocksFit(scale, last, lastStart)) return 0;
  const __m256i numerator = _mm256_set1_epi32(static_cast<int>(scale.numerator));
  const __m256i half = _mm256_set1_epi32(static_cast<int>(scale.half));
  const __m128i shift = _mm_cvtsi32_si128(scale.shift);
  const __m256i mostBelow = _mm256_set1_epi32(254);  // a step less one, at most
  const __m256i one = _mm256_set1_epi32(1);
  __m256i before = _mm256_set1_epi32(static_cast<int>(last));
  uint64_t since = time - scale.origin;
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    if (since > lastStart) break;
    const __m256i raw = swappedWords(words + 2 * i);
    if (holdsZeroWord(raw)) break;
    __m256i lowSums, highSums;
    wordSums(raw, lowSums, highSums);
    const __m256i start = _mm256_set1_epi32(static_cast<int>(since));
    const __m256i low = _mm256_srl_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_add_epi32(lowSums, start), numerator), half),
        shift);
    const __m256i high = _mm256_srl_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_add_epi32(highSums, start), numerator), half),
        shift);
    const __m256i lowSteps = _mm256_sub_epi32(low, lanesUp32(low, before));
    const __m256i highSteps = _mm256_sub_epi32(high, lanesUp32(high, low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i), lowBytes32(lowSteps, highSteps));
    // A step is 1 to 255 ticks where one less is at most 254, unsigned.
    const __m256i lowLess = _mm256_sub_epi32(lowSteps, one);
    const __m256i highLess = _mm256_sub_epi32(highSteps, one);
    const __m256i fits32 =
        _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_max_epu32(lowLess, mostBelow), mostBelow),
                         _mm256_cmpeq_epi32(_mm256_max_epu32(highLess, mostBelow), mostBelow));
    if (_mm256_movemask_epi8(fits32) != -1) break;
    before = high;
    since += static_cast<uint32_t>(_mm256_extract_epi32(highSums, 7));
  }
  time = scale.origin + since;
  last = static_cast<uint32_t>(_mm256_extract_epi32(before, 7));
  return i;
}

#else
uint64_t sumBytes(const uint8_t*, size_t, size_t& done) {
  done = 0;
  return 0;
}
size_t scpTimes(const uint8_t*, size_t, uint64_t&, uint64_t*) { return 0; }
size_t vrxIntervals(const uint64_t*, size_t, const BinaryScale&, uint64_t, uint64_t, uint64_t&,
                    uint8_t*) {
  return 0;
}
size_t vrxIntervalsQuick(const uint64_t*, size_t, uint64_t, double, uint64_t, double, double,
                         uint64_t&, uint8_t*) {
  return 0;
}
size_t scpIntervals(const uint8_t*, size_t, const BinaryScale&, uint64_t&, uint64_t&, uint8_t*) {
  return 0;
}
#endif

}  // namespace avx2
}  // namespace brantor_tools
