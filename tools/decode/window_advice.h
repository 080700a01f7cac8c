// The window a disk's sides are first decoded with: the cell time their
// interval histograms show, as vrxinspect advises it and flux2img takes
// it. Where the peaks are noisy, the histogram alone can advise a window
// that reads fewer sectors than the density's usual one; the two are then
// judged by the sectors a sample of sides reads at each, so the advice is
// never worse than the usual window.
#ifndef TOOLS_DECODE_WINDOW_ADVICE_H_
#define TOOLS_DECODE_WINDOW_ADVICE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "capture/capture_survey.h"
#include "capture/window_choice.h"
#include "decode/side_flux.h"

namespace brantor_tools {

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

struct WindowAdvice {
  float window = 2e-6f;      // seconds: what `text` reads as
  std::string text = "0.000002";  // the window as brantor -w takes it
  float usualWindow = 2e-6f; // the density's usual window
  bool fromPeaks = false;    // some side had MFM peaks
  bool judged = false;       // the usual window was tried against it by the sectors read
  bool usualChosen = false;  // the peaks gave another window, the usual one read more
  ReadingTrial trial;        // when judged from the peaks
  WindowChoice choice;       // the peaks of the sides surveyed
  std::string reason;        // a line for the report
};

// Decodes revolutions 1 to `revolutions` (as many as each has) of the
// sides `judged` of `sides` at both windows, from each side's first read.
ReadingTrial readAtBoth(const std::vector<SideFlux>& sides, const std::vector<size_t>& judged,
                        float peaksWindow, float usualWindow, uint32_t revolutions);

// Up to `count` of `candidates`, spread evenly over them.
std::vector<size_t> spreadSample(const std::vector<size_t>& candidates, size_t count);

// A side as the advice surveys it: its first revolution, which brantor
// decodes unless told otherwise. A whole one, since a drive's wow moves the
// cell around the turn: part of one would show the cell of its part. No
// revolution, no peaks.
SideSurvey surveyForAdvice(uint32_t track, uint32_t side, const FluxTrack& flux);
// The same of each side's first read; a read that cannot be had surveys as
// a side without peaks.
std::vector<SideSurvey> surveyFirstReads(const std::vector<SideFlux>& sides);

// The one advice of the tools, vrxinspect's and flux2img's alike, so that
// `brantor -w "$(vrxinspect --window CAPTURE)"` decodes with the window
// flux2img takes for the same sides: the median cell of the sides' peaks
// (chooseWindow); where those are noisy, judged against the usual window
// by the sectors a sample of the sides that do not differ reads at each;
// without peaks, the usual window of the density a sample of sides reads
// more sectors at. `surveys` are those surveyFirstReads makes, parallel to
// `sides`; both tools give it the same sample of a disk's sides.
WindowAdvice adviseWindow(const std::vector<SideSurvey>& surveys,
                          const std::vector<SideFlux>& sides);
// The same from the sides spread over the disk that the advice stands on
// (adviceSample), surveyed here.
WindowAdvice adviseWindow(const std::vector<SideFlux>& sides);

// Sides whose peaks the advice is taken from: finding a side's peaks costs
// about a third of decoding it, and a disk's sides share their cell within
// a drive's speed error.
inline constexpr size_t kSurveyedSides = 24;
// The indexes of the sides, of `count`, the advice surveys.
std::vector<size_t> adviceSample(size_t count);

// A side's own cell time, seconds, as its survey for the advice shows it;
// 0 without peaks.
double sideCell(const SideFlux& side);

}  // namespace brantor_tools

#endif  // TOOLS_DECODE_WINDOW_ADVICE_H_
