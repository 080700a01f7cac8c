// The bit window to convert a capture with. The converter counts an
// interval of t seconds as round(t / window) cells with one window for the
// whole capture, so the best window is the cell time of the capture's sides,
// and a side whose cells are much longer or shorter than the rest needs a
// run of its own.
#ifndef TOOLS_CAPTURE_WINDOW_CHOICE_H_
#define TOOLS_CAPTURE_WINDOW_CHOICE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "capture/capture_survey.h"

namespace brantor_tools {

// A side stands apart from the window when its cells are off by more than
// this: a drive holds its speed within about 1 %.
inline constexpr double kDifferingCell = 0.02;

struct DifferingSide {
  size_t index = 0;      // into the surveyed sides
  bool noPeaks = false;  // unformatted, empty or noise
  double cellOff = 0.0;  // its cell against the window, + is longer
};

struct WindowChoice {
  bool found = false;          // some side has MFM peaks
  std::string text;            // the window as brantor -w takes it
  double windowSeconds = 0.0;  // what that text reads as
  Density density = Density::kDouble;
  size_t sidesWithPeaks = 0;
  double cellLow = 0.0, cellHigh = 0.0;  // seconds, over the sides with peaks
  // Share of the intervals on the peaks counted as the wrong number of cells,
  // over the sides with peaks that do not differ: with the chosen window and
  // with the density's usual one.
  double misreadChosen = 0.0;
  double misreadUsual = 0.0;
  // Share of the intervals 1.5 to 4.5 cells long that lie more than a
  // quarter cell off 2, 3 or 4 cells, over the same sides.
  double offPeaks = 0.0;
  std::vector<DifferingSide> differing;
};

// The median cell time of the sides with peaks, written to five significant
// digits.
WindowChoice chooseWindow(const std::vector<SideSurvey>& sides);
// The same figures for the window `text` (as windowText writes one),
// chosen from other surveys of the sides: what it makes of each of these.
// Without peaks on any side, chooseWindow's answer.
WindowChoice windowOver(const std::vector<SideSurvey>& sides, const std::string& text);

// Where the peaks are noisy, the window that lines them up best can read
// fewer sectors than the density's usual one: the two are then worth
// judging by the sectors they read. On clean peaks, or where the window is
// the usual one, they are not.
bool worthReadingBoth(const WindowChoice& choice);

// Plain decimal seconds with five significant digits and no exponent, e.g.
// 0.0000018182: what the converter's -w reads exactly as written.
std::string windowText(double seconds);

// Cells the converter counts for an interval: the window is a float, the
// cells per tick are worked out in extended precision and rounded to float,
// and the count is rounded half up.
uint64_t countedCells(uint8_t ticks, uint32_t sampleRate, float window);

// Share of a side's intervals within half a cell of 2, 3 or 4 cells that
// `window` counts as another number of cells. REQUIRES: side.hasPeaks().
double misreadShare(const SideSurvey& side, float window);

}  // namespace brantor_tools

#endif  // TOOLS_CAPTURE_WINDOW_CHOICE_H_
