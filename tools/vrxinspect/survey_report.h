// What vrxinspect prints about a capture.
#ifndef TOOLS_VRXINSPECT_SURVEY_REPORT_H_
#define TOOLS_VRXINSPECT_SURVEY_REPORT_H_

#include <ostream>
#include <string>
#include <vector>

#include "capture/capture_survey.h"
#include "capture/window_choice.h"
#include "vrxinspect/advised_window.h"

namespace brantor_tools {

// A few lines per side: revolutions with their rpm, the peaks and the cell.
void reportSide(const SideSurvey& side, std::ostream& out);

// The capture as a whole, the window advised and why, and the sides that
// differ. `choice` is what the peaks show, `advised` the window advised
// from it. `fluxInputs`, when not empty, are the SCP file or KryoFlux
// stream files the sides were read from, as the user gave them: the advice
// then converts them to VRX first.
void reportSummary(const std::string& capturePath, const std::vector<SideSurvey>& sides,
                   const WindowChoice& choice, const AdvisedWindow& advised, std::ostream& out,
                   const std::vector<std::string>& fluxInputs = {});

}  // namespace brantor_tools

#endif  // TOOLS_VRXINSPECT_SURVEY_REPORT_H_
