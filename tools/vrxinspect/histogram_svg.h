// The interval histogram of a capture as an SVG picture: the intervals in
// microseconds, the MFM peaks, and the cell boundaries that the usual window
// of the density and the recommended window put between them.
#ifndef TOOLS_VRXINSPECT_HISTOGRAM_SVG_H_
#define TOOLS_VRXINSPECT_HISTOGRAM_SVG_H_

#include <string>
#include <vector>

#include "capture/capture_survey.h"
#include "capture/window_choice.h"

namespace brantor_tools {

// `what` names the sides shown, e.g. "all 160 sides" or "track 5 side 1".
// `recommended` is the window advised, seconds: the peaks' own
// (choice.windowSeconds), or the usual one where it reads more sectors.
// REQUIRES: `sides` is not empty.
std::string histogramSvg(const std::string& captureName, const std::string& what,
                         const std::vector<SideSurvey>& sides, const WindowChoice& choice,
                         double recommended);

}  // namespace brantor_tools

#endif  // TOOLS_VRXINSPECT_HISTOGRAM_SVG_H_
