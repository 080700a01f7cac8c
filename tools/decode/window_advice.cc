/*
 * Chooses the window a disk's sides are decoded with. adviseWindow surveys a sample of sides and
 * asks chooseWindow for a window from their interval peaks. Without one, judgeDensity compares the
 * two usual windows by the sectors read; with one that worthReadingBoth doubts, judgeByReading
 * sets it against the density's usual window through readAtBoth. Surveys and sides are matched by
 * index throughout, so both lists must keep the same order and length.
 */
#include "decode/window_advice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <span>

#include "decode/amiga_attempt.h"
#include "decode/side_attempt.h"

namespace brantor_tools {
namespace {

// Counts good sectors of one revolution. The Amiga decoder runs only when the IBM one finds none,
// so the two formats are never added together.
size_t goodAt(const FluxTrack& flux, float window, bool pll, uint8_t revolution = 1) {
  Attempt a;
  a.revolution = revolution;
  a.window = window;
  a.pll = pll;
  const size_t ibm = decodeAttempt(flux, a, false).good;
  return ibm != 0 ? ibm : decodeAmigaAttempt(flux, a).good;
}

std::string micro(double seconds) { return windowText(seconds * 1e6) + " us"; }

std::vector<size_t> indexesTo(size_t count) {
  std::vector<size_t> all(count);
  for (size_t i = 0; i < count; ++i) all[i] = i;
  return all;
}

// The sides the window is judged on: those with peaks that do not differ
// from the rest (which get advice of their own), spread over the disk,
// whose flux can be read.
std::vector<size_t> judgedSides(const std::vector<SideSurvey>& surveys,
                                const std::vector<SideFlux>& sides, const WindowChoice& choice) {
  // These indexes come from `surveys` but are used on `sides` below, which works only while the
  // two lists are parallel.
  std::vector<size_t> candidates;
  for (size_t i = 0; i < surveys.size(); ++i) {
    const bool differs = std::any_of(choice.differing.begin(), choice.differing.end(),
                                     [i](const DifferingSide& d) { return d.index == i; });
    if (surveys[i].hasPeaks() && !differs) candidates.push_back(i);
  }
  std::vector<size_t> judged;
  // The spread is taken before the flux is looked at, so an unreadable side is dropped and not
  // replaced: the result can hold fewer than kJudgedSides, or none.
  for (size_t i : spreadSample(candidates, kJudgedSides)) {
    const std::shared_ptr<const FluxTrack> flux = sides[i].reads.front().get();
    if (flux && !flux->revolutionLengths.empty()) judged.push_back(i);
  }
  return judged;
}

// Decodes the sample at both windows: a few sides, or one, on more of
// their revolutions, so that the sample holds about as many reads whatever
// the sides are.
void judgeByReading(const std::vector<SideSurvey>& surveys, const std::vector<SideFlux>& sides,
                    WindowAdvice& advice) {
  const std::vector<size_t> judged = judgedSides(surveys, sides, advice.choice);
  // With nothing to read, the advice keeps the window and reason from the peaks, and `judged`
  // stays false.
  if (judged.empty()) return;
  // Fewer sides get more revolutions each: 8 judged sides read 1 apiece, 3 read 8 / 3 = 2 (6 reads
  // in all), and a single side reads 8.
  const auto revolutions = static_cast<uint32_t>(std::max<size_t>(1, kJudgedSides / judged.size()));
  advice.trial = readAtBoth(sides, judged, advice.window, advice.usualWindow, revolutions);
  advice.judged = true;
  const std::string counts = " (" + std::to_string(advice.trial.atPeaks) +
                             " good sectors against " + std::to_string(advice.trial.atUsual) +
                             " on a sample of sides)";
  // A tie keeps the peaks' window; the usual one must read strictly more to replace it.
  if (advice.trial.atUsual > advice.trial.atPeaks) {
    // Built before advice.window is overwritten below, since the line quotes the peaks' window
    // that lost.
    advice.reason = "window " + micro(advice.usualWindow) + ", the usual one: the peaks are " +
                    "noisy, and it reads more than " + micro(advice.window) + counts;
    advice.usualChosen = true;
    advice.text = windowText(usualWindow(advice.choice.density));
    advice.window = advice.usualWindow;
  } else {
    advice.reason = "window " + micro(advice.window) + " from the interval peaks, judged " +
                    "against the usual " + micro(advice.usualWindow) + counts;
  }
}

// Totals revolution 1 of each judged side at one window; a side whose flux cannot be had adds
// nothing.
size_t goodOnSample(const std::vector<SideFlux>& sides, const std::vector<size_t>& judged,
                    float window, bool pll) {
  size_t good = 0;
  for (size_t i : judged)
    if (const std::shared_ptr<const FluxTrack> flux = sides[i].reads.front().get())
      good += goodAt(*flux, window, pll);
  return good;
}

// Without peaks (every side warped, noisy or blank) the density is judged
// by the sectors a sample of sides reads at each usual window, with the
// fixed window first and, where that reads nothing, with the clock that
// follows the flux.
void judgeDensity(const std::vector<SideFlux>& sides, WindowAdvice& advice) {
  // Drawn from all the sides, not through judgedSides: there are no peaks here to choose them by.
  const std::vector<size_t> judged = spreadSample(indexesTo(sides.size()), kJudgedSides);
  const float dd = static_cast<float>(usualWindow(Density::kDouble));
  const float hd = static_cast<float>(usualWindow(Density::kHigh));
  bool pll = false;
  size_t atDd = goodOnSample(sides, judged, dd, false);
  size_t atHd = goodOnSample(sides, judged, hd, false);
  // The PLL is tried only when both counts are zero, and then for both windows, so the counts
  // compared below always come from the same kind of clock.
  if (atDd == 0 && atHd == 0) {
    pll = true;
    atDd = goodOnSample(sides, judged, dd, true);
    atHd = goodOnSample(sides, judged, hd, true);
  }
  // A tie, including nothing read at either window, falls to double density.
  const Density density = atHd > atDd ? Density::kHigh : Density::kDouble;
  advice.judged = true;
  advice.text = windowText(usualWindow(density));
  advice.window = advice.usualWindow = density == Density::kHigh ? hd : dd;
  // The larger count belongs to the chosen window and the smaller to the other: with 0 at dd and
  // 90 at hd, the line gives hd 90 good sectors against 0 at dd.
  advice.reason = "window " + micro(advice.window) + ": no side shows the peaks of MFM, and it " +
                  "reads " + std::to_string(std::max(atDd, atHd)) + " good sectors on a sample " +
                  "of sides" + (pll ? " with the PLL" : "") + " against " +
                  std::to_string(std::min(atDd, atHd)) + " at " +
                  micro(atHd > atDd ? dd : hd);
}

}  // namespace

// Both windows are tried on exactly the same revolutions, so the two totals can be compared
// directly.
ReadingTrial readAtBoth(const std::vector<SideFlux>& sides, const std::vector<size_t>& judged,
                        float peaksWindow, float usualWindow, uint32_t revolutions) {
  ReadingTrial trial;
  trial.sides = judged.size();
  for (size_t i : judged) {
    const std::shared_ptr<const FluxTrack> flux = sides[i].reads.front().get();
    if (!flux) continue;
    // Revolutions are numbered in a uint8_t from 1, so the cap at 255 keeps the casts in the loop
    // from wrapping.
    const auto held = static_cast<uint32_t>(std::min<size_t>(flux->revolutionLengths.size(), 255));
    const uint32_t read = std::min(revolutions, held);
    // Records the most revolutions read of one side; a side that holds fewer is read for what it
    // has.
    trial.revolutions = std::max(trial.revolutions, read);
    for (uint32_t r = 1; r <= read; ++r) {
      trial.atPeaks += goodAt(*flux, peaksWindow, false, static_cast<uint8_t>(r));
      trial.atUsual += goodAt(*flux, usualWindow, false, static_cast<uint8_t>(r));
    }
  }
  return trial;
}

std::vector<size_t> spreadSample(const std::vector<size_t>& candidates, size_t count) {
  if (candidates.size() <= count) return candidates;
  // A whole step would take up to twice `count` where the candidates are
  // not a multiple of it.
  std::vector<size_t> out;
  // Multiplying before dividing spreads the remainder: 20 candidates with a count of 8 give
  // positions 0, 2, 5, 7, 10, 12, 15 and 17. There are more candidates than `count` here, so no
  // position repeats.
  for (size_t k = 0; k < count; ++k) out.push_back(candidates[k * candidates.size() / count]);
  return out;
}

SideSurvey surveyForAdvice(uint32_t track, uint32_t side, const FluxTrack& flux) {
  SideSurvey survey;
  survey.track = static_cast<uint8_t>(track);
  survey.side = static_cast<uint8_t>(side);
  survey.sampleRate = flux.sampleRate;
  // Track, side and sample rate are already set, so a side without a revolution can still be
  // identified.
  if (flux.revolutionLengths.empty()) return survey;
  // The first revolution's length counts intervals; capping it at the number held keeps the span
  // inside the buffer.
  const size_t length = std::min<size_t>(flux.revolutionLengths.front(), flux.intervals.size());
  survey.histogram.add(std::span<const uint8_t>(flux.intervals.data(), length));
  survey.fit = findMfmPeaks(survey.histogram);
  return survey;
}

// Every side gets a survey, even one without flux, because skipping one would shift the indexes
// that tie surveys to sides.
std::vector<SideSurvey> surveyFirstReads(const std::vector<SideFlux>& sides) {
  std::vector<SideSurvey> surveys;
  surveys.reserve(sides.size());
  for (const SideFlux& side : sides) {
    const std::shared_ptr<const FluxTrack> flux = side.reads.front().get();
    surveys.push_back(surveyForAdvice(side.track, side.side, flux ? *flux : FluxTrack{}));
  }
  return surveys;
}

// Surveys the side afresh from its first read, so each call costs a histogram and a peak search.
double sideCell(const SideFlux& side) {
  const std::shared_ptr<const FluxTrack> flux = side.reads.front().get();
  if (!flux) return 0.0;
  const SideSurvey survey = surveyForAdvice(side.track, side.side, *flux);
  return survey.hasPeaks() ? survey.cellSeconds() : 0.0;
}

// For 160 sides this picks 24 indexes starting 0, 6, 13, 20; up to kSurveyedSides sides are all
// taken.
std::vector<size_t> adviceSample(size_t count) {
  return spreadSample(indexesTo(count), kSurveyedSides);
}

// Indexes inside the returned choice count within the sampled sides, not within `all`; map them
// back through adviceSample.
WindowAdvice adviseWindow(const std::vector<SideFlux>& all) {
  // The sides surveyed stand for the disk in what follows.
  std::vector<SideFlux> sides;
  for (size_t i : adviceSample(all.size())) sides.push_back(all[i]);
  return adviseWindow(surveyFirstReads(sides), sides);
}

WindowAdvice adviseWindow(const std::vector<SideSurvey>& surveys,
                          const std::vector<SideFlux>& sides) {
  WindowAdvice advice;
  advice.choice = chooseWindow(surveys);
  // Refers into `advice` itself; judgeByReading changes other fields of it but leaves the choice
  // alone.
  const WindowChoice& choice = advice.choice;
  if (!choice.found) {
    judgeDensity(sides, advice);
    return advice;
  }
  advice.fromPeaks = true;
  advice.text = choice.text;
  advice.window = static_cast<float>(choice.windowSeconds);
  advice.usualWindow = static_cast<float>(usualWindow(choice.density));
  // Stands as the final reason unless judgeByReading finds sides to read and replaces it.
  advice.reason = "window " + micro(advice.window) + " from the interval peaks (" +
                  densityName(choice.density) + ")";
  advice.reason += " of " + std::to_string(choice.sidesWithPeaks) + " sides";
  // Must follow the assignments above: judgeByReading reads both windows from `advice` and may
  // overwrite the window, text and reason.
  if (worthReadingBoth(choice)) judgeByReading(surveys, sides, advice);
  return advice;
}

}  // namespace brantor_tools
