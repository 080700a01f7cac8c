// Turns the cells of one track into the flux intervals a capture device
// would record: the disk turning a little fast or slow and wobbling, every
// transition landing a little early or late, the capture clock counting
// whole ticks, and the capture starting somewhere on the track.
#ifndef TOOLS_SYNTH_FLUX_SYNTH_H_
#define TOOLS_SYNTH_FLUX_SYNTH_H_

#include <cstdint>
#include <vector>

#include "capture/flux_capture.h"
#include "synth/prng.h"

namespace brantor_tools {

struct FluxSettings {
  uint32_t sampleRate = 25'000'000;  // Hz
  double cellSeconds = 2e-6;         // nominal cell at the nominal speed
  double speedError = 0.0;     // fraction: +0.005 is a motor 0.5 % fast
  double wow = 0.0;            // fraction: peak of a once-per-revolution sine
  // fraction: peak of a sine that repeats warpCycles times a revolution, on
  // top of the wow: a speed that changes within the revolution, as a warped
  // disk or a failing motor turns
  double warp = 0.0;
  uint32_t warpCycles = 2;
  double jitterSeconds = 0.0;  // standard deviation of every transition's time
  uint32_t revolutions = 2;
  double tail = 0.1;  // fraction of a revolution captured after the last one
  // Fraction of a revolution captured before the first index pulse. A VRX
  // record starts at the pulse and leaves it out; flux files keep it.
  double lead = 0.0;
};

// Where on the track the capture starts, in cells from the index, and the
// phases of the wow and the warp at the index, in radians.
struct FluxStart {
  double cell = 0.0;
  double wowPhase = 0.0;
  double warpPhase = 0.0;
};

// Longest distance between two transitions, in cells, going round the track.
uint32_t longestRun(const std::vector<uint8_t>& cells);

// Refuses (with a message) settings under which an interval of `longestCells`
// cells could need more ticks than one byte holds.
bool checkIntervalRange(const FluxSettings& settings, uint32_t longestCells);

// The cells of a track as the head passes them. Most tracks read the same
// in every revolution; a sector with weak bits reads well in some and badly
// in others, so its track has a variant of its cells for each.
struct TrackPasses {
  std::vector<std::vector<uint8_t>> variants;  // REQUIRES: at least one, all of one length
  // For each revolution, counted from 0, the variant it passes; revolutions
  // past the end of the list (and the tail) pass the last one listed, and
  // an empty list means variant 0 throughout.
  std::vector<uint32_t> variantOfRevolution;
};

// The same flux as times, for files that count on a clock of their own:
// seconds from the first index pulse, jitter included. Revolution r's
// transitions are those the record's revolution r holds.
struct FluxTimes {
  std::vector<double> lead;         // before the first pulse, in order (negative)
  std::vector<double> transitions;  // the record's transitions, in its order
  std::vector<double> indexes;      // revolutions + 1 pulses, the first at 0
};

// Each revolution runs from the start angle round to it again. Prints a
// message and returns false when an interval does not fit one byte after all
// (jitter is unbounded) or a variant of the track has no transition.
// Given `times`, fills it too; the lead's jitter is drawn after the rest,
// so the record comes out the same either way.
bool synthesizeFlux(const TrackPasses& passes, const FluxSettings& settings,
                    const FluxStart& start, Prng& noise, FluxCapture& out,
                    FluxTimes* times = nullptr);

// The same for a track that reads alike in every revolution.
bool synthesizeFlux(const std::vector<uint8_t>& cells, const FluxSettings& settings,
                    const FluxStart& start, Prng& noise, FluxCapture& out);

}  // namespace brantor_tools

#endif  // TOOLS_SYNTH_FLUX_SYNTH_H_
