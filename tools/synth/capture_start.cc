/*
 * Turns a start mode into a cell offset within one revolution, at 16 cells to a track byte.
 */
#include "synth/capture_start.h"

#include <cmath>

namespace brantor_tools {

double captureStartCell(StartMode mode, double degrees, const TrackBytes& track, Prng& noise) {
  const double cells = 16.0 * static_cast<double>(track.bytes.size());
  switch (mode) {
    case StartMode::kFixed:
      return std::fmod(degrees / 360.0 * cells, cells);
    case StartMode::kAnywhere:
      return noise.uniform() * cells;
    case StartMode::kInGap:
      break;
  }
  // The gap runs on past the index to the first record, so the sum may exceed one revolution and
  // is wrapped.
  const double gapStart = 16.0 * (track.recordsEnd + kStartMarginBytes);
  const double gapCells =
      cells - 16.0 * (track.recordsEnd + kStartMarginBytes - track.recordsBegin);
  return std::fmod(gapStart + noise.uniform() * gapCells, cells);
}

}  // namespace brantor_tools
