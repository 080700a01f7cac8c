#include "decode/window_advice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>

#include "capture/capture_survey.h"
#include "capture/window_choice.h"
#include "decode/amiga_attempt.h"
#include "decode/side_attempt.h"

namespace brantor_tools {
namespace {

// Enough intervals to show the three peaks of a side plainly, and few
// enough that surveying every side costs a small part of decoding them.
constexpr size_t kSurveyedIntervals = 16384;
// Sides whose peaks the advice is taken from: finding a side's peaks costs
// about a third of decoding it, and a disk's sides share their cell within
// a drive's speed error. A side that needs more than its first read has its
// own peaks found then (sideCell).
constexpr size_t kSurveyedSides = 24;

SideSurvey surveyFirstRevolution(const SideFlux& side) {
  const FluxTrack& flux = *side.reads.front();
  SideSurvey survey;
  survey.track = static_cast<uint8_t>(side.track);
  survey.side = static_cast<uint8_t>(side.side);
  survey.sampleRate = flux.sampleRate;
  const size_t length = std::min<size_t>(
      {flux.revolutionLengths.front(), flux.intervals.size(), kSurveyedIntervals});
  survey.histogram.add(std::span<const uint8_t>(flux.intervals.data(), length));
  survey.fit = findMfmPeaks(survey.histogram);
  return survey;
}

// An Amiga disk reads no IBM sector: its own are counted then.
size_t goodAt(const SideFlux& side, float window, bool pll, uint8_t revolution = 1) {
  Attempt a;
  a.revolution = revolution;
  a.window = window;
  a.pll = pll;
  const size_t ibm = decodeAttempt(*side.reads.front(), a, false).good;
  return ibm != 0 ? ibm : decodeAmigaAttempt(*side.reads.front(), a).good;
}

size_t goodOnSample(const std::vector<SideFlux>& sides, const std::vector<size_t>& judged,
                    float window, bool pll) {
  size_t good = 0;
  for (size_t i : judged) good += goodAt(sides[i], window, pll);
  return good;
}

std::string micro(double seconds) { return windowText(seconds * 1e6) + " us"; }

// Decodes revolution 1 of sides spread over the disk at both windows.
void judgeByReading(const std::vector<SideFlux>& sides, const std::vector<SideSurvey>& surveys,
                    WindowAdvice& advice) {
  std::vector<size_t> withPeaks;
  for (size_t i = 0; i < surveys.size(); ++i)
    if (surveys[i].hasPeaks()) withPeaks.push_back(i);
  const ReadingTrial trial = readAtBoth(sides, spreadSample(withPeaks, kJudgedSides),
                                        advice.window, advice.usualWindow, 1);
  const size_t chosen = trial.atPeaks;
  const size_t usual = trial.atUsual;
  advice.judged = true;
  const std::string counts = " (" + std::to_string(chosen) + " good sectors against " +
                             std::to_string(usual) + " on a sample of sides)";
  if (usual > chosen) {
    advice.reason = "window " + micro(advice.usualWindow) + ", the usual one: the peaks are " +
                    "noisy, and it reads more than " + micro(advice.window) + counts;
    advice.window = advice.usualWindow;
  } else {
    advice.reason = "window " + micro(advice.window) + " from the interval peaks, judged " +
                    "against the usual " + micro(advice.usualWindow) + counts;
  }
}

// Without peaks (every side warped, noisy or blank) the density is judged
// by the sectors a sample of sides reads at each usual window, with the
// fixed window first and, where that reads nothing, with the clock that
// follows the flux.
void judgeDensity(const std::vector<SideFlux>& sides, WindowAdvice& advice) {
  std::vector<size_t> all(sides.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  const std::vector<size_t> judged = spreadSample(all, kJudgedSides);
  const float dd = static_cast<float>(usualWindow(Density::kDouble));
  const float hd = static_cast<float>(usualWindow(Density::kHigh));
  bool pll = false;
  size_t atDd = goodOnSample(sides, judged, dd, false);
  size_t atHd = goodOnSample(sides, judged, hd, false);
  if (atDd == 0 && atHd == 0) {
    pll = true;
    atDd = goodOnSample(sides, judged, dd, true);
    atHd = goodOnSample(sides, judged, hd, true);
  }
  advice.judged = true;
  advice.window = advice.usualWindow = atHd > atDd ? hd : dd;
  advice.reason = "window " + micro(advice.window) + ": no side shows the peaks of MFM, and it " +
                  "reads " + std::to_string(std::max(atDd, atHd)) + " good sectors on a sample " +
                  "of sides" + (pll ? " with the PLL" : "") + " against " +
                  std::to_string(std::min(atDd, atHd)) + " at " +
                  micro(atHd > atDd ? dd : hd);
}

}  // namespace

ReadingTrial readAtBoth(const std::vector<SideFlux>& sides, const std::vector<size_t>& judged,
                        float peaksWindow, float usualWindow, uint32_t revolutions) {
  ReadingTrial trial;
  trial.sides = judged.size();
  for (size_t i : judged) {
    const FluxTrack& flux = *sides[i].reads.front();
    const auto held = static_cast<uint32_t>(std::min<size_t>(flux.revolutionLengths.size(), 255));
    const uint32_t read = std::min(revolutions, held);
    trial.revolutions = std::max(trial.revolutions, read);
    for (uint32_t r = 1; r <= read; ++r) {
      trial.atPeaks += goodAt(sides[i], peaksWindow, false, static_cast<uint8_t>(r));
      trial.atUsual += goodAt(sides[i], usualWindow, false, static_cast<uint8_t>(r));
    }
  }
  return trial;
}

std::vector<size_t> spreadSample(const std::vector<size_t>& candidates, size_t count) {
  if (candidates.size() <= count) return candidates;
  // A whole step would take up to twice `count` where the candidates are
  // not a multiple of it.
  std::vector<size_t> out;
  for (size_t k = 0; k < count; ++k) out.push_back(candidates[k * candidates.size() / count]);
  return out;
}

double sideCell(const SideFlux& side) {
  const SideSurvey survey = surveyFirstRevolution(side);
  return survey.hasPeaks() ? survey.cellSeconds() : 0.0;
}

WindowAdvice adviseWindow(const std::vector<SideFlux>& all) {
  // The sides surveyed stand for the disk in what follows.
  std::vector<size_t> everyIndex(all.size());
  for (size_t i = 0; i < all.size(); ++i) everyIndex[i] = i;
  std::vector<SideFlux> sides;
  for (size_t i : spreadSample(everyIndex, kSurveyedSides)) sides.push_back(all[i]);
  std::vector<SideSurvey> surveys;
  surveys.reserve(sides.size());
  for (const SideFlux& side : sides) surveys.push_back(surveyFirstRevolution(side));
  const WindowChoice choice = chooseWindow(surveys);
  WindowAdvice advice;
  if (!choice.found) {
    judgeDensity(sides, advice);
    return advice;
  }
  advice.fromPeaks = true;
  advice.window = static_cast<float>(choice.windowSeconds);
  advice.usualWindow = static_cast<float>(usualWindow(choice.density));
  advice.reason = "window " + micro(advice.window) + " from the interval peaks (" +
                  densityName(choice.density) + ")";
  advice.reason += " of " + std::to_string(sides.size()) + " sides";
  if (worthReadingBoth(choice)) judgeByReading(sides, surveys, advice);
  return advice;
}

}  // namespace brantor_tools
