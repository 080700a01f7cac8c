// One track side of a flux file put on a VRX sample clock. Every transition
// is placed from its absolute time, so the rounding never builds up: a
// revolution keeps its length to one tick whatever the two clocks are.
#ifndef TOOLS_FLUX_VRX_FROM_TIMELINE_H_
#define TOOLS_FLUX_VRX_FROM_TIMELINE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "capture/vrx_file.h"
#include "flux/clock_scale.h"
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

// Puts transitions on a VRX clock as bytes appended to `out`, handed over
// in order, a piece at a time if the reader likes: a reader that never
// holds a side's whole timeline builds its record with this, as
// vrxFromTimeline does. Tick 0 is `origin`, the first index pulse; every
// transition must lie at or after it.
class VrxIntervalWriter {
 public:
  // `out` keeps its buffer: what it holds is written over.
  VrxIntervalWriter(uint32_t sampleRate, long double tickHz, uint64_t origin,
                    std::vector<uint8_t>& out, VrxFit& fit);

  // The bytes of `count` transitions after the last ones written. Returns
  // how many it wrote: one for each, and more where an interval is split.
  uint32_t write(const uint64_t* times, size_t count);
  // Whether writeScpWords can do any of the work on this clock.
  bool takesScpWords() const { return scale_.binary(); }
  // For an SCP reader: big-endian SCP words straight to intervals, where
  // they need no thought (no carry, no split, no push), without their
  // times ever being stored. `time` is the file's time of the word before
  // them, moved on past those done. Returns how many words it did, a
  // multiple of 16, each one byte; the reader does the rest its own way.
  size_t writeScpWords(const uint8_t* words, size_t count, uint64_t& time);
  // Cuts the buffer to the bytes written.
  void finish() { out_.resize(used_); }

 private:
  size_t writeRuns(const uint64_t* times, size_t from, size_t to);
  void writeEach(const uint64_t* times, size_t from, size_t to, size_t end);

  ClockScale scale_;
  const bool wide_;
  uint64_t origin_;
  std::vector<uint8_t>& out_;
  VrxFit& fit_;
  uint64_t last_ = 0;  // the VRX time of the last transition written; the origin is 0
  size_t used_ = 0;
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
