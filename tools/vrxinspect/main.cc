// vrxinspect: shows a capture's revolutions, interval peaks and cell time,
// and recommends the bit window to convert it with.
#include <iostream>
#include <memory>
#include <string>

#include "base/file_io.h"
#include "base/guarded_main.h"
#include "base/path_checks.h"
#include "base/tool_messages.h"
#include "capture/capture_survey.h"
#include "capture/window_choice.h"
#include "flux/flux_source.h"
#include "flux/kryoflux_set.h"
#include "flux/vrx_from_timeline.h"
#include "vrxinspect/capture_options.h"
#include "vrxinspect/histogram_svg.h"
#include "vrxinspect/survey_report.h"
#include "vrxinspect/family_report.h"
#include "vrxinspect/window_judgement.h"

using namespace brantor_tools;

namespace {

bool selected(const CaptureOptions& options, uint32_t track, uint32_t side) {
  return (!options.tracks || options.tracks->count(track) > 0) &&
         (!options.side || *options.side == side);
}

// What was surveyed, and where each side's flux lies, to decode it again
// where the peaks alone cannot be trusted.
struct Capture {
  std::vector<SideSurvey> sides;
  std::unique_ptr<FluxSource> source;
  std::vector<size_t> sourceSides;  // each side's index in it
};

std::string whatIsShown(const CaptureOptions& options, const std::vector<SideSurvey>& sides) {
  // Appended piece by piece: GCC 12 at -O3 takes "literal" + string for an
  // overlapping copy (-Wrestrict), which -Werror makes fatal.
  std::string what;
  if (sides.size() == 1) {
    what.append("track ").append(std::to_string(sides[0].track));
    return what.append(" side ").append(std::to_string(sides[0].side));
  }
  what.append("all ").append(std::to_string(sides.size())).append(" sides");
  if (options.tracks && options.tracks->size() == 1)
    what.append(" of track ").append(std::to_string(*options.tracks->begin()));
  else if (options.tracks)
    what.append(" of tracks ").append(options.tracksText);
  if (options.side) {
    what += options.tracks ? " and side " : " of side ";
    what += std::to_string(*options.side);
  }
  return what;
}

std::string baseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The side as brantor would read it: a VRX record as it is, a side of an
// SCP file or KryoFlux set as flux2vrx would write it, so that what is
// shown is what a conversion gives. Prints why (unless `quiet`) and
// returns false when it gives nothing.
bool readSide(const FluxSource& source, size_t index, VrxSide& read, bool quiet = false) {
  if (!source.readSideAsVrx(index, source.vrxRate(index), read)) return false;
  const FluxSide& side = source.sides()[index];
  const std::string name = source.name() + ": cylinder " + std::to_string(side.cylinder) +
                           " side " + std::to_string(side.head);
  if (!read.converted) {
    if (!quiet) ToolLine() << name << ": " << read.why;
    return false;
  }
  if (read.fit.revolutionsLeftOut > 0 && !quiet)
    ToolLine() << name << ": " << read.fit.revolutionsLeftOut
              << " revolution(s) past the 255 a VRX record holds left out";
  return true;
}

// Reads the selected sides one at a time, so that only one side's flux is
// in memory, and surveys each on the sample clock a conversion would use.
bool surveyFlux(const CaptureOptions& options, Capture& capture) {
  capture.source = openFluxSource(options.inputs);
  if (!capture.source) return false;
  const FluxSource& source = *capture.source;
  size_t leftOut = 0;
  VrxSide read;  // its buffers kept from side to side
  for (size_t i = 0; i < source.sides().size(); ++i) {
    const FluxSide& side = source.sides()[i];
    if (!selected(options, side.cylinder, side.head)) continue;
    // A record already on its clock is surveyed where it lies.
    const VrxRecordView* record = source.recordView(i);
    if (record == nullptr && !readSide(source, i, read)) {
      ++leftOut;
      continue;
    }
    capture.sides.push_back(record ? surveySide(*record) : surveySide(read.record));
    capture.sourceSides.push_back(i);
  }
  if (leftOut > 0)
    ToolLine() << leftOut << " track side(s) of " << source.name()
              << " left out, as said above";
  if (capture.sides.empty() && leftOut > 0) {
    ToolLine() << "no track side of " << source.name() << " could be read";
    return false;
  }
  return true;
}

// The flux of surveyed side `index` as the converter would decode it: a
// record where it lies in the file, or a side read again and put on the
// VRX clock.
bool fetchFlux(const Capture& capture, size_t index, FluxTrack& out) {
  const size_t side = capture.sourceSides[index];
  if (const VrxRecordView* record = capture.source->recordView(side)) {
    out.sampleRate = record->sampleRate;
    out.intervals = FluxIntervals(nullptr, record->intervals.data(), record->intervals.size());
    out.revolutionLengths = record->revolutionLengths;
    out.tailLength = record->tailLength;
    return true;
  }
  VrxSide read;
  if (!readSide(*capture.source, capture.sourceSides[index], read, true)) return false;
  VrxRecord& record = read.record;
  out.sampleRate = record.sampleRate;
  out.intervals = FluxIntervals(std::move(record.flux.intervals));
  out.revolutionLengths = std::move(record.flux.revolutionLengths);
  out.tailLength = record.flux.tailLength;
  return true;
}

int inspect(const CaptureOptions& options) {
  std::vector<std::string> outputs;
  if (!options.histogramPath.empty()) outputs.push_back(options.histogramPath);
  // Checked before the capture is read: the picture must not replace it.
  if (!inputsCanBeOpened(options.inputs) || !outputsCanBeWritten(options.inputs, outputs, isKryoFluxStreamName)) return 2;
  Capture capture;
  if (!surveyFlux(options, capture)) return 2;
  // A capture that is not VRX yet goes through flux2vrx first.
  const bool flux = capture.source->recordView(0) == nullptr;
  const std::vector<SideSurvey>& sides = capture.sides;
  if (sides.empty()) {
    ToolLine() << "no track side of " << options.capturePath
              << " matches --tracks and --side";
    return 2;
  }
  const AdvisedWindow advised =
      judgeWindow(sides, [&capture](size_t i, FluxTrack& out) { return fetchFlux(capture, i, out); });
  const WindowChoice& choice = advised.choice;
  if (!options.histogramPath.empty()) {
    const std::string svg = histogramSvg(baseName(options.capturePath),
                                         whatIsShown(options, sides), sides, choice,
                                         advised.seconds);
    if (!writeFile(options.histogramPath, std::vector<uint8_t>(svg.begin(), svg.end()))) return 2;
  }
  if (options.windowOnly) {
    if (!choice.found) ToolLine() << "no side shows MFM peaks; no window";
    else std::cout << advised.text << "\n";
    return choice.found ? 0 : 1;
  }
  if (!options.summaryOnly)
    for (const SideSurvey& side : sides) reportSide(side, std::cout);
  reportSummary(options.capturePath, sides, choice, advised, std::cout,
                flux ? options.inputs : std::vector<std::string>());
  reportFamily(sides, advised.seconds,
               [&capture](size_t i, FluxTrack& out) { return fetchFlux(capture, i, out); },
               options.capturePath, std::cout);
  return choice.found ? 0 : 1;
}

int runVrxInspect(int argc, char** argv) {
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

}  // namespace

int main(int argc, char** argv) { return runGuarded("vrxinspect", runVrxInspect, argc, argv); }
