// One way of reading a track side (which capture, which revolution, which
// window), decoded by the converter's own decoder into the sectors a
// controller would find.
#ifndef TOOLS_DECODE_SIDE_ATTEMPT_H_
#define TOOLS_DECODE_SIDE_ATTEMPT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "input/flux_track.h"
#include "mfm/flux_pll.h"
#include "sectors/disk_reads.h"

namespace brantor_tools {

struct Attempt {
  uint32_t read = 0;        // which of the side's reads (captures), from 0
  uint32_t capture = 0;     // the capture that read comes from, from 0
  uint8_t revolution = 1;   // from 1
  float window = 0.0f;      // the bit window, seconds
  bool otherWindow = false;  // not the disk's recommended window
  bool pll = false;         // cells counted by the phase-locked clock, from `window`
  float pllPhase = 0.0f;    // that clock's phase adjust (flux_pll.h); 0: its default
};

struct AttemptResult {
  bool decoded = false;  // the revolution exists
  SideRead read;         // the sectors in track order, `input` left 0
  uint32_t idRecords = 0;           // every ID record, whatever its CRC
  // Of read.sectors, the ones whose ID or data record the index cut, read
  // whole only by decoding on past it.
  std::vector<size_t> acrossIndex;
  // Records the index cut with no flux after it to finish them (0 or 1),
  // and of those, IDs: sectors this read cannot show at all.
  uint32_t cutByIndex = 0;
  uint32_t idsCutByIndex = 0;
  size_t good = 0;                  // sectors with good ID and data CRC
  // The side's bytes and the offsets of its sync bytes, as the converter
  // would write them to a UDI image; only when asked for.
  std::vector<uint8_t> bytes;
  std::vector<uint16_t> marks;
};

// The settings of `attempt`'s phase-locked clock.
PllSettings pllSettingsOf(const Attempt& attempt);

// Decodes `attempt` of `flux`, on past the revolution's closing index where
// a record is open there, so that a record counts for the revolution its
// ID begins in. `keepBytes` keeps the track bytes too: the revolution's own.
AttemptResult decodeAttempt(const FluxTrack& flux, const Attempt& attempt, bool keepBytes);

// "revolution 3", "capture 2 revolution 1 at window 1.96 us" and the like.
std::string describeAttempt(const Attempt& attempt, bool severalCaptures);

}  // namespace brantor_tools

#endif  // TOOLS_DECODE_SIDE_ATTEMPT_H_
