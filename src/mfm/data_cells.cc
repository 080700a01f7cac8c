#include "mfm/data_cells.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define DATA_CELLS_X86 1
#include <immintrin.h>
#endif

#include "mfm/vector_path.h"

namespace {

inline uint64_t loadHighFirst(const uint8_t* in) {
  uint64_t value;
  std::memcpy(&value, in, sizeof value);
  if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
  return value;
}

// dataCellsOf of the four frames of a register, the frame in bits 63-48
// first: the even cells are pressed together, with no table to load.
inline void putDataCellsOf(uint64_t frames, uint8_t* out) {
  uint64_t x = frames & 0x5555555555555555u;
  x = (x | x >> 1) & 0x3333333333333333u;
  x = (x | x >> 2) & 0x0F0F0F0F0F0F0F0Fu;
  x = (x | x >> 4) & 0x00FF00FF00FF00FFu;
  x = (x | x >> 8) & 0x0000FFFF0000FFFFu;
  x = (x | x >> 16) & 0xFFFFFFFFu;
  // Stored as one word, the first frame's byte first.
  uint32_t word = static_cast<uint32_t>(x);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
  std::memcpy(out, &word, sizeof word);
}

#ifdef DATA_CELLS_X86
// Sixteen frames at a time: the data cells of each byte of cells looked up
// by its two nibbles (bits 2 and 0 of each), then each frame's two halves
// joined in its 16-bit lane and the lanes packed to bytes. Returns the
// frames done, a multiple of 16.
__attribute__((target("avx2"))) uint32_t pressAvx2(const uint8_t* frames, uint32_t n,
                                                   uint8_t* out) {
  // Bits 2 and 0 of a nibble as two bits, for the low nibble of a byte of
  // cells; the high nibble's go two places up.
  const __m256i low = _mm256_setr_epi8(0, 1, 0, 1, 2, 3, 2, 3, 0, 1, 0, 1, 2, 3, 2, 3, 0, 1, 0, 1,
                                       2, 3, 2, 3, 0, 1, 0, 1, 2, 3, 2, 3);
  const __m256i high = _mm256_slli_epi16(low, 2);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i byte = _mm256_set1_epi16(0x00FF);
  uint32_t k = 0;
  for (; n - k >= 16; k += 16) {
    const __m256i cells = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(frames + 2 * k));
    const __m256i data = _mm256_or_si256(
        _mm256_shuffle_epi8(low, _mm256_and_si256(cells, nibble)),
        _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(cells, 4), nibble)));
    // Each lane holds the frame's first byte's four data cells low, its
    // second's high: the first four go above the second four.
    const __m256i joined = _mm256_and_si256(
        _mm256_or_si256(_mm256_slli_epi16(data, 4), _mm256_srli_epi16(data, 8)), byte);
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(joined, joined),
                                                    _MM_SHUFFLE(3, 1, 2, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm256_castsi256_si128(packed));
  }
  return k;
}
#endif

}  // namespace

void pressDataCells(const uint8_t* frames, uint32_t n, uint8_t* out) {
  uint32_t k = 0;
#ifdef DATA_CELLS_X86
  if (vectorPath() != VectorPath::kPlain) k = pressAvx2(frames, n, out);
#endif
  for (; n - k >= 4; k += 4) putDataCellsOf(loadHighFirst(frames + 2 * k), out + k);
  for (; k < n; ++k) out[k] = dataCellsOf(static_cast<uint16_t>(frames[2 * k] << 8 | frames[2 * k + 1]));
}
