// Flux intervals to packed bit cells: the scale, the cell count of one
// interval, and the packing of the cells into bounded per-revolution storage.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

#include "mfm/mfm_decoder.h"
#include "mfm/thresholds_reached.h"

namespace {

// The scale is defined by extended-precision arithmetic (64-bit significand);
// double would round some pairs of rate and window to another float.
static_assert(std::numeric_limits<long double>::digits >= 64,
              "the scale needs extended precision");

// The float nearest to a value at or above this is infinity: it lies halfway
// between FLT_MAX (2^128 - 2^104) and 2^128, and the tie goes to the even
// neighbour, which is 2^128.
constexpr long double kFloatOverflow = 0x1p128L - 0x1p103L;

// No interval count goes above this. A product this large needs a scale
// above 2^54 (2^62 / 255); floats that large are multiples of 2^31, so the
// product is a multiple of 8, and so is 2^62: clamping keeps the count
// modulo 8, which is all the next revolution can see of it.
constexpr uint64_t kCountClamp = uint64_t{1} << 62;

// Where `packedCells` stops growing; a multiple of 8 like every count.
constexpr uint64_t kMaxPackedCells = ~uint64_t{7};
// Where a count in `revolutionCells` or `tailCells` stops growing.
constexpr uint64_t kMaxCountedCells = 0xFFFFFFF8u;

constexpr uint32_t kCellsPerByte = 8;

// Counts no larger than this can be summed over any stretch without wrapping.
constexpr uint64_t kSummableCount = uint64_t{1} << 20;

uint64_t saturatingAdd(uint64_t a, uint64_t b) {
  return a > kMaxPackedCells - b ? kMaxPackedCells : a + b;
}

// Rounds to float the way the hardware would, without a conversion whose
// result falls outside the float range.
float roundToFloat(long double value) {
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  const float maxFloat = std::numeric_limits<float>::max();
  const float infinity = std::numeric_limits<float>::infinity();
  if (std::fabs(value) >= kFloatOverflow) return value > 0 ? infinity : -infinity;
  if (value > maxFloat) return maxFloat;
  if (value < -maxFloat) return -maxFloat;
  return static_cast<float>(value);
}

}  // namespace

float MfmDecoder::cellsPerTick(uint32_t sampleRate, float bitWindow) {
  const long double window = bitWindow;
  const long double infinity = std::numeric_limits<long double>::infinity();
  // Division by zero is spelled out, as IEEE arithmetic defines it, rather
  // than left to the language, which does not.
  const long double secondsPerTick = sampleRate == 0 ? infinity : 1.0L / sampleRate;
  if (std::isnan(window)) return roundToFloat(window);
  if (window == 0) return roundToFloat(std::copysign(infinity, window));
  return roundToFloat(secondsPerTick / window);
}

uint64_t MfmDecoder::cellCount(float cellsPerTick, uint8_t ticks) {
  if (!std::isfinite(cellsPerTick) || cellsPerTick < 0) return 0;
  // 24 by 8 significant bits: the product is exact in double, and so is
  // adding the half while it stays below 2^52. Beyond that, extended
  // precision decides, whose conversion to an integer is far slower.
  const double product = static_cast<double>(cellsPerTick) * ticks;
  if (product < 0x1p52) return static_cast<uint64_t>(product + 0.5);
  const long double cells = static_cast<long double>(cellsPerTick) * ticks;
  if (cells >= kCountClamp) return kCountClamp;
  return static_cast<uint64_t>(cells + 0.5L);
}

void MfmDecoder::convertFlux(const FluxTrack* track, float bitWindow, uint8_t keepRevolution,
                             Keeping keeping) {
  if (track == nullptr) return;
  resetStream(keepRevolution);
  const std::vector<uint32_t>& lengths = track->revolutionLengths;
  // The stretches are walked by their lengths alone: they must cover the
  // intervals exactly.
  assert(track->intervals.size() ==
         std::accumulate(lengths.begin(), lengths.end(), uint64_t{track->tailLength}));
  if (keepRevolution > lengths.size()) {
    appendFinalByte();
    return;
  }
  const CellCounts counts = countsAt(cellsPerTick(track->sampleRate, bitWindow));
  const bool asIntervals = keeping == Keeping::kIntervals && keepRevolution != 0 &&
                           counts.longest <= kMostCellsFromIntervals;
  const uint8_t* next = track->intervals.data();
  for (size_t i = 0; i < lengths.size(); ++i) {
    const size_t revolution = i + 1;
    const bool store = keepRevolution == 0 || keepRevolution == revolution;
    if (store && asIntervals) {
      keepIntervals(counts, next, lengths[i]);
    } else if (!store && counts.summable) {
      countStretch(counts, next, lengths[i]);
    } else {
      convertStretch(counts, next, lengths[i], store);
    }
    next += lengths[i];
    revolutionCells.push_back(closeStretch());
    if (revolution == keepRevolution) break;
  }
  if (keepRevolution == 0) {
    convertStretch(counts, next, track->tailLength, true);
    tailCells = closeStretch();
  }
  appendFinalByte();
}

// Every interval is one of 256 values: each is counted once per conversion,
// not once per interval.
MfmDecoder::CellCounts MfmDecoder::countsAt(float cellsPerTick) {
  CellCounts counts;
  counts.longestShort = 1;
  counts.longest = 0;
  counts.summable = true;
  counts.byThresholds = true;
  for (unsigned ticks = 0; ticks < 256; ++ticks) {
    const uint64_t cells = cellCount(cellsPerTick, static_cast<uint8_t>(ticks));
    counts.cells[ticks] = cells;
    if (cells < counts.longest) counts.byThresholds = false;
    // The ticks at which the count first reaches each count up to this one.
    for (uint64_t k = counts.longest + 1; k <= cells && k <= kMostThresholds; ++k) {
      counts.thresholds[k - 1] = static_cast<uint8_t>(ticks);
    }
    counts.longest = std::max(counts.longest, cells);
    if (cells <= 32 && cells > counts.longestShort) {
      counts.longestShort = static_cast<uint32_t>(cells);
    }
    // Sums of up to 2^32 such counts cannot wrap.
    if (cells > kSummableCount) counts.summable = false;
  }
  if (counts.longest > kMostThresholds) counts.byThresholds = false;
  return counts;
}

void MfmDecoder::resetStream(uint8_t keepRevolution) {
  cellBytes.clear();
  revolutionCells.clear();
  kept_.clear();
  tailCells = 0;
  pendingCells = 0;
  cellRegister = 0;
  packedCells = 0;
  keepRevolution_ = keepRevolution;
  storing_ = false;
}

void MfmDecoder::convertStretch(const CellCounts& counts, const uint8_t* intervals,
                                uint32_t length, bool store) {
  openStretch(store);
  packIntervals(counts, intervals, length);
}

void MfmDecoder::openStretch(bool store) {
  storing_ = store;
  kept_.push_back(KeptStretch{static_cast<uint32_t>(cellBytes.size()), 0});
}

// Packs into the stretch opened last; it may be packed in several calls.
void MfmDecoder::packIntervals(const CellCounts& counts, const uint8_t* intervals,
                               uint32_t length) {
  uint32_t i = 0;
  while (i < length) {
    i += storing_ ? packShortIntervals<true>(counts, intervals + i, length - i)
                  : packShortIntervals<false>(counts, intervals + i, length - i);
    // What the fast loop leaves: an interval of 0 or more than 32 cells, or
    // the cells close to the storage cap.
    if (i < length) packInterval(counts.cells[intervals[i++]]);
  }
}

// Packs up to kShortRun intervals while each is 1 to 32 cells long, 32
// cells at a time through a 64-bit register; returns how many it packed.
// Does the same as packInterval for each, with the work per interval fixed.
//
// Why the register never loses a cell:
// - On entry at most 7 cells are pending (pendingCells between intervals),
//   so cellRegister holds them all.
// - After every step at most 31 cells are left unstored: a step stores a
//   word as soon as 32 are pending.
// - One step adds at most 32 cells: one interval of up to 32, or two of up
//   to kPairLimit each. So at most 31 + 32 = 63 cells are unstored before a
//   store, and every shift is by at most 32: all fits in 64 bits.
// kPairLimit must therefore not grow past 16: two intervals of 17 cells
// would leave 65 cells to hold.
template <bool kStore>
uint32_t MfmDecoder::packShortIntervals(const CellCounts& counts, const uint8_t* intervals,
                                        uint32_t length) {
  constexpr uint32_t kShortRun = 1024;
  constexpr uint64_t kPairLimit = 16;
  static_assert(31 + 2 * kPairLimit <= 63, "a pair of intervals could overflow the register");
  // The most cells one run can pack: a margin kept below the storage cap,
  // inside which packInterval takes over and stops at the cap exactly.
  constexpr uint64_t kMostCells = kShortRun * 32 + kCellsPerByte;
  // Near the cap (or, counting only, near saturation) packInterval decides.
  if (packedCells > (kStore ? kMaxStretchCells : kMaxCountedCells) - kMostCells) return 0;
  assert(pendingCells < kCellsPerByte);
  const uint32_t run = std::min(length, kShortRun);
  size_t at = cellBytes.size();
  // Room for the most cells the run can bring, and no more: the room is
  // zeroed before it is written.
  if (kStore) cellBytes.resize(at + (run * counts.longestShort + kCellsPerByte) / kCellsPerByte);
  uint8_t* out = cellBytes.data();
  uint64_t cells = cellRegister;  // the newest `pending` cells in the low bits
  uint32_t pending = pendingCells;
  // 32 cells, the oldest first, once that many are pending.
  auto storeWholeWord = [&] {
    if (pending < 32) return;
    pending -= 32;
    if (kStore) {
      const uint32_t word = static_cast<uint32_t>(cells >> pending);
      for (int b = 0; b < 4; ++b) out[at++] = static_cast<uint8_t>(word >> (24 - 8 * b));
    }
    packedCells += 32;
  };
  uint32_t i = 0;
  // Two intervals of at most 16 cells at a time: half the checks.
  for (; i + 2 <= run; i += 2) {
    const uint64_t first = counts.cells[intervals[i]];
    const uint64_t second = counts.cells[intervals[i + 1]];
    if (((first - 1) | (second - 1)) >= kPairLimit) break;
    const uint64_t both = first + second;
    cells = (cells << both) | (uint64_t{1} << (both - 1)) | (uint64_t{1} << (second - 1));
    pending += static_cast<uint32_t>(both);
    storeWholeWord();
  }
  for (; i < run; ++i) {
    const uint64_t count = counts.cells[intervals[i]];
    if (count - 1 >= 32) break;  // 0 wraps around: it goes to packInterval too
    cells = (cells << count) | (uint64_t{1} << (count - 1));
    pending += static_cast<uint32_t>(count);
    storeWholeWord();
  }
  for (; pending >= kCellsPerByte; packedCells += kCellsPerByte) {
    pending -= kCellsPerByte;
    if (kStore) out[at++] = static_cast<uint8_t>(cells >> pending);
  }
  if (kStore) cellBytes.resize(at);
  cellRegister = static_cast<uint32_t>(cells & ((1u << pending) - 1));
  pendingCells = pending;
  return i;
}

// A stretch that is only counted: what it leaves is its number of cells and
// the 0 to 7 cells pending at its end, so its counts are summed and those
// cells rebuilt from its last intervals. REQUIRES: every count is at most
// kSummableCount (counts.summable).
void MfmDecoder::countStretch(const CellCounts& counts, const uint8_t* intervals,
                              uint32_t length) {
  storing_ = false;
  kept_.push_back(KeptStretch{static_cast<uint32_t>(cellBytes.size()), 0});
  const uint64_t sum = sumOfCounts(counts, intervals, length);
  const uint64_t total = pendingCells + sum;
  const uint32_t pending = static_cast<uint32_t>(total % kCellsPerByte);
  // The last intervals that hold the pending cells; when the whole stretch
  // holds fewer, the cells carried into it come first.
  uint32_t first = length;
  uint64_t covered = 0;
  while (first > 0 && covered < pending) covered += counts.cells[intervals[--first]];
  uint32_t cells = covered < pending ? cellRegister : 0;
  for (uint32_t i = first; i < length; ++i) {
    const uint64_t count = counts.cells[intervals[i]];
    if (count == 0) continue;
    cells = (count >= 32 ? 0u : cells << count) | (count <= 32 ? 1u << (count - 1) : 0u);
  }
  cellRegister = cells & ((1u << pending) - 1);
  pendingCells = pending;
  packedCells = saturatingAdd(packedCells, total - pending);
}

// The kept revolution as its intervals: counted like a stretch that is
// only counted, with the cells it carries in and where its intervals lie set
// aside for decode, which frames no more than the cells a packed stretch
// would keep. REQUIRES: every count is at most kMostCellsFromIntervals.
void MfmDecoder::keepIntervals(const CellCounts& counts, const uint8_t* intervals,
                               uint32_t length) {
  const uint32_t carriedCells = pendingCells;
  const uint32_t carriedRegister = cellRegister;
  countStretch(counts, intervals, length);
  KeptStretch& stretch = kept_.back();
  stretch.intervals = intervals;
  stretch.intervalCount = length;
  stretch.carriedCells = carriedCells;
  stretch.carriedRegister = carriedRegister;
  intervalLongest_ = static_cast<uint32_t>(counts.longest);
  for (unsigned ticks = 0; ticks < 256; ++ticks) {
    intervalCells_[ticks] = static_cast<uint8_t>(counts.cells[ticks]);
  }
  // Kept: closeStretch records its cells up to the cap.
  storing_ = true;
}

// The cells of `length` intervals. REQUIRES: counts.summable.
uint64_t MfmDecoder::sumOfCounts(const CellCounts& counts, const uint8_t* intervals,
                                 uint32_t length) {
  if (counts.byThresholds) {
    return thresholdsReached(intervals, length, counts.thresholds,
                             static_cast<uint32_t>(counts.longest));
  }
  // Four sums, so that the additions of neighbouring intervals overlap.
  uint64_t sums[4] = {0, 0, 0, 0};
  uint32_t i = 0;
  for (; i + 8 <= length; i += 8) {
    for (uint32_t k = 0; k < 8; ++k) sums[k % 4] += counts.cells[intervals[i + k]];
  }
  for (; i < length; ++i) sums[0] += counts.cells[intervals[i]];
  return sums[0] + sums[1] + sums[2] + sums[3];
}

// Ends the stretch being converted and returns its count. The pending cells
// stay: they open the next stretch.
uint32_t MfmDecoder::closeStretch() {
  kept_.back().cells =
      storing_ ? static_cast<uint32_t>(std::min<uint64_t>(packedCells, kMaxStretchCells)) : 0;
  const uint64_t counted = std::min(packedCells, kMaxCountedCells);
  packedCells = 0;
  storing_ = false;
  return static_cast<uint32_t>(counted);
}

// Appends a 1 and cells - 1 zeros. Whatever the count, this is one byte that
// finishes the pending cells and then whole zero bytes, so the work does not
// depend on the count beyond the bytes stored.
void MfmDecoder::packInterval(uint64_t cells) {
  if (cells == 0) return;
  const uint64_t total = pendingCells + cells;
  if (total < kCellsPerByte) {
    // cellRegister holds only the pending cells, so nothing is shifted out.
    cellRegister = (cellRegister << cells) | (1u << (cells - 1));
    pendingCells = static_cast<uint32_t>(total);
    return;
  }
  const uint32_t firstByte = (cellRegister << (kCellsPerByte - pendingCells)) | (0x80u >> pendingCells);
  packByte(static_cast<uint8_t>(firstByte));
  const uint64_t zeros = total - kCellsPerByte;
  packZeroBytes(zeros / kCellsPerByte);
  pendingCells = static_cast<uint32_t>(zeros % kCellsPerByte);
  cellRegister = 0;
}

void MfmDecoder::packByte(uint8_t cells) {
  if (storing_ && packedCells < kMaxStretchCells) cellBytes.push_back(cells);
  packedCells = saturatingAdd(packedCells, kCellsPerByte);
}

void MfmDecoder::packZeroBytes(uint64_t bytes) {
  if (bytes == 0) return;
  if (storing_ && packedCells < kMaxStretchCells) {
    const uint64_t room = (kMaxStretchCells - packedCells) / kCellsPerByte;
    cellBytes.insert(cellBytes.end(), static_cast<size_t>(std::min(bytes, room)), uint8_t{0});
  }
  // bytes <= (2^62 + 14) / 8: the product cannot wrap.
  packedCells = saturatingAdd(packedCells, bytes * kCellsPerByte);
}

// The 0 to 7 cells still pending, left-aligned; 0x00 when there are none.
void MfmDecoder::appendFinalByte() {
  cellBytes.push_back(static_cast<uint8_t>(cellRegister << (kCellsPerByte - pendingCells)));
  pendingCells = 0;
  cellRegister = 0;
}
