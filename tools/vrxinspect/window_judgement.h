// Where a capture's peaks are noisy, the window that lines them up best can
// read fewer sectors than the density's usual one. vrxinspect then decodes
// a sample of the sides at both, with the converter's own decoder, and
// advises the one that reads more; on clean peaks it decodes nothing. The
// advice is flux2img's own (adviseWindow), so that both take one window.
#ifndef TOOLS_VRXINSPECT_WINDOW_JUDGEMENT_H_
#define TOOLS_VRXINSPECT_WINDOW_JUDGEMENT_H_

#include <cstddef>
#include <functional>
#include <vector>

#include "capture/capture_survey.h"
#include "capture/window_choice.h"
#include "input/flux_track.h"
#include "vrxinspect/advised_window.h"

namespace brantor_tools {

// Fills `out` with the flux of surveyed side `index`, on the sample clock
// its survey used; false when it cannot be read (the side is then left out
// of the judging).
using FluxFetch = std::function<bool(size_t index, FluxTrack& out)>;

// The advice for the surveyed `sides`, taken from their flux as flux2img
// takes its own (adviseWindow), with what the peaks' window it came from
// makes of every one of `sides`.
AdvisedWindow judgeWindow(const std::vector<SideSurvey>& sides, const FluxFetch& fetch);

}  // namespace brantor_tools

#endif  // TOOLS_VRXINSPECT_WINDOW_JUDGEMENT_H_
