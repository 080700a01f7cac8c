#include "mfm/thresholds_reached.h"

#include <cassert>
#include <initializer_list>
#include <utility>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MFM_THRESHOLDS_X86 1
#include <immintrin.h>
#endif

#include "mfm/mfm_decoder.h"
#include "mfm/vector_path.h"

namespace {

// The few intervals past a wide way's last step.
uint64_t eachThreshold(const uint8_t* intervals, uint32_t length, const uint8_t* thresholds,
                       uint32_t count) {
  uint64_t sum = 0;
  for (uint32_t i = 0; i < length; ++i) {
    for (uint32_t k = 0; k < count; ++k) sum += intervals[i] >= thresholds[k];
  }
  return sum;
}

// The plain way: each interval's count looked up in a table of the
// thresholds reached at every tick value, so that its work does not grow
// with the thresholds (comparing each took three times the AVX2 way's
// time on a whole capture). Four sums, so that the additions of
// neighbouring intervals overlap.
uint64_t lookedUpSum(const uint8_t* intervals, uint32_t length, const uint8_t* thresholds,
                     uint32_t count) {
  uint32_t reached[256] = {};
  for (uint32_t k = 0; k < count; ++k) ++reached[thresholds[k]];
  for (uint32_t ticks = 1; ticks < 256; ++ticks) reached[ticks] += reached[ticks - 1];
  uint64_t sums[4] = {0, 0, 0, 0};
  uint32_t i = 0;
  for (; length - i >= 8; i += 8) {
    for (uint32_t k = 0; k < 8; ++k) sums[k % 4] += reached[intervals[i + k]];
  }
  for (; i < length; ++i) sums[0] += reached[intervals[i]];
  return sums[0] + sums[1] + sums[2] + sums[3];
}

#ifdef MFM_THRESHOLDS_X86
// The comparison loops: each byte lane counts the thresholds its intervals
// reach until the lanes are summed, before any can pass 255. Each returns
// how many intervals it took (a multiple of its width) and adds what they
// reached to `sum`. One loop for each number of thresholds, its comparisons
// unrolled.
using CompareLoop = uint32_t (*)(const uint8_t*, uint32_t, const uint8_t*, uint64_t&);
using EveryCount = std::make_integer_sequence<uint32_t, MfmDecoder::kMostThresholds>;

template <typename Width, uint32_t... kCounts>
uint32_t compareLoopFor(uint32_t count, std::integer_sequence<uint32_t, kCounts...>,
                        const uint8_t* intervals, uint32_t length, const uint8_t* thresholds,
                        uint64_t& sum) {
  static constexpr CompareLoop kLoops[] = {Width::template loop<kCounts + 1>...};
  return kLoops[count - 1](intervals, length, thresholds, sum);
}

struct By16 {
  template <uint32_t kCount>
  static uint32_t loop(const uint8_t* intervals, uint32_t length, const uint8_t* thresholds,
                       uint64_t& sum) {
    __m128i limits[kCount];
    for (uint32_t k = 0; k < kCount; ++k) {
      limits[k] = _mm_set1_epi8(static_cast<char>(thresholds[k]));
    }
    constexpr uint32_t kStepsPerSum = 255 / kCount;
    const __m128i zero = _mm_setzero_si128();
    __m128i total = zero;
    uint32_t i = 0;
    while (length - i >= 16) {
      __m128i lanes = zero;
      for (uint32_t step = 0; step < kStepsPerSum && length - i >= 16; ++step, i += 16) {
        const __m128i ticks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(intervals + i));
        for (uint32_t k = 0; k < kCount; ++k) {
          // ticks >= limit exactly where the larger of the two is the
          // ticks; a lane that reached it gains 1 (the comparison gives -1).
          lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(_mm_max_epu8(ticks, limits[k]), ticks));
        }
      }
      total = _mm_add_epi64(total, _mm_sad_epu8(lanes, zero));
    }
    sum += static_cast<uint64_t>(_mm_cvtsi128_si64(total)) +
           static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(total, total)));
    return i;
  }
};

struct By32 {
  // AVX2 compares bytes as signed only: with the top bits flipped, ticks
  // reach a threshold where they are above one less, one comparison. A
  // threshold of 0, which every interval reaches and no byte is above one
  // less, is counted apart, its comparison one that always fails.
  template <uint32_t kCount>
  __attribute__((target("avx2"))) static uint32_t loop(const uint8_t* intervals, uint32_t length,
                                                       const uint8_t* thresholds, uint64_t& sum) {
    __m256i below[kCount];
    uint32_t zeros = 0;
    for (uint32_t k = 0; k < kCount; ++k) {
      zeros += thresholds[k] == 0;
      const uint8_t less = thresholds[k] == 0 ? 0xFF : static_cast<uint8_t>(thresholds[k] - 1);
      below[k] = _mm256_set1_epi8(static_cast<char>(less ^ 0x80));
    }
    const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
    constexpr uint32_t kStepsPerSum = 255 / kCount;
    const __m256i zero = _mm256_setzero_si256();
    __m256i total = zero;
    uint32_t i = 0;
    while (length - i >= 32) {
      __m256i lanes = zero;
      for (uint32_t step = 0; step < kStepsPerSum && length - i >= 32; ++step, i += 32) {
        const __m256i ticks = _mm256_xor_si256(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(intervals + i)), flip);
        for (uint32_t k = 0; k < kCount; ++k) {
          lanes = _mm256_sub_epi8(lanes, _mm256_cmpgt_epi8(ticks, below[k]));
        }
      }
      total = _mm256_add_epi64(total, _mm256_sad_epu8(lanes, zero));
    }
    const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(total),
                                       _mm256_extracti128_si256(total, 1));
    sum += static_cast<uint64_t>(_mm_cvtsi128_si64(half)) +
           static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(half, half))) +
           uint64_t{zeros} * i;
    return i;
  }
};

uint32_t sse2Loop(const uint8_t* intervals, uint32_t length, const uint8_t* thresholds,
                  uint32_t count, uint64_t& sum) {
  return compareLoopFor<By16>(count, EveryCount(), intervals, length, thresholds, sum);
}

uint32_t avx2Loop(const uint8_t* intervals, uint32_t length, const uint8_t* thresholds,
                  uint32_t count, uint64_t& sum) {
  return compareLoopFor<By32>(count, EveryCount(), intervals, length, thresholds, sum);
}

#define MFM_LOOKUP_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// The counts of 64 intervals from the 256-entry table in four registers:
// a byte permutation looks up 128 entries by the low 7 bits, and bit 7
// picks which half.
MFM_LOOKUP_TARGET __m512i countsOf(__m512i ticks, const __m512i* table) {
  const __m512i low = _mm512_permutex2var_epi8(table[0], ticks, table[1]);
  const __m512i high = _mm512_permutex2var_epi8(table[2], ticks, table[3]);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(ticks), low, high);
}

// The intervals are read once, straight from the capture, and this loop
// waits on memory: the processor's own prefetching stops at the end of each
// 4 KiB page, so the next page is asked for this far ahead (measured over a
// whole capture, page faults included: 4 KiB ahead took about 5% off, 1 KiB
// less, 8 KiB no more).
constexpr uint32_t kPrefetchAhead = 4096;

// The count of every tick value is looked up instead of compared against
// each threshold: the work no longer grows with the number of thresholds.
MFM_LOOKUP_TARGET uint64_t lookupSum(const uint8_t* intervals, uint32_t length,
                                     const uint8_t* thresholds, uint32_t count) {
  // How many thresholds are at each tick value, then how many are at or
  // below it.
  alignas(64) uint8_t reached[256] = {};
  for (uint32_t k = 0; k < count; ++k) ++reached[thresholds[k]];
  for (uint32_t ticks = 1; ticks < 256; ++ticks) reached[ticks] += reached[ticks - 1];
  __m512i table[4];
  for (int part = 0; part < 4; ++part) table[part] = _mm512_load_si512(reached + 64 * part);
  const uint32_t stepsPerSum = 255 / count;
  const __m512i zero = _mm512_setzero_si512();
  __m512i total = zero;
  uint32_t i = 0;
  while (length - i >= 64) {
    __m512i lanes = zero;
    for (uint32_t step = 0; step < stepsPerSum && length - i >= 64; ++step, i += 64) {
      if (length - i > kPrefetchAhead) {
        _mm_prefetch(reinterpret_cast<const char*>(intervals + i + kPrefetchAhead), _MM_HINT_T0);
      }
      lanes = _mm512_add_epi8(lanes, countsOf(_mm512_loadu_si512(intervals + i), table));
    }
    total = _mm512_add_epi64(total, _mm512_sad_epu8(lanes, zero));
  }
  if (i < length) {
    // The last 1 to 63 intervals: lanes past the end read nothing and count 0.
    const __mmask64 rest = ~uint64_t{0} >> (64 - (length - i));
    const __m512i counts = countsOf(_mm512_maskz_loadu_epi8(rest, intervals + i), table);
    total = _mm512_add_epi64(total, _mm512_sad_epu8(_mm512_maskz_mov_epi8(rest, counts), zero));
  }
  return static_cast<uint64_t>(_mm512_reduce_add_epi64(total));
}
#endif

// The way of the path the run takes. SSE2 is no path of its own: every
// x86-64 processor has it, so it stands for no processor's want of AVX2;
// it ends the AVX2 way's sums.
ThresholdSum pathThresholdSum() {
  switch (vectorPath()) {
    case VectorPath::kAvx512:
      return ThresholdSum::kLookup64;
    case VectorPath::kAvx2:
      return ThresholdSum::kAvx2;
    case VectorPath::kPlain:
      break;
  }
  return ThresholdSum::kPlain;
}

}  // namespace

bool canSumThresholds(ThresholdSum way) {
  switch (way) {
    case ThresholdSum::kPlain:
      return true;
#ifdef MFM_THRESHOLDS_X86
    case ThresholdSum::kSse2:
      return true;  // every x86-64 processor has it
    case ThresholdSum::kAvx2:
      return __builtin_cpu_supports("avx2");
    case ThresholdSum::kLookup64:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vbmi");
#endif
    default:
      return false;
  }
}

uint64_t thresholdsReached(ThresholdSum way, const uint8_t* intervals, uint32_t length,
                           const uint8_t* thresholds, uint32_t count) {
  assert(count <= MfmDecoder::kMostThresholds && canSumThresholds(way));
  if (count == 0) return 0;
  uint64_t sum = 0;
  uint32_t i = 0;
#ifdef MFM_THRESHOLDS_X86
  switch (way) {
    case ThresholdSum::kLookup64:
      return lookupSum(intervals, length, thresholds, count);
    case ThresholdSum::kAvx2:
      i = avx2Loop(intervals, length, thresholds, count, sum);
      [[fallthrough]];
    case ThresholdSum::kSse2:
      i += sse2Loop(intervals + i, length - i, thresholds, count, sum);
      break;
    case ThresholdSum::kPlain:
      return lookedUpSum(intervals, length, thresholds, count);
  }
#else
  if (way == ThresholdSum::kPlain) return lookedUpSum(intervals, length, thresholds, count);
#endif
  return sum + eachThreshold(intervals + i, length - i, thresholds, count);
}

uint64_t thresholdsReached(const uint8_t* intervals, uint32_t length, const uint8_t* thresholds,
                           uint32_t count) {
  return thresholdsReached(pathThresholdSum(), intervals, length, thresholds, count);
}
