// libFuzzer target for vrxinspect's reading path: any file, read as a VRX
// capture, is surveyed, given a window and drawn as a histogram without a
// crash, a leak or an unbounded allocation; the picture is always
// well-formed enough to end with its closing tag.
//
// Input: 1 byte choosing what is drawn (bit 0: one side, the rest: which),
// then the bytes of the capture file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <vector>

#include "capture/capture_survey.h"
#include "capture/window_choice.h"
#include "vrxinspect/histogram_svg.h"
#include "vrxinspect/survey_report.h"

using namespace brantor_tools;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::vector<uint8_t> file(data + 1, data + size);
  // The tools' messages are not what is tested here.
  std::ostringstream sink;
  std::streambuf* saved = std::cerr.rdbuf(sink.rdbuf());
  std::vector<SideSurvey> sides;
  const bool read = surveyCapture(file, sides);
  std::cerr.rdbuf(saved);
  if (!read) return 0;
  if (data[0] & 1) {
    const SideSurvey one = sides[(data[0] >> 1) % sides.size()];
    sides = {one};
  }
  const WindowChoice choice = chooseWindow(sides);
  if (choice.found && !(choice.windowSeconds > 0.0)) std::abort();
  std::ostringstream report;
  for (const SideSurvey& side : sides) reportSide(side, report);
  reportSummary("capture.vrx", sides, choice, peaksWindow(choice), report);
  const std::string svg =
      histogramSvg("capture.vrx", "fuzzed", sides, choice, choice.windowSeconds);
  if (!svg.ends_with("</svg>\n")) std::abort();
  return 0;
}
