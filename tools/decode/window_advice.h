// The window a disk's sides are first decoded with: the cell time their
// interval histograms show, as vrxinspect advises it. Where the peaks are
// noisy, the histogram alone can advise a window that reads fewer sectors
// than the density's usual one; the two are then judged by the sectors a
// sample of sides reads at each, so the advice is never worse than the
// usual window.
#ifndef TOOLS_DECODE_WINDOW_ADVICE_H_
#define TOOLS_DECODE_WINDOW_ADVICE_H_

#include <string>
#include <vector>

#include "decode/side_flux.h"

namespace brantor_tools {

struct WindowAdvice {
  float window = 2e-6f;      // seconds
  float usualWindow = 2e-6f; // the density's usual window
  bool fromPeaks = false;    // some side had MFM peaks
  bool judged = false;       // the usual window was tried against it by the sectors read
  std::string reason;        // a line for the report
};

// The advice from the peaks of sides spread over the disk.
WindowAdvice adviseWindow(const std::vector<SideFlux>& sides);

// A side's own cell time, seconds, as the peaks of its first revolution
// show it; 0 without peaks.
double sideCell(const SideFlux& side);

}  // namespace brantor_tools

#endif  // TOOLS_DECODE_WINDOW_ADVICE_H_
