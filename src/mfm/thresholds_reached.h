// The cells of a stretch that is only counted, when an interval's count is
// the number of thresholds its ticks reach: that number summed over the
// intervals. Several ways compute the same sum; thresholdsReached takes the
// one of the path the run takes (vector_path.h), and the tests reach each
// way by name.

#ifndef MFM_THRESHOLDS_REACHED_H_
#define MFM_THRESHOLDS_REACHED_H_

#include <cstdint>

enum class ThresholdSum : uint8_t {
  kPlain,     // an interval at a time, its count looked up
  kSse2,      // 16 intervals a step, a comparison per threshold
  kAvx2,      // 32 intervals a step, a comparison per threshold
  kLookup64,  // 64 intervals a step, each count looked up (AVX-512 VBMI)
};

// Whether this build and processor can sum that way.
bool canSumThresholds(ThresholdSum way);

// The sum over the `length` intervals of how many of the `count` thresholds
// each reaches (ticks >= threshold). REQUIRES: count <= 16 and
// canSumThresholds(way).
uint64_t thresholdsReached(ThresholdSum way, const uint8_t* intervals, uint32_t length,
                           const uint8_t* thresholds, uint32_t count);

// The same sum, the way of the path the run takes: plain, AVX2 or lookup64.
uint64_t thresholdsReached(const uint8_t* intervals, uint32_t length, const uint8_t* thresholds,
                           uint32_t count);

#endif  // MFM_THRESHOLDS_REACHED_H_
