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

#define MFM_STEPS_AVX2 __attribute__((target("avx2")))

// A table's thresholds as AVX2 compares them: signed, with the top bits
// flipped, as it compares no unsigned bytes. Ticks reach a threshold where
// they are above one less; a threshold of 0 is in the base.
struct Avx2Thresholds {
  __m256i below[sizeof IntervalStepTable::thresholds];
  __m256i base;
  uint32_t count;
};

MFM_STEPS_AVX2 void thresholdsForAvx2(const IntervalStepTable& table, Avx2Thresholds& out) {
  for (uint32_t k = 0; k < table.count; ++k) {
    out.below[k] = _mm256_set1_epi8(static_cast<char>((table.thresholds[k] - 1) ^ 0x80));
  }
  out.base = _mm256_set1_epi8(static_cast<char>(table.base));
  out.count = table.count;
}

// The counts of 32 intervals: the base, and 1 for each threshold reached.
MFM_STEPS_AVX2 __m256i countsByThresholds(__m256i ticks, const Avx2Thresholds& limits) {
  const __m256i flipped = _mm256_xor_si256(ticks, _mm256_set1_epi8(static_cast<char>(0x80)));
  __m256i counted = limits.base;
  for (uint32_t k = 0; k < limits.count; ++k) {
    // -1 where the ticks reach the threshold.
    counted = _mm256_sub_epi8(counted, _mm256_cmpgt_epi8(flipped, limits.below[k]));
  }
  return counted;
}

// Four steps, one 32-bit lane each holding the cells before its second,
// third and fourth interval in bytes 0 to 2, widened to one step a 64-bit
// lane: their first cells from bit 63 down.
MFM_STEPS_AVX2 __m256i firstCellsOf(__m128i sums) {
  const __m256i lanes = _mm256_cvtepu32_epi64(sums);
  const __m256i byte = _mm256_set1_epi64x(0xFF);
  const __m256i top = _mm256_set1_epi64x(static_cast<long long>(kTopCell));
  const __m256i second = _mm256_and_si256(lanes, byte);
  const __m256i third = _mm256_and_si256(_mm256_srli_epi64(lanes, 8), byte);
  const __m256i fourth = _mm256_and_si256(_mm256_srli_epi64(lanes, 16), byte);
  return _mm256_or_si256(_mm256_or_si256(top, _mm256_srlv_epi64(top, second)),
                         _mm256_or_si256(_mm256_srlv_epi64(top, third),
                                         _mm256_srlv_epi64(top, fourth)));
}

// Eight steps from 32 intervals.
MFM_STEPS_AVX2 void eightSteps(const uint8_t* intervals, const Avx2Thresholds& limits,
                               uint64_t* cells, uint8_t* counts) {
  const __m256i counted = countsByThresholds(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(intervals)), limits);
  // Running sums within each step's four bytes, as sixteenSteps does them.
  __m256i sums = _mm256_add_epi8(counted, _mm256_slli_epi32(counted, 8));
  sums = _mm256_add_epi8(sums, _mm256_slli_epi32(sums, 16));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells),
                      firstCellsOf(_mm256_castsi256_si128(sums)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells + 4),
                      firstCellsOf(_mm256_extracti128_si256(sums, 1)));
  // Each step's total, byte 3 of its lane, four from each half.
  const __m256i totals = _mm256_shuffle_epi8(
      sums, _mm256_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 3, 7,
                             11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
  const uint32_t low = static_cast<uint32_t>(_mm256_extract_epi32(totals, 0));
  const uint32_t high = static_cast<uint32_t>(_mm256_extract_epi32(totals, 4));
  std::memcpy(counts, &low, 4);
  std::memcpy(counts + 4, &high, 4);
}

MFM_STEPS_AVX2 void buildAvx2Steps(const uint8_t* intervals, uint32_t steps,
                                   const IntervalStepTable& table, uint64_t* cells,
                                   uint8_t* counts) {
  Avx2Thresholds limits;
  thresholdsForAvx2(table, limits);
  uint32_t s = 0;
  for (; steps - s >= 8; s += 8) {
    eightSteps(intervals + s * kIntervalsPerStep, limits, cells + s, counts + s);
  }
  // The last 1 to 7 steps, through a buffer whose lanes past them are 0.
  if (s < steps) {
    alignas(32) uint8_t last[32] = {};
    alignas(32) uint64_t lastCells[8];
    uint8_t lastCounts[8];
    std::memcpy(last, intervals + s * kIntervalsPerStep, (steps - s) * kIntervalsPerStep);
    eightSteps(last, limits, lastCells, lastCounts);
    std::memcpy(cells + s, lastCells, (steps - s) * sizeof(uint64_t));
    std::memcpy(counts + s, lastCounts, steps - s);
  }
}
#endif

// The table as its thresholds, where its counts rise with the ticks (or
// stay), by at most 12 from the first: the tick of each rise, once for
// each count it rises by.
bool thresholdsOf(const uint8_t* cellsOf, IntervalStepTable& table) {
  table.base = cellsOf[0];
  table.count = 0;
  for (uint32_t ticks = 1; ticks < 256; ++ticks) {
    if (cellsOf[ticks] < cellsOf[ticks - 1]) return false;
    for (uint32_t rise = cellsOf[ticks - 1]; rise < cellsOf[ticks]; ++rise) {
      if (table.count == sizeof table.thresholds) return false;
      table.thresholds[table.count++] = static_cast<uint8_t>(ticks);
    }
  }
  return true;
}

}  // namespace

bool prepareIntervalSteps(const uint8_t* cellsOf, IntervalStepTable& table) {
  table = IntervalStepTable{};
  table.cellsOf = cellsOf;
  switch (vectorPath()) {
    case VectorPath::kAvx512:
      return true;
    case VectorPath::kAvx2:
      return thresholdsOf(cellsOf, table);
    case VectorPath::kPlain:
      break;
  }
  return false;
}

void buildIntervalSteps(const uint8_t* intervals, uint32_t steps, const IntervalStepTable& table,
                        uint64_t* cells, uint8_t* counts) {
  assert(vectorPath() != VectorPath::kPlain);
#ifdef MFM_STEPS_X86
  if (vectorPath() == VectorPath::kAvx512) {
    buildVectorSteps(intervals, steps, table.cellsOf, cells, counts);
  } else {
    buildAvx2Steps(intervals, steps, table, cells, counts);
  }
#else
  static_cast<void>(intervals);
  static_cast<void>(steps);
  static_cast<void>(table);
  static_cast<void>(cells);
  static_cast<void>(counts);
#endif
}
