// Synthesized flux put on a flux file's own clock, as a capture board
// would count it.
#ifndef TOOLS_VRXSYNTH_FLUX_CLOCK_H_
#define TOOLS_VRXSYNTH_FLUX_CLOCK_H_

#include <cstdint>
#include <vector>

#include "capture/flux_capture.h"
#include "flux/flux_timeline.h"
#include "synth/flux_synth.h"

namespace brantor_tools {

struct ClockedFlux {
  long double tickHz = 0.0L;
  bool lead = false;  // keep the flux before the first pulse
  bool tail = false;  // keep the flux after the last pulse
};

// Tick 0 is where the capture began: the first pulse when the lead is left
// out, else the lead's start. Each transition is rounded from its own
// time, at least a tick after the one before. A pulse is rounded the same
// way, then kept between the revolutions that `record` puts on either side
// of it, so that jitter across it cannot move a transition into another
// revolution than the record's.
FluxTimeline clockFlux(const FluxTimes& times, const FluxCapture& record,
                       const ClockedFlux& clock);

}  // namespace brantor_tools

#endif  // TOOLS_VRXSYNTH_FLUX_CLOCK_H_
