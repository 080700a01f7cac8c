// The window vrxinspect advises, and whether and how it was judged by the
// sectors it reads.
#ifndef TOOLS_VRXINSPECT_ADVISED_WINDOW_H_
#define TOOLS_VRXINSPECT_ADVISED_WINDOW_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "capture/window_choice.h"

namespace brantor_tools {

struct AdvisedWindow {
  WindowChoice choice;   // the peaks the advice was taken from
  std::string text;      // as brantor -w takes it; empty without a window
  double seconds = 0.0;  // what that text reads as
  // The peaks were noisy, so their window and the usual one were decoded.
  bool judged = false;
  bool usualChosen = false;  // the usual window read more sectors
  size_t judgedSides = 0;
  uint32_t revolutions = 0;  // of each judged side, from revolution 1
  size_t atPeaks = 0;        // good sectors at the peaks' window
  size_t atUsual = 0;        // and at the usual one
};

// The peaks' window as the histogram gives it, not judged.
inline AdvisedWindow peaksWindow(const WindowChoice& choice) {
  AdvisedWindow advised;
  advised.choice = choice;
  if (!choice.found) return advised;
  advised.text = choice.text;
  advised.seconds = choice.windowSeconds;
  return advised;
}

}  // namespace brantor_tools

#endif  // TOOLS_VRXINSPECT_ADVISED_WINDOW_H_
