/*
 * Turns absolute transition times into byte-sized intervals in one forward pass, so transitions
 * and indexes must both ascend. The intervals of all revolutions and then the tail lie end to end
 * in one list. The revolution and tail lengths count entries in that list, not ticks.
 */
#include "flux/sampled_timeline.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace brantor_tools {
namespace {

constexpr uint64_t kLongestInterval = 255;
constexpr size_t kMostRevolutions = 255;

}  // namespace

VrxRecord sampleTimeline(const FluxTimeline& timeline, uint32_t sampleRate,
                         SamplingCounts* counts) {
  assert(sampleRate > 0 && timeline.tickHz > 0);
  const long double scale = sampleRate / timeline.tickHz;
  auto tickOf = [scale](uint64_t time) {
    return static_cast<uint64_t>(std::floor(time * scale + 0.5L));
  };
  VrxRecord record;
  record.sampleRate = sampleRate;
  record.track = static_cast<uint8_t>(std::min<uint32_t>(timeline.cylinder, 255));
  record.side = static_cast<uint8_t>(timeline.head);
  FluxCapture& flux = record.flux;
  SamplingCounts local;
  const std::vector<uint64_t>& indexes = timeline.indexes;
  // N pulses bound N - 1 revolutions; with a single pulse, all flux from it on is tail.
  const size_t revolutions = indexes.empty() ? 0 : std::min(indexes.size() - 1, kMostRevolutions);
  flux.revolutionLengths.assign(revolutions, 0);
  uint64_t previous = 0;  // the tick of the last transition, from the stream's start
  size_t stretch = 0;     // the revolution being filled; `revolutions` is the tail
  for (uint64_t time : timeline.transitions) {
    const uint64_t tick = tickOf(time);
    if (indexes.empty() || time < indexes.front()) {
      // Followed through the dropped flux too, so the first interval kept starts at the last
      // transition before the pulse, not at the pulse.
      previous = tick;
      continue;
    }
    while (stretch < revolutions && time >= indexes[stretch + 1]) ++stretch;
    uint64_t ticks = tick - previous;
    if (ticks == 0) {
      ++local.merged;
      continue;
    }
    previous = tick;
    uint32_t& length = stretch < revolutions ? flux.revolutionLengths[stretch] : flux.tailLength;
    if (ticks > kLongestInterval) ++local.split;
    // Stops at 255 or less, so the last piece is never 0: 510 ticks give 255, 255; 600 give 255,
    // 255, 90.
    for (; ticks > kLongestInterval; ticks -= kLongestInterval, ++length)
      flux.intervals.push_back(kLongestInterval);
    flux.intervals.push_back(static_cast<uint8_t>(ticks));
    ++length;
  }
  if (counts != nullptr) *counts = local;
  return record;
}

}  // namespace brantor_tools
