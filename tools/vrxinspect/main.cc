// vrxinspect: shows a capture's revolutions, interval peaks and cell time,
// and recommends the bit window to convert it with.
#include <iostream>

#include "capture/capture_survey.h"
#include "base/file_io.h"
#include "base/mapped_file.h"
#include "capture/window_choice.h"
#include "vrxinspect/capture_options.h"
#include "vrxinspect/histogram_svg.h"
#include "vrxinspect/survey_report.h"

using namespace brantor_tools;

namespace {

bool selected(const CaptureOptions& options, const SideSurvey& side) {
  return (!options.track || *options.track == side.track) &&
         (!options.side || *options.side == side.side);
}

std::vector<SideSurvey> selection(const CaptureOptions& options, std::vector<SideSurvey> all) {
  std::vector<SideSurvey> kept;
  for (SideSurvey& side : all)
    if (selected(options, side)) kept.push_back(std::move(side));
  return kept;
}

std::string whatIsShown(const CaptureOptions& options, const std::vector<SideSurvey>& sides) {
  if (sides.size() == 1)
    return "track " + std::to_string(sides[0].track) + " side " + std::to_string(sides[0].side);
  std::string what = "all " + std::to_string(sides.size()) + " sides";
  if (options.track) what += " of track " + std::to_string(*options.track);
  if (options.side) what += " " + std::string(options.track ? "and" : "of") + " side " +
                            std::to_string(*options.side);
  return what;
}

std::string baseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int inspect(const CaptureOptions& options) {
  MappedFile file;
  if (!file.open(options.capturePath, "capture")) return 2;
  std::vector<SideSurvey> all;
  if (!surveyCapture(file.bytes(), all)) {
    std::cerr << "vrxinspect: " << options.capturePath << " is not a capture brantor reads\n";
    return 2;
  }
  const std::vector<SideSurvey> sides = selection(options, std::move(all));
  if (sides.empty()) {
    std::cerr << "vrxinspect: no track side of " << options.capturePath
              << " matches --track and --side\n";
    return 2;
  }
  const WindowChoice choice = chooseWindow(sides);
  if (!options.histogramPath.empty()) {
    const std::string svg =
        histogramSvg(baseName(options.capturePath), whatIsShown(options, sides), sides, choice);
    if (!writeFile(options.histogramPath, std::vector<uint8_t>(svg.begin(), svg.end()))) return 2;
  }
  if (options.windowOnly) {
    if (!choice.found) std::cerr << "vrxinspect: no side shows MFM peaks; no window\n";
    else std::cout << choice.text << "\n";
    return choice.found ? 0 : 1;
  }
  if (!options.summaryOnly)
    for (const SideSurvey& side : sides) reportSide(side, std::cout);
  reportSummary(options.capturePath, sides, choice, std::cout);
  return choice.found ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  CaptureOptions options;
  switch (parseCaptureOptions(argc, argv, options)) {
    case CaptureParse::kHelp:
      printCaptureUsage();
      return 0;
    case CaptureParse::kError:
      return 2;
    case CaptureParse::kRun:
      break;
  }
  return inspect(options);
}
