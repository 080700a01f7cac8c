// The AVX2 forms of the wide flux loops (see wide_flux_runs.h, whose
// contracts they keep to the letter). Only wide_flux_runs.cc calls them,
// and only where the processor has AVX2.
#ifndef TOOLS_FLUX_WIDE_FLUX_AVX2_H_
#define TOOLS_FLUX_WIDE_FLUX_AVX2_H_

#include <cstddef>
#include <cstdint>

#include "flux/wide_flux_runs.h"

namespace brantor_tools {

// Where SCP words go to VRX intervals in 32-bit lanes: the latest time
// after the origin that a block of sixteen words may start at, every
// product of the block then below 2^32. False where no block can be done
// so (the AVX2 and plain forms share it).
bool scpBlocksFit(const BinaryScale& scale, uint64_t last, uint64_t& lastStart);

namespace avx2 {

// The sum of the first `done` bytes, `done` the largest multiple of 32.
uint64_t sumBytes(const uint8_t* bytes, size_t count, size_t& done);

size_t scpTimes(const uint8_t* words, size_t count, uint64_t& time, uint64_t* out);

size_t vrxIntervals(const uint64_t* times, size_t count, const BinaryScale& scale,
                    uint64_t timeLimit, uint64_t tickLimit, uint64_t& last, uint8_t* bytes);

size_t vrxIntervalsQuick(const uint64_t* times, size_t count, uint64_t origin, double ratio,
                         uint64_t timeLimit, double sumLimit, double hair, uint64_t& last,
                         uint8_t* bytes);

size_t scpIntervals(const uint8_t* words, size_t count, const BinaryScale& scale,
                    uint64_t& time, uint64_t& last, uint8_t* bytes);

}  // namespace avx2
}  // namespace brantor_tools

#endif  // TOOLS_FLUX_WIDE_FLUX_AVX2_H_
