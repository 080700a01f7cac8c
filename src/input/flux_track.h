// The in-memory capture: one FluxTrack per captured track side, and the
// table of 512 slots that owns them for the run.
//
// `intervals` holds every revolution back to back from byte 0, then the tail:
// its size is the sum of `revolutionLengths` plus `tailLength`. Each byte is
// one flux interval in ticks of the sample clock.

#ifndef INPUT_FLUX_TRACK_H_
#define INPUT_FLUX_TRACK_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "input/flux_intervals.h"

struct FluxTrack {
  uint32_t sampleRate = 0;  // ticks per second
  FluxIntervals intervals;
  std::vector<uint32_t> revolutionLengths;  // interval bytes per revolution
  uint32_t tailLength = 0;                  // interval bytes after the last revolution
};

constexpr size_t kTrackSlots = 256 * 2;

// The slot of a track side in the track table, the staging table and
// `Settings::trackSelection`: the two sides of a track are neighbours.
constexpr size_t trackSlot(uint8_t track, uint8_t side) {
  return size_t{track} * 2 + side;
}

// 512 slots, each empty or owning one FluxTrack.
class TrackTable {
 public:
  // The FluxTrack of (track, side), or null. REQUIRES: side <= 1.
  const FluxTrack* find(uint8_t track, uint8_t side) const {
    return slots_[trackSlot(track, side)].get();
  }
  // Takes ownership; a FluxTrack already in the slot is destroyed.
  // REQUIRES: side <= 1.
  void place(uint8_t track, uint8_t side, std::unique_ptr<FluxTrack> flux) {
    slots_[trackSlot(track, side)] = std::move(flux);
  }

 private:
  std::array<std::unique_ptr<FluxTrack>, kTrackSlots> slots_;
};

#endif  // INPUT_FLUX_TRACK_H_
