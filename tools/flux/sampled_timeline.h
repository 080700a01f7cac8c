// A flux timeline put on a VRX record's sample clock, as the inspector
// needs it: every transition rounded from its absolute time, so that no
// rounding drifts and a revolution keeps its length to a tick; revolutions
// cut at the index pulses, the flux before the first one dropped and the
// flux after the last one the tail.
#ifndef TOOLS_FLUX_SAMPLED_TIMELINE_H_
#define TOOLS_FLUX_SAMPLED_TIMELINE_H_

#include <cstdint>

#include "capture/vrx_file.h"
#include "flux/flux_timeline.h"

namespace brantor_tools {

// 8 us, MFM's longest interval at double density, is 200 ticks: well inside
// the 255 an interval byte holds, even on a drive some percent slow.
constexpr uint32_t kDefaultVrxRate = 25'000'000;

struct SamplingCounts {
  uint64_t split = 0;   // intervals longer than 255 ticks, sent as pieces
  uint64_t merged = 0;  // transitions in the same tick as the one before
};

// The record of `timeline` at `sampleRate` Hz. An interval longer than 255
// ticks becomes pieces of 255 and the rest, adding up to its time; a
// transition that rounds to the tick of the one before is merged into the
// next interval. A VRX record holds at most 255 revolutions; flux past
// them goes to the tail. REQUIRES: sampleRate > 0, and checkTimelineSpan(timeline) holds.
VrxRecord sampleTimeline(const FluxTimeline& timeline, uint32_t sampleRate,
                         SamplingCounts* counts = nullptr);

}  // namespace brantor_tools

#endif  // TOOLS_FLUX_SAMPLED_TIMELINE_H_
