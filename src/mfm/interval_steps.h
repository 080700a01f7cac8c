// Framing from intervals takes them four at a time (a step). On the
// AVX-512 path (vector_path.h), every step of a revolution
// is worked out ahead, 64 intervals at a time: the cells its four intervals
// begin with and how many cells they make. Framing then adds a step with a
// load, a shift and an or, instead of looking up and placing each interval.

#ifndef MFM_INTERVAL_STEPS_H_
#define MFM_INTERVAL_STEPS_H_

#include <cstdint>

// The intervals in a step.
constexpr uint32_t kIntervalsPerStep = 4;

// Whether the path the run takes works steps out ahead.
bool canBuildIntervalSteps();

// The first `steps` whole steps at `intervals`: for each, in `cells` a 1
// for the first cell of each of its four intervals, the step's first cell
// in bit 63 (an interval of no cells shares its successor's), and in
// `counts` the cells its intervals make. `cellsOf` gives an interval's
// cells by its ticks. REQUIRES: canBuildIntervalSteps(), and no entry of
// `cellsOf` above 12, so that a step's first cells lie within 64.
void buildIntervalSteps(const uint8_t* intervals, uint32_t steps, const uint8_t* cellsOf,
                        uint64_t* cells, uint8_t* counts);

#endif  // MFM_INTERVAL_STEPS_H_
