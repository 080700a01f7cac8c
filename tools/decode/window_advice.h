// The window a disk's sides are first decoded with: the cell time their
// interval histograms show, as vrxinspect advises it. Where the peaks are
// noisy, the histogram alone can advise a window that reads fewer sectors
// than the density's usual one; the two are then judged by the sectors a
// sample of sides reads at each, so the advice is never worse than the
// usual window.
#ifndef TOOLS_DECODE_WINDOW_ADVICE_H_
#define TOOLS_DECODE_WINDOW_ADVICE_H_

#include <cstddef>
#include <cstdint>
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

// Sides decoded at both windows to judge them: enough to outweigh a side
// that happens to suit one window, few enough to cost a small part of
// converting the disk.
inline constexpr size_t kJudgedSides = 8;

// The good sectors the fixed window reads at the peaks' window and at the
// usual one.
struct ReadingTrial {
  size_t sides = 0;
  uint32_t revolutions = 0;  // of each side at most, from revolution 1
  size_t atPeaks = 0;
  size_t atUsual = 0;
};

// Decodes revolutions 1 to `revolutions` (as many as each has) of the
// sides `judged` of `sides` at both windows.
ReadingTrial readAtBoth(const std::vector<SideFlux>& sides, const std::vector<size_t>& judged,
                        float peaksWindow, float usualWindow, uint32_t revolutions);

// Up to `count` of `candidates`, spread evenly over them.
std::vector<size_t> spreadSample(const std::vector<size_t>& candidates, size_t count);

// The advice from the peaks of sides spread over the disk.
WindowAdvice adviseWindow(const std::vector<SideFlux>& sides);

// A side's own cell time, seconds, as the peaks of its first revolution
// show it; 0 without peaks.
double sideCell(const SideFlux& side);

}  // namespace brantor_tools

#endif  // TOOLS_DECODE_WINDOW_ADVICE_H_
