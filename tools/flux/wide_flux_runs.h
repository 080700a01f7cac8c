// The two loops every SCP conversion spends its time in, sixteen flux words
// or eight transitions at a time where the run takes a vector path (AVX2
// or AVX-512, see mfm/vector_path.h): turning
// words into absolute times, and times into VRX bytes. Each stops where
// its one-at-a-time twin would have to think (a carry word, an interval
// that needs splitting or pushing) and leaves the rest to it, so that the
// answers are the same either way.
#ifndef TOOLS_FLUX_WIDE_FLUX_RUNS_H_
#define TOOLS_FLUX_WIDE_FLUX_RUNS_H_

#include <cstddef>
#include <cstdint>

namespace brantor_tools {

// Whether the run takes a vector path, on which the functions below run.
// None but sumBytes and scpIntervalsWide may be called where it does not.
bool canRunWideFlux();

// The sum of `count` bytes, modulo 2^32, as an SCP checksum counts them;
// 32 or 64 at a time on a vector path.
uint32_t sumBytes(const uint8_t* bytes, size_t count);

// Big-endian 16-bit SCP words from `words`, `count` of them, to absolute
// times in `out` (one per word), `time` counting on. Stops before the first
// block of sixteen that holds a word of 0 (a carry), or fewer than sixteen
// words from the end. Returns the words done, a multiple of 16.
size_t scpTimesWide(const uint8_t* words, size_t count, uint64_t& time, uint64_t* out);

// A binary clock scale: a time `since` ticks of the file's clock after the
// origin falls on VRX tick (since * numerator + half) >> shift.
struct BinaryScale {
  uint64_t origin = 0;
  uint64_t numerator = 0;  // below 2^13
  uint64_t half = 0;
  int shift = 0;
};

// Times from `times`, `count` of them, to VRX intervals in `bytes`, one a
// time, measured from `last` (the tick of the one before), which is moved
// on. Stops before the first run of eight that holds a time at or past
// `timeLimit` after the origin, a tick at or past `tickLimit`, or an
// interval of 0 or more than 255 ticks; the bytes of that run may have been
// written. Returns the times done, a multiple of 8.
size_t vrxIntervalsWide(const uint64_t* times, size_t count, const BinaryScale& scale,
                        uint64_t timeLimit, uint64_t tickLimit, uint64_t& last, uint8_t* bytes);

// The same on any other clock scale, in double arithmetic: a time `since`
// ticks after the origin falls on VRX tick floor(since * ratio + 0.5). Stops
// also at a run holding a sum at or past `sumLimit` or within `hair` of a
// whole tick, whose answer double arithmetic cannot be sure of.
size_t vrxIntervalsQuickWide(const uint64_t* times, size_t count, uint64_t origin, double ratio,
                             uint64_t timeLimit, double sumLimit, double hair, uint64_t& last,
                             uint8_t* bytes);

// SCP words straight to VRX intervals, both loops above in one, on every
// path (the plain one too, a block of sixteen words at a time): `time` is
// the file's time of the word before them, `last` the VRX tick of the
// transition before them; both move on. Stops where either loop would, and
// also where a time comes near enough to 2^32 / numerator that a 32-bit
// product could overflow (the work is done in 32-bit lanes, twice as many
// to a register). Returns the words done, a multiple of 16; the bytes of
// the block it stopped at may have been written.
// REQUIRES: time >= scale.origin.
size_t scpIntervalsWide(const uint8_t* words, size_t count, const BinaryScale& scale,
                        uint64_t& time, uint64_t& last, uint8_t* bytes);

}  // namespace brantor_tools

#endif  // TOOLS_FLUX_WIDE_FLUX_RUNS_H_
