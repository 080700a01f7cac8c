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

}  // namespace

// The clock, in cells per tick (the scale) so that an interval costs a
// multiplication and no division.
struct MfmDecoder::PllClock {
  PllClock(float nominalScale, const PllSettings& settings)
      : nominal(nominalScale),
        periodAdjust(within(settings.periodAdjust, 0.0, 1.0)),
        keptPhase(1.0 - within(settings.phaseAdjust, 0.0, 1.0)) {
    const double band = within(settings.periodBand, 0.0, 0.5);
    // The cell's length lies within nominal * (1 +- band).
    fastest = nominal / (1.0 - band);
    slowest = nominal / (1.0 + band);
    scale = nominal;
  }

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
    scale = cells <= kLongestRun ? scale * (1.0 - error * periodAdjust)
                                 : scale + (nominal - scale) * periodAdjust;
    scale = scale > fastest ? fastest : (scale < slowest ? slowest : scale);
    return cells;
  }

  double nominal;
  double fastest;
  double slowest;
  double periodAdjust;
  double keptPhase;
  double scale;
  double phase = 0;  // cells from the clock's last boundary to the last flux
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
    const uint32_t end = i + std::min(length - i, kChunk);
    uint32_t gathered = 0;
    uint64_t longCount = 0;
    while (i < end) {
      const uint64_t cells = clock.cellsOf(intervals[i++]);
      if (cells > kLongestTabled) {
        longCount = cells;
        break;
      }
      counts[gathered] = static_cast<uint8_t>(cells);
      gathered += cells != 0;
    }
    packIntervals(asCells, counts, gathered);
    packInterval(longCount);
  }
}
