// Where on the track a synthesized capture begins.
#ifndef TOOLS_SYNTH_CAPTURE_START_H_
#define TOOLS_SYNTH_CAPTURE_START_H_

#include "synth/prng.h"
#include "synth/track_bytes.h"

namespace brantor_tools {

enum class StartMode {
  kInGap,     // anywhere between the last record and the first: no sector is cut
  kAnywhere,  // anywhere at all: the revolution boundary may cut a sector
  kFixed,     // at a given angle from the index
};

// The converter frames the last bytes of a revolution only if all their
// cells lie inside it, and counts a revolution in whole bytes of cells; so
// a capture that starts in the gap keeps this many bytes after the last data
// CRC clear of the revolution's end.
inline constexpr uint32_t kStartMarginBytes = 4;

// The start, in cells from the index. `degrees` counts only for kFixed.
double captureStartCell(StartMode mode, double degrees, const TrackBytes& track, Prng& noise);

}  // namespace brantor_tools

#endif  // TOOLS_SYNTH_CAPTURE_START_H_
