#include "vrxinspect/window_judgement.h"

#include <cstdlib>
#include <memory>

#include "decode/side_flux.h"
#include "decode/window_advice.h"

namespace brantor_tools {

AdvisedWindow judgeWindow(const std::vector<SideSurvey>& sides, const FluxFetch& fetch) {
  // Without peaks on any side there is no window to advise; flux2img would
  // go on to judge the density by decoding, which a report need not.
  const WindowChoice everySide = chooseWindow(sides);
  if (!everySide.found) return peaksWindow(everySide);
  std::vector<SideFlux> flux;
  flux.reserve(sides.size());
  for (size_t i = 0; i < sides.size(); ++i) {
    FluxRead read([&fetch, i]() -> std::shared_ptr<const FluxTrack> {
      auto track = std::make_shared<FluxTrack>();
      if (!fetch(i, *track)) return nullptr;
      return track;
    });
    flux.push_back(SideFlux{sides[i].track, sides[i].side, {std::move(read)}, {0}});
  }
  const WindowAdvice advice = adviseWindow(flux);
  AdvisedWindow advised;
  // What the window the sample gave makes of every side, for the report.
  advised.choice = windowOver(sides, advice.choice.found ? advice.choice.text : advice.text);
  advised.text = advice.text;
  advised.seconds = std::strtod(advice.text.c_str(), nullptr);
  advised.judged = advice.judged && advice.choice.found;
  advised.usualChosen = advice.usualChosen;
  advised.judgedSides = advice.trial.sides;
  advised.revolutions = advice.trial.revolutions;
  advised.atPeaks = advice.trial.atPeaks;
  advised.atUsual = advice.trial.atUsual;
  return advised;
}

}  // namespace brantor_tools
