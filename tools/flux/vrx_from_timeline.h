// One track side of a flux file put on a VRX sample clock. Every transition
// is placed from its absolute time, so the rounding never builds up: a
// revolution keeps its length to one tick whatever the two clocks are.
#ifndef TOOLS_FLUX_VRX_FROM_TIMELINE_H_
#define TOOLS_FLUX_VRX_FROM_TIMELINE_H_

#include <cstdint>
#include <string>

#include "capture/vrx_file.h"
#include "flux/flux_timeline.h"

namespace brantor_tools {

// 8 us, double density's longest MFM interval, is 200 ticks at 25 MHz:
// inside a byte's 255 with room for a drive a quarter slow, while high
// density's 2 us interval still spans 50 ticks. vrxsynth's default, so a
// synthesized capture and a converted one compare tick for tick.
inline constexpr uint32_t kDefaultVrxRate = 25'000'000;

// What the conversion had to do to fit the flux into VRX's bytes.
struct VrxFit {
  // Intervals longer than the 255 ticks one byte holds, each written as
  // pieces of at most 255 ticks that add up to its time.
  uint64_t splitIntervals = 0;
  // Transitions that fell on the tick of the one before (or on the index,
  // for the first) and were put one tick later, since a VRX interval is
  // at least one tick. The ones after them keep their own times.
  uint64_t pushedTransitions = 0;
  // Whole revolutions past the 255 a record can count, left out.
  uint32_t revolutionsLeftOut = 0;
};

// A record of the side at `sampleRate` Hz. Tick 0 is the first index
// pulse: flux before it is dropped, the first interval runs from it to the
// first transition, each later revolution ends at the last transition
// before the next pulse, and what follows the last pulse is the tail.
// Track and side are the timeline's cylinder and head (the caller renumbers
// for a double step). Returns false, with `why` set, when the side holds no
// whole revolution.
// REQUIRES: sampleRate > 0, timeline.tickHz > 0, both lists sorted.
bool vrxFromTimeline(const FluxTimeline& timeline, uint32_t sampleRate, VrxRecord& out,
                     VrxFit& fit, std::string& why);

}  // namespace brantor_tools

#endif  // TOOLS_FLUX_VRX_FROM_TIMELINE_H_
