// The summary's line on the disk's family: IBM or AmigaDOS, as the
// converter's decoder reads the first sides at the advised window, and what
// to convert an Amiga disk with, since brantor writes no ADF.
#ifndef TOOLS_VRXINSPECT_FAMILY_REPORT_H_
#define TOOLS_VRXINSPECT_FAMILY_REPORT_H_

#include <ostream>
#include <string>
#include <vector>

#include "capture/capture_survey.h"
#include "vrxinspect/window_judgement.h"

namespace brantor_tools {

// "family: Amiga (...)" and the like, judged from the first sides that
// show sectors at `window` seconds; nothing without a window.
void reportFamily(const std::vector<SideSurvey>& sides, double window, const FluxFetch& fetch,
                  const std::string& capturePath, std::ostream& out);

}  // namespace brantor_tools

#endif  // TOOLS_VRXINSPECT_FAMILY_REPORT_H_
