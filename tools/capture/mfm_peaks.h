// Finds the cell time of MFM flux from its interval histogram. MFM puts one
// or more clock cells between two transitions, so intervals come only as
// 2, 3 or 4 cells: three peaks at 2c, 3c and 4c. The cell time c is the one
// that lines the three up, whatever the disk's speed or the drive's rpm.
#ifndef TOOLS_CAPTURE_MFM_PEAKS_H_
#define TOOLS_CAPTURE_MFM_PEAKS_H_

#include <array>
#include <cstdint>

#include "capture/interval_histogram.h"

namespace brantor_tools {

struct MfmPeak {
  uint32_t cells = 0;      // 2, 3 or 4
  double meanTicks = 0.0;  // centre of the intervals within 0.35 cell of it
  uint64_t count = 0;      // intervals the decoder's rounding gives this many cells
};

struct PeakFit {
  bool found = false;       // the histogram has the three peaks of MFM
  double cellTicks = 0.0;   // the cell time, in ticks; meaningful only when found
  std::array<MfmPeak, 3> peaks{};  // 2, 3 and 4 cells
  uint64_t intervals = 0;   // every interval of one tick or more
  uint64_t onPeaks = 0;     // within a quarter cell of a peak
  uint64_t between = 0;     // 1.5 to 4.5 cells long but not on a peak
};

// Looks at every cell time a byte of ticks can express, scores how many
// intervals each one puts near 2, 3 or 4 cells, and refines the best one
// from the centres of the peaks. Long intervals (an unformatted stretch, a
// stray index gap) fall outside every peak and do not pull the result; a
// histogram without clear MFM peaks (noise, a constant tone, too few
// intervals) gives found == false.
PeakFit findMfmPeaks(const IntervalHistogram& histogram);

}  // namespace brantor_tools

#endif  // TOOLS_CAPTURE_MFM_PEAKS_H_
