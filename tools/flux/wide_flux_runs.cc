#include "flux/wide_flux_runs.h"

#include <algorithm>
#include <cassert>

#include "flux/wide_flux_avx2.h"
#include "mfm/vector_path.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define WIDE_FLUX_X86 1
// GCC 12's own intrinsics pass an undefined vector where a lane is not
// used, and then warn of it once inlined; later versions do not.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

namespace brantor_tools {
namespace {

#ifdef WIDE_FLUX_X86
#define WIDE_FLUX_TARGET __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl")))

// Lane k takes lane k - n, lanes below n take 0.
template <int n>
WIDE_FLUX_TARGET __m512i lanesUp(__m512i v) {
  return _mm512_alignr_epi64(v, _mm512_setzero_si512(), 8 - n);
}

// Running sums of eight lanes.
WIDE_FLUX_TARGET __m512i runningSums(__m512i v) {
  v = _mm512_add_epi64(v, lanesUp<1>(v));
  v = _mm512_add_epi64(v, lanesUp<2>(v));
  return _mm512_add_epi64(v, lanesUp<4>(v));
}

WIDE_FLUX_TARGET size_t scpTimesAvx512(const uint8_t* words, size_t count, uint64_t& time,
                                       uint64_t* out) {
  const __m256i swap = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1,
                                        0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
  const __m512i lastLane = _mm512_set1_epi64(7);
  __m512i carried = _mm512_set1_epi64(static_cast<long long>(time));
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256i raw =
        _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + 2 * i)), swap);
    if (_mm256_testn_epi16_mask(raw, raw) != 0) break;
    const __m512i low = runningSums(_mm512_cvtepu16_epi64(_mm256_castsi256_si128(raw)));
    const __m512i high = runningSums(_mm512_cvtepu16_epi64(_mm256_extracti128_si256(raw, 1)));
    // The sums of each half, broadcast, do not wait for the time before
    // them: only one addition a block is carried from block to block.
    const __m512i lowSum = _mm512_permutexvar_epi64(lastLane, low);
    const __m512i highSum = _mm512_permutexvar_epi64(lastLane, high);
    _mm512_storeu_si512(out + i, _mm512_add_epi64(low, carried));
    _mm512_storeu_si512(out + i + 8, _mm512_add_epi64(high, _mm512_add_epi64(carried, lowSum)));
    carried = _mm512_add_epi64(carried, _mm512_add_epi64(lowSum, highSum));
  }
  time = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm512_castsi512_si128(carried)));
  return i;
}

// Eight ticks as the intervals from the last of `before` to each, one byte
// each at `bytes`. False when one is not 1 to 255 ticks (the bytes are
// written all the same).
WIDE_FLUX_TARGET bool storeSteps(__m512i ticks, __m512i before, uint8_t* bytes) {
  const __m512i steps = _mm512_sub_epi64(ticks, _mm512_alignr_epi64(ticks, before, 7));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes), _mm512_cvtepi64_epi8(steps));
  return _mm512_cmpge_epu64_mask(_mm512_sub_epi64(steps, _mm512_set1_epi64(1)),
                                 _mm512_set1_epi64(255)) == 0;
}

WIDE_FLUX_TARGET uint64_t lastTick(__m512i ticks) {
  return static_cast<uint64_t>(
      _mm_cvtsi128_si64(_mm512_castsi512_si128(_mm512_permutexvar_epi64(_mm512_set1_epi64(7), ticks))));
}

WIDE_FLUX_TARGET size_t vrxIntervalsQuickAvx512(const uint64_t* times, size_t count,
                                                uint64_t origin, double ratio, uint64_t timeLimit,
                                                double sumLimit, double hair, uint64_t& last,
                                                uint8_t* bytes) {
  const __m512i origin_ = _mm512_set1_epi64(static_cast<long long>(origin));
  const __m512i times_ = _mm512_set1_epi64(static_cast<long long>(timeLimit));
  const __m512d ratio_ = _mm512_set1_pd(ratio);
  const __m512d half = _mm512_set1_pd(0.5);
  const __m512d sums_ = _mm512_set1_pd(sumLimit);
  const __m512d low = _mm512_set1_pd(hair), high = _mm512_set1_pd(1.0 - hair);
  __m512i before = _mm512_set1_epi64(static_cast<long long>(last));
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m512i since = _mm512_sub_epi64(_mm512_loadu_si512(times + i), origin_);
    if (_mm512_cmpge_epu64_mask(since, times_) != 0) break;
    // Below the time limit the conversion to double is exact.
    const __m512d sum = _mm512_add_pd(_mm512_mul_pd(_mm512_cvtepu64_pd(since), ratio_), half);
    if (_mm512_cmp_pd_mask(sum, sums_, _CMP_LT_OQ) != 0xFF) break;
    const __m512i ticks = _mm512_cvttpd_epu64(sum);
    const __m512d above = _mm512_sub_pd(sum, _mm512_cvtepu64_pd(ticks));
    if ((_mm512_cmp_pd_mask(above, low, _CMP_GT_OQ) & _mm512_cmp_pd_mask(above, high, _CMP_LT_OQ)) !=
        0xFF)
      break;
    if (!storeSteps(ticks, before, bytes + i)) break;
    before = ticks;
  }
  last = lastTick(before);
  return i;
}

// Running sums of sixteen 32-bit lanes.
WIDE_FLUX_TARGET __m512i runningSums32(__m512i v) {
  const __m512i zero = _mm512_setzero_si512();
  v = _mm512_add_epi32(v, _mm512_alignr_epi32(v, zero, 15));
  v = _mm512_add_epi32(v, _mm512_alignr_epi32(v, zero, 14));
  v = _mm512_add_epi32(v, _mm512_alignr_epi32(v, zero, 12));
  return _mm512_add_epi32(v, _mm512_alignr_epi32(v, zero, 8));
}

WIDE_FLUX_TARGET size_t scpIntervalsAvx512(const uint8_t* words, size_t count,
                                           const BinaryScale& scale, uint64_t& time,
                                           uint64_t& last, uint8_t* bytes) {
  constexpr uint64_t kBlockTicks = 16 * uint64_t{65535};  // the most a block of words adds
  if (scale.numerator == 0 || scale.half > 0xFFFFFFFF || last > 0xFFFFFFFF) return 0;
  const uint64_t fits = (uint64_t{0xFFFFFFFF} - scale.half) / scale.numerator;
  if (fits < kBlockTicks) return 0;
  // A block that starts no later than this has every product below 2^32.
  const uint64_t lastStart = fits - kBlockTicks;
  const __m256i swap = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1,
                                        0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
  const __m512i numerator = _mm512_set1_epi32(static_cast<int>(scale.numerator));
  const __m512i half = _mm512_set1_epi32(static_cast<int>(scale.half));
  const __m128i shift = _mm_cvtsi32_si128(scale.shift);
  const __m512i one = _mm512_set1_epi32(1);
  const __m512i longest = _mm512_set1_epi32(255);
  const __m512i lastLane = _mm512_set1_epi32(15);
  __m512i before = _mm512_set1_epi32(static_cast<int>(last));
  uint64_t since = time - scale.origin;
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    if (since > lastStart) break;
    const __m256i raw =
        _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + 2 * i)), swap);
    if (_mm256_testn_epi16_mask(raw, raw) != 0) break;
    const __m512i sums = runningSums32(_mm512_cvtepu16_epi32(raw));
    const __m512i times = _mm512_add_epi32(sums, _mm512_set1_epi32(static_cast<int>(since)));
    const __m512i ticks =
        _mm512_srl_epi32(_mm512_add_epi32(_mm512_mullo_epi32(times, numerator), half), shift);
    const __m512i steps = _mm512_sub_epi32(ticks, _mm512_alignr_epi32(ticks, before, 15));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i), _mm512_cvtepi32_epi8(steps));
    if (_mm512_cmpge_epu32_mask(_mm512_sub_epi32(steps, one), longest) != 0) break;
    before = ticks;
    since += static_cast<uint32_t>(
        _mm_cvtsi128_si32(_mm512_castsi512_si128(_mm512_permutexvar_epi32(lastLane, sums))));
  }
  time = scale.origin + since;
  last = static_cast<uint32_t>(
      _mm_cvtsi128_si32(_mm512_castsi512_si128(_mm512_permutexvar_epi32(lastLane, before))));
  return i;
}

WIDE_FLUX_TARGET uint64_t sumBytesAvx512(const uint8_t* bytes, size_t count, size_t& done) {
  const __m512i zero = _mm512_setzero_si512();
  __m512i sums = zero;
  size_t i = 0;
  for (; i + 64 <= count; i += 64)
    sums = _mm512_add_epi64(sums, _mm512_sad_epu8(_mm512_loadu_si512(bytes + i), zero));
  done = i;
  return static_cast<uint64_t>(_mm512_reduce_add_epi64(sums));
}

WIDE_FLUX_TARGET size_t vrxIntervalsAvx512(const uint64_t* times, size_t count,
                                           const BinaryScale& scale, uint64_t timeLimit,
                                           uint64_t tickLimit, uint64_t& last, uint8_t* bytes) {
  const __m512i origin = _mm512_set1_epi64(static_cast<long long>(scale.origin));
  const __m512i numerator = _mm512_set1_epi64(static_cast<long long>(scale.numerator));
  const __m512i half = _mm512_set1_epi64(static_cast<long long>(scale.half));
  const __m128i shift = _mm_cvtsi32_si128(scale.shift);
  const __m512i times_ = _mm512_set1_epi64(static_cast<long long>(timeLimit));
  const __m512i ticks_ = _mm512_set1_epi64(static_cast<long long>(tickLimit));
  __m512i before = _mm512_set1_epi64(static_cast<long long>(last));
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m512i since = _mm512_sub_epi64(_mm512_loadu_si512(times + i), origin);
    // Below the time limit the product cannot overflow.
    if (_mm512_cmpge_epu64_mask(since, times_) != 0) break;
    const __m512i ticks =
        _mm512_srl_epi64(_mm512_add_epi64(_mm512_mullo_epi64(since, numerator), half), shift);
    if (_mm512_cmpge_epu64_mask(ticks, ticks_) != 0) break;
    if (!storeSteps(ticks, before, bytes + i)) break;
    before = ticks;
  }
  last = lastTick(before);
  return i;
}
#endif

}  // namespace

bool canRunWideFlux() { return vectorPath() != VectorPath::kPlain; }

uint32_t sumBytes(const uint8_t* bytes, size_t count) {
  uint64_t sum = 0;
  size_t i = 0;
  switch (vectorPath()) {
    case VectorPath::kAvx512:
#ifdef WIDE_FLUX_X86
      sum = sumBytesAvx512(bytes, count, i);
#endif
      break;
    case VectorPath::kAvx2:
      sum = avx2::sumBytes(bytes, count, i);
      break;
    case VectorPath::kPlain:
      break;
  }
  for (; i < count; ++i) sum += bytes[i];
  return static_cast<uint32_t>(sum);
}

// The AVX-512 forms where the run takes them, else the AVX2 ones: neither
// is called on the plain path (canRunWideFlux() is false there).
#ifdef WIDE_FLUX_X86
#define WIDE_FLUX_FORM(avx512, avx2form) \
  (vectorPath() == VectorPath::kAvx512 ? (avx512) : (avx2form))
#else
#define WIDE_FLUX_FORM(avx512, avx2form) (avx2form)
#endif

size_t scpTimesWide(const uint8_t* words, size_t count, uint64_t& time, uint64_t* out) {
  assert(canRunWideFlux());
  return WIDE_FLUX_FORM(scpTimesAvx512(words, count, time, out),
                        avx2::scpTimes(words, count, time, out));
}

size_t vrxIntervalsWide(const uint64_t* times, size_t count, const BinaryScale& scale,
                        uint64_t timeLimit, uint64_t tickLimit, uint64_t& last, uint8_t* bytes) {
  assert(canRunWideFlux());
  return WIDE_FLUX_FORM(
      vrxIntervalsAvx512(times, count, scale, timeLimit, tickLimit, last, bytes),
      avx2::vrxIntervals(times, count, scale, timeLimit, tickLimit, last, bytes));
}

size_t vrxIntervalsQuickWide(const uint64_t* times, size_t count, uint64_t origin, double ratio,
                             uint64_t timeLimit, double sumLimit, double hair, uint64_t& last,
                             uint8_t* bytes) {
  assert(canRunWideFlux());
  return WIDE_FLUX_FORM(vrxIntervalsQuickAvx512(times, count, origin, ratio, timeLimit, sumLimit,
                                                hair, last, bytes),
                        avx2::vrxIntervalsQuick(times, count, origin, ratio, timeLimit, sumLimit,
                                                hair, last, bytes));
}

namespace {

// The plain form: a block of sixteen words at a time in 32-bit arithmetic,
// as the wide forms do it, the steps stored before they are checked. Only
// the block's total is carried from block to block.
size_t scpIntervalsPlain(const uint8_t* words, size_t count, const BinaryScale& scale,
                         uint64_t& time, uint64_t& last, uint8_t* bytes) {
  constexpr size_t kBlock = 16;
  uint64_t lastStart = 0;
  if (!scpBlocksFit(scale, last, lastStart)) return 0;
  const uint32_t numerator = static_cast<uint32_t>(scale.numerator);
  const uint32_t half = static_cast<uint32_t>(scale.half);
  const int shift = scale.shift;
  uint64_t since = time - scale.origin;
  uint32_t before = static_cast<uint32_t>(last);
  size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    if (since > lastStart) break;
    const uint8_t* const block = words + 2 * i;
    const uint32_t start = static_cast<uint32_t>(since);
    uint32_t sum = 0;
    uint32_t tick = before;
    // The most a step less one is, unsigned: at most 254 where every step
    // is 1 to 255 ticks. A word of 0 past the first of the block leaves its
    // step 0, and is found that way; the first word may follow a tick
    // pushed past its own.
    uint32_t most = block[0] == 0 && block[1] == 0 ? 255 : 0;
    for (size_t k = 0; k < kBlock; ++k) {
      sum += uint32_t{block[2 * k]} << 8 | block[2 * k + 1];
      const uint32_t next = ((start + sum) * numerator + half) >> shift;
      const uint32_t step = next - tick;
      most = std::max(most, step - 1);
      bytes[i + k] = static_cast<uint8_t>(step);
      tick = next;
    }
    if (most > 254) break;
    since += sum;
    before = tick;
  }
  time = scale.origin + since;
  last = before;
  return i;
}

}  // namespace

size_t scpIntervalsWide(const uint8_t* words, size_t count, const BinaryScale& scale,
                        uint64_t& time, uint64_t& last, uint8_t* bytes) {
  assert(time >= scale.origin);
  if (!canRunWideFlux()) return scpIntervalsPlain(words, count, scale, time, last, bytes);
  return WIDE_FLUX_FORM(scpIntervalsAvx512(words, count, scale, time, last, bytes),
                        avx2::scpIntervals(words, count, scale, time, last, bytes));
}

}  // namespace brantor_tools
