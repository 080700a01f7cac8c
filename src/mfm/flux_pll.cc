// Flux intervals to packed bit cells by a clock that follows the flux. The
// clock only decides how many cells each interval is; the cells are packed
// by the same code as the fixed window's, into the same bounded storage.

#include "mfm/flux_pll.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "mfm/mfm_decoder.h"

namespace {

// The same ceiling as the fixed window's counts: far beyond any stretch
// kept, and exact in double.
constexpr double kCountClamp = 0x1p62;

// The longest run MFM writes is 1000 (a 1 and three 0s): a longer interval
// is a gap or a fault, whose phase says nothing about the cell's length.
constexpr uint64_t kLongestRun = 4;

// The counts go to the packer through a table that maps each byte to
// itself; a longer count is packed on its own.
constexpr uint32_t kLongestTabled = 255;
constexpr uint32_t kChunk = 1024;

// `value` held to [lo, hi]; a NaN becomes `lo`.
double within(float value, double lo, double hi) {
  if (!(value >= lo)) return lo;
  return value > hi ? hi : value;
}

// The clock, in cells per tick (the scale) so that an interval costs a
// multiplication and no division. Two of them count alike: in fixed point,
// which is quicker, for every scale a capture can mean, and in floating
// point for the rest.
//
// An interval's cells are its flux's distance from the clock's last
// boundary, rounded half up: with the clock held and its phase put back on
// each flux, the fixed window's counts exactly.
struct FloatClock {
  FloatClock(double nominal, double periodAdjust, double keptPhase, double band)
      : nominal(nominal),
        fastest(nominal / (1.0 - band)),
        slowest(nominal / (1.0 + band)),
        gain(periodAdjust * nominal),
        pull(periodAdjust),
        keptPhase(keptPhase),
        scale(nominal) {}

  // The cells of one more interval; 0 while the intervals since the last
  // flux counted do not reach half a cell.
  uint64_t cellsOf(uint8_t ticks) {
    const double position = phase + ticks * scale;
    if (position < 0.5) {
      phase = position;
      return 0;
    }
    const uint64_t cells =
        position >= kCountClamp ? uint64_t{1} << 62 : static_cast<uint64_t>(position + 0.5);
    // Within half a cell but for clamped counts.
    double error = position - static_cast<double>(cells);
    error = error > 0.5 ? 0.5 : (error < -0.5 ? -0.5 : error);
    phase = error * keptPhase;
    // Flux late on the clock (error > 0): the cell is longer than counted,
    // so fewer cells per tick.
    scale -= cells <= kLongestRun ? error * gain : (scale - nominal) * pull;
    scale = scale > fastest ? fastest : (scale < slowest ? slowest : scale);
    return cells;
  }

  double nominal;
  double fastest;
  double slowest;
  double gain;  // scale taken off per cell of error
  double pull;  // share of the way back to nominal after a long interval
  double keptPhase;
  double scale;
  double phase = 0;  // cells from the clock's last boundary to the last flux
};

// The same clock with 32 fraction bits.
struct FixedClock {
  static constexpr int64_t kOne = int64_t{1} << 32;
  static constexpr int64_t kHalf = kOne / 2;

  // Every float scale from 2^-9 up is a whole number of 2^-32 (a float's
  // last bit lies 23 places below its first), so the products are exact.
  // Below 128 cells a tick, a position fits 47 bits and the products below
  // 63.
  static bool runs(double nominal, double band) {
    return nominal >= 0x1p-9 && nominal / (1.0 - band) < 128;
  }

  FixedClock(double nominal, double periodAdjust, double keptPhase, double band)
      : nominal(static_cast<int64_t>(nominal * kOne)),
        fastest(static_cast<int64_t>(nominal / (1.0 - band) * kOne)),
        slowest(static_cast<int64_t>(nominal / (1.0 + band) * kOne)),
        gain(static_cast<int64_t>(periodAdjust * nominal * kOne)),
        pull(static_cast<int64_t>(periodAdjust * kOne)),
        keptPhase(static_cast<int64_t>(keptPhase * 65536)),
        scale(this->nominal) {}

  uint64_t cellsOf(uint8_t ticks) {
    const int64_t position = phase + ticks * scale;
    if (position < kHalf) {
      phase = position;
      return 0;
    }
    const int64_t cells = (position + kHalf) >> 32;
    const int64_t error = position - (cells << 32);  // within half a cell
    phase = (error * keptPhase) >> 16;
    // Errors to 16 fraction bits, so that the products stay within 63.
    scale -= cells <= static_cast<int64_t>(kLongestRun) ? ((error >> 16) * gain) >> 16
                                                        : (((scale - nominal) >> 16) * pull) >> 16;
    scale = scale > fastest ? fastest : (scale < slowest ? slowest : scale);
    return static_cast<uint64_t>(cells);
  }

  int64_t nominal;
  int64_t fastest;
  int64_t slowest;
  int64_t gain;
  int64_t pull;
  int64_t keptPhase;  // 16 fraction bits
  int64_t scale;
  int64_t phase = 0;
};

// Counts intervals from `next` until `end`, or until one longer than the
// table: that one is left in `longCount`. Returns the counts gathered,
// intervals of no cells left out.
template <class Clock>
uint32_t gatherCounts(Clock& clock, const uint8_t* intervals, uint32_t& next, uint32_t end,
                      uint8_t* counts, uint64_t& longCount) {
  uint32_t gathered = 0;
  while (next < end) {
    const uint64_t cells = clock.cellsOf(intervals[next++]);
    if (cells > kLongestTabled) {
      longCount = cells;
      break;
    }
    counts[gathered] = static_cast<uint8_t>(cells);
    gathered += cells != 0;
  }
  return gathered;
}

}  // namespace

struct MfmDecoder::PllClock {
  PllClock(float nominalScale, const PllSettings& settings)
      : fixedPoint(FixedClock::runs(nominalScale, band(settings))),
        floating(nominalScale, within(settings.periodAdjust, 0.0, 1.0),
                 1.0 - within(settings.phaseAdjust, 0.0, 1.0), band(settings)),
        fixed(fixedPoint ? FixedClock(nominalScale, within(settings.periodAdjust, 0.0, 1.0),
                                      1.0 - within(settings.phaseAdjust, 0.0, 1.0),
                                      band(settings))
                         : FixedClock(1, 0, 0, 0)) {}

  static double band(const PllSettings& settings) {
    return within(settings.periodBand, 0.0, 0.5);
  }

  uint32_t gather(const uint8_t* intervals, uint32_t& next, uint32_t end, uint8_t* counts,
                  uint64_t& longCount) {
    return fixedPoint ? gatherCounts(fixed, intervals, next, end, counts, longCount)
                      : gatherCounts(floating, intervals, next, end, counts, longCount);
  }

  bool fixedPoint;
  FloatClock floating;
  FixedClock fixed;
};

const MfmDecoder::CellCounts& MfmDecoder::countsAsCells() {
  static const CellCounts counts = [] {
    CellCounts table{};
    for (uint32_t cells = 0; cells <= kLongestTabled; ++cells) table.cells[cells] = cells;
    table.longestShort = 32;
    table.longest = kLongestTabled;
    table.summable = true;
    table.byThresholds = false;
    return table;
  }();
  return counts;
}

void MfmDecoder::convertFluxWithPll(const FluxTrack* track, float bitWindow,
                                    uint8_t keepRevolution, const PllSettings& pll) {
  if (track == nullptr) return;
  const float nominal = cellsPerTick(track->sampleRate, bitWindow);
  if (!(std::isfinite(nominal) && nominal > 0)) {
    convertFlux(track, bitWindow, keepRevolution);
    return;
  }
  resetStream(keepRevolution);
  const std::vector<uint32_t>& lengths = track->revolutionLengths;
  assert(track->intervals.size() ==
         std::accumulate(lengths.begin(), lengths.end(), uint64_t{track->tailLength}));
  if (keepRevolution > lengths.size()) {
    appendFinalByte();
    return;
  }
  PllClock clock(nominal, pll);
  const uint8_t* next = track->intervals.data();
  for (size_t i = 0; i < lengths.size(); ++i) {
    const size_t revolution = i + 1;
    convertStretchWithPll(clock, next, lengths[i],
                          keepRevolution == 0 || keepRevolution == revolution);
    next += lengths[i];
    revolutionCells.push_back(closeStretch());
    if (revolution == keepRevolution) break;
  }
  if (keepRevolution == 0) {
    convertStretchWithPll(clock, next, track->tailLength, true);
    tailCells = closeStretch();
  }
  appendFinalByte();
}

// The clock's counts are gathered a chunk at a time and packed as the fixed
// window's are, at full speed.
void MfmDecoder::convertStretchWithPll(PllClock& clock, const uint8_t* intervals,
                                       uint32_t length, bool store) {
  openStretch(store);
  const CellCounts& asCells = countsAsCells();
  uint8_t counts[kChunk];
  uint32_t i = 0;
  while (i < length) {
    uint64_t longCount = 0;
    const uint32_t gathered =
        clock.gather(intervals, i, i + std::min(length - i, kChunk), counts, longCount);
    packIntervals(asCells, counts, gathered);
    packInterval(longCount);
  }
}
