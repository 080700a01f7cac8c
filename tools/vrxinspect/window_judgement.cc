#include "vrxinspect/window_judgement.h"

#include <algorithm>
#include <memory>

#include "decode/side_flux.h"
#include "decode/window_advice.h"

namespace brantor_tools {
namespace {

// The sides the window is advised for: those with peaks that do not differ
// from the rest, which get advice of their own.
std::vector<size_t> candidates(const std::vector<SideSurvey>& sides, const WindowChoice& choice) {
  std::vector<size_t> out;
  for (size_t i = 0; i < sides.size(); ++i) {
    const bool differs = std::any_of(choice.differing.begin(), choice.differing.end(),
                                     [i](const DifferingSide& d) { return d.index == i; });
    if (sides[i].hasPeaks() && !differs) out.push_back(i);
  }
  return out;
}

}  // namespace

AdvisedWindow judgeWindow(const std::vector<SideSurvey>& sides, const WindowChoice& choice,
                          const FluxFetch& fetch) {
  AdvisedWindow advised = peaksWindow(choice);
  if (!worthReadingBoth(choice)) return advised;
  std::vector<std::unique_ptr<FluxTrack>> flux;
  std::vector<SideFlux> judged;
  for (size_t i : spreadSample(candidates(sides, choice), kJudgedSides)) {
    auto track = std::make_unique<FluxTrack>();
    if (!fetch(i, *track) || track->revolutionLengths.empty()) continue;
    judged.push_back(SideFlux{sides[i].track, sides[i].side, {track.get()}, {0}});
    flux.push_back(std::move(track));
  }
  if (judged.empty()) return advised;
  // A few sides, or one, are judged on more of their revolutions, so that
  // the sample holds about as many reads whatever --tracks and --side keep.
  const auto revolutions = static_cast<uint32_t>(std::max<size_t>(1, kJudgedSides / judged.size()));
  std::vector<size_t> all(judged.size());
  for (size_t k = 0; k < all.size(); ++k) all[k] = k;
  const double usual = usualWindow(choice.density);
  const ReadingTrial trial =
      readAtBoth(judged, all, static_cast<float>(choice.windowSeconds), static_cast<float>(usual),
                 revolutions);
  advised.judged = true;
  advised.judgedSides = trial.sides;
  advised.revolutions = trial.revolutions;
  advised.atPeaks = trial.atPeaks;
  advised.atUsual = trial.atUsual;
  if (trial.atUsual > trial.atPeaks) {
    advised.usualChosen = true;
    advised.text = windowText(usual);
    advised.seconds = usual;
  }
  return advised;
}

}  // namespace brantor_tools
