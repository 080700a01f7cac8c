// libFuzzer target for vrxinspect's reading path: any file, read as a VRX
// capture, is surveyed, given a window and drawn as a histogram without a
// crash, a leak or an unbounded allocation; the picture is always
// well-formed enough to end with its closing tag.
//
// Each record, laid out as a time line for the tools that read a capture
// as flux, is put back on its own clock as the same record, where it holds
// no interval of 0 ticks (one the clock cannot show).
//
// Input: 1 byte choosing what is drawn (bit 0: one side, the rest: which),
// then the bytes of the capture file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "capture/capture_survey.h"
#include "capture/window_choice.h"
#include "flux/vrx_from_timeline.h"
#include "flux/vrx_source.h"
#include "vrxinspect/histogram_svg.h"
#include "vrxinspect/survey_report.h"

using namespace brantor_tools;

namespace {

bool ordered(const std::vector<uint64_t>& times) {
  for (size_t i = 1; i < times.size(); ++i)
    if (times[i] < times[i - 1]) return false;
  return true;
}

void checkTimeline(const VrxRecordView& record) {
  FluxTimeline line;
  timelineOfRecord(record, line);
  if (line.transitions.size() != record.intervals.size() ||
      line.indexes.size() != record.revolutionLengths.size() + 1 || !ordered(line.transitions) ||
      !ordered(line.indexes))
    std::abort();
  const bool exact = record.sampleRate > 0 && !record.revolutionLengths.empty() &&
                     std::find(record.intervals.begin(), record.intervals.end(), 0) ==
                         record.intervals.end();
  if (!exact) return;
  VrxRecord again;
  VrxFit fit;
  std::string why;
  if (!vrxFromTimeline(line, record.sampleRate, again, fit, why)) std::abort();
  if (!std::equal(again.flux.intervals.begin(), again.flux.intervals.end(),
                  record.intervals.begin(), record.intervals.end()) ||
      again.flux.revolutionLengths != record.revolutionLengths ||
      again.flux.tailLength != record.tailLength)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::vector<uint8_t> file(data + 1, data + size);
  // The tools' messages are not what is tested here.
  std::ostringstream sink;
  std::streambuf* saved = std::cerr.rdbuf(sink.rdbuf());
  std::vector<SideSurvey> sides;
  std::vector<VrxRecordView> records;
  const bool read = surveyCapture(file, sides, &records);
  std::cerr.rdbuf(saved);
  if (!read) return 0;
  for (const VrxRecordView& record : records) checkTimeline(record);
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
