#include "mfm/interval_steps.h"

#include <cassert>
#include <cstring>

#include "mfm/vector_path.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MFM_STEPS_X86 1
#include <immintrin.h>
#endif

namespace {

constexpr uint64_t kTopCell = uint64_t{1} << 63;

#ifdef MFM_STEPS_X86
#define MFM_STEPS_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// The counts of 64 intervals from the 256-entry table in four registers: a
// byte permutation looks up 128 entries by the low 7 bits, and bit 7 picks
// which half.
MFM_STEPS_TARGET __m512i countsOf(__m512i ticks, const __m512i* table) {
  const __m512i low = _mm512_permutex2var_epi8(table[0], ticks, table[1]);
  const __m512i high = _mm512_permutex2var_epi8(table[2], ticks, table[3]);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(ticks), low, high);
}

// Eight steps, one 32-bit lane each holding the cells before its second,
// third and fourth interval and its total in bytes 0 to 3, widened to one
// step a 64-bit lane: their first cells from bit 63 down.
MFM_STEPS_TARGET __m512i firstCellsOf(__m256i sums) {
  const __m512i lanes = _mm512_cvtepu32_epi64(sums);
  const __m512i byte = _mm512_set1_epi64(0xFF);
  const __m512i top = _mm512_set1_epi64(static_cast<long long>(kTopCell));
  const __m512i second = _mm512_and_si512(lanes, byte);
  const __m512i third = _mm512_and_si512(_mm512_srli_epi64(lanes, 8), byte);
  const __m512i fourth = _mm512_and_si512(_mm512_srli_epi64(lanes, 16), byte);
  return _mm512_or_si512(_mm512_or_si512(top, _mm512_srlv_epi64(top, second)),
                         _mm512_or_si512(_mm512_srlv_epi64(top, third),
                                         _mm512_srlv_epi64(top, fourth)));
}

// Sixteen steps from 64 intervals.
MFM_STEPS_TARGET void sixteenSteps(const uint8_t* intervals, const __m512i* table,
                                   uint64_t* cells, uint8_t* counts) {
  const __m512i counted = countsOf(_mm512_loadu_si512(intervals), table);
  // Running sums within each step's four bytes (at most 48: no carry out of
  // a byte): [c0, c0+c1, c1+c2, c2+c3], then [c0, c0+c1, c0+c1+c2, all].
  __m512i sums = _mm512_add_epi8(counted, _mm512_slli_epi32(counted, 8));
  sums = _mm512_add_epi8(sums, _mm512_slli_epi32(sums, 16));
  _mm512_storeu_si512(cells, firstCellsOf(_mm512_castsi512_si256(sums)));
  _mm512_storeu_si512(cells + 8, firstCellsOf(_mm512_extracti64x4_epi64(sums, 1)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(counts),
                   _mm512_cvtepi32_epi8(_mm512_srli_epi32(sums, 24)));
}

MFM_STEPS_TARGET void buildVectorSteps(const uint8_t* intervals, uint32_t steps,
                                       const uint8_t* cellsOf, uint64_t* cells,
                                       uint8_t* counts) {
  __m512i table[4];
  for (int part = 0; part < 4; ++part) table[part] = _mm512_loadu_si512(cellsOf + 64 * part);
  uint32_t s = 0;
  for (; steps - s >= 16; s += 16) {
    sixteenSteps(intervals + s * kIntervalsPerStep, table, cells + s, counts + s);
  }
  // The last 1 to 15 steps, through a buffer whose lanes past them are 0.
  if (s < steps) {
    alignas(64) uint8_t last[64] = {};
    alignas(64) uint64_t lastCells[16];
    alignas(16) uint8_t lastCounts[16];
    std::memcpy(last, intervals + s * kIntervalsPerStep, (steps - s) * kIntervalsPerStep);
    sixteenSteps(last, table, lastCells, lastCounts);
    std::memcpy(cells + s, lastCells, (steps - s) * sizeof(uint64_t));
    std::memcpy(counts + s, lastCounts, steps - s);
  }
}
#endif

}  // namespace

// Only on AVX-512, whose byte permutation looks up any table: an AVX2 form
// (the ticks compared with a rising table's thresholds) framed no faster
// than the one-interval-at-a-time refill on an AVX2 processor, and HD
// tracks about a tenth slower.
bool canBuildIntervalSteps() { return vectorPath() == VectorPath::kAvx512; }

void buildIntervalSteps(const uint8_t* intervals, uint32_t steps, const uint8_t* cellsOf,
                        uint64_t* cells, uint8_t* counts) {
  assert(canBuildIntervalSteps());
#ifdef MFM_STEPS_X86
  buildVectorSteps(intervals, steps, cellsOf, cells, counts);
#else
  static_cast<void>(intervals);
  static_cast<void>(steps);
  static_cast<void>(cellsOf);
  static_cast<void>(cells);
  static_cast<void>(counts);
#endif
}
