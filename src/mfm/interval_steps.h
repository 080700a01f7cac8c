// Framing from intervals takes them four at a time (a step). On a vector
// path, every step of a revolution is worked out ahead, 32 or 64 intervals
// at a time: the cells its four intervals
// begin with and how many cells they make. Framing then adds a step with a
// load, a shift and an or, instead of looking up and placing each interval.

#ifndef MFM_INTERVAL_STEPS_H_
#define MFM_INTERVAL_STEPS_H_

#include <cstdint>

// The intervals in a step.
constexpr uint32_t kIntervalsPerStep = 4;

// An interval's cells by its ticks, as the path the run takes (see
// vector_path.h) looks them up. The AVX-512 path looks up any table; the
// AVX2 one compares the ticks with the thresholds of a table whose counts
// rise with the ticks, as every scale's do.
struct IntervalStepTable {
  const uint8_t* cellsOf = nullptr;
  // cellsOf[t] is base + the number of thresholds at or below t.
  uint8_t base = 0;
  uint8_t count = 0;
  uint8_t thresholds[12] = {};
};

// Whether steps can be worked out ahead with `cellsOf` (no entry above 12,
// so that a step's first cells lie within 64) on the path the run takes;
// if so, `table` is made ready for buildIntervalSteps, and refers to
// `cellsOf`, which must outlive it.
bool prepareIntervalSteps(const uint8_t* cellsOf, IntervalStepTable& table);

// The first `steps` whole steps at `intervals`: for each, in `cells` a 1
// for the first cell of each of its four intervals, the step's first cell
// in bit 63 (an interval of no cells shares its successor's), and in
// `counts` the cells its intervals make. REQUIRES: prepareIntervalSteps
// made `table` ready, on the path the run takes now.
void buildIntervalSteps(const uint8_t* intervals, uint32_t steps, const IntervalStepTable& table,
                        uint64_t* cells, uint8_t* counts);

#endif  // MFM_INTERVAL_STEPS_H_
