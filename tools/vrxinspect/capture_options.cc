/*
 * Turns the command line of vrxinspect into a CaptureOptions and holds its help text. Each option
 * is bound to a small callback that stores its value, and scanCommandLine is handed the table of
 * them while the other arguments are gathered as operands. Parsing works on a local copy that
 * reaches the caller only when everything was accepted.
 */
#include "vrxinspect/capture_options.h"

#include <iostream>
#include <vector>

#include "base/command_line.h"
#include "base/tool_messages.h"
#include "base/track_choice.h"
#include "flux/flux_source.h"

namespace brantor_tools {
namespace {

// --track is the name the option had when it took one track.
std::function<bool(const std::string&)> trackList(CaptureOptions& o) {
  // The callback keeps a reference to the options, so they must outlive it. The list is parsed
  // into a local set first, which leaves an earlier choice untouched when the new text is refused.
  // A later list replaces the earlier one; the two are not merged.
  return [&o](const std::string& v) {
    std::set<uint32_t> tracks;
    if (!parseTrackSet(v, tracks)) return false;
    o.tracks = std::move(tracks);
    o.tracksText = v;
    return true;
  };
}

// Makes a callback for an option without a value: it ignores its argument, sets the bound bool and
// cannot fail. The bool must outlive the callback.
std::function<bool(const std::string&)> flag(bool& out) {
  return [&out](const std::string&) {
    out = true;
    return true;
  };
}

}  // namespace

// Writes `out` only when it returns kRun; on kHelp and kError the caller's options stay as they
// were. The local options and the help flag are declared before the table because its callbacks
// refer to them.
CaptureParse parseCaptureOptions(int argc, char** argv, CaptureOptions& out) {
  CaptureOptions o;
  bool help = false;
  const std::vector<OptionSpec> specs = {
      {"--window", "-w", false, flag(o.windowOnly)},
      {"--summary", "", false, flag(o.summaryOnly)},
      {"--histogram", "", true, [&o](const std::string& v) { o.histogramPath = v; return true; }},
      {"--tracks", "-t", true, trackList(o)},
      {"--track", "", true, trackList(o)},
      {"--side", "-s", true,
       [&o](const std::string& v) { return parseSideChoice(v, o.side); }},
      {"--help", "-h", false, flag(help)},
  };
  std::vector<std::string> operands;
  if (!scanCommandLine(argc, argv, specs, operands)) return CaptureParse::kError;
  // Tested before the operands, so --help works without naming a capture. A command line that
  // failed to scan has already ended as an error, even with --help in it.
  if (help) return CaptureParse::kHelp;
  // A single operand of whatever kind passes here, without being classified. Several are accepted
  // only when together they are KryoFlux input, so two VRX files are refused.
  if (operands.empty() ||
      (operands.size() > 1 && classifyFluxInputs(operands) != FluxInputKind::kKryoFlux)) {
    ToolLine() << "give one capture: a VRX or SCP file, or KryoFlux stream files "
                  "or their directory (try --help)";
    return CaptureParse::kError;
  }
  o.capturePath = operands.front();
  o.inputs = operands;
  out = std::move(o);
  return CaptureParse::kRun;
}

// The limits quoted in the text, such as 1% and 8 sides, are plain words here and must be kept in
// step by hand with the code that applies them.
void printCaptureUsage() {
  std::cout <<
      "Usage: vrxinspect [options] capture.vrx\n"
      "       vrxinspect [options] disk.scp\n"
      "       vrxinspect [options] DIR | trackNN.S.raw ...\n"
      "Shows what a capture holds before it is converted: a VRX file, an SCP file, or a\n"
      "KryoFlux stream set (its directory, or its files). For each track side the\n"
      "sample rate, every revolution's time and rpm, the interval histogram's MFM peaks\n"
      "(2, 3 and 4 cells), the cell time they imply and the density; then the bit window\n"
      "to convert the capture with, and the sides that differ from the rest.\n"
      "\n"
      "Where the peaks are noisy (more than 1% of the intervals off them), the window\n"
      "they line up can read fewer sectors than the density's usual one (2 us, or 1 us\n"
      "for HD): both are then decoded with brantor's own decoder on up to 8 sides\n"
      "spread over the capture (revolution 1; more revolutions of fewer sides), and\n"
      "the usual one is advised where it reads more good sectors. The report gives\n"
      "the counts. Clean peaks are not decoded.\n"
      "\n"
      "  --window, -w         print only the bit window in seconds, as brantor -w takes it:\n"
      "                       brantor -w \"$(vrxinspect --window cap.vrx)\" -O disk.udi cap.vrx\n"
      "  --summary            the summary and the window, without the lines per side\n"
      "  --histogram OUT.svg  draw the interval histogram with its peaks and the cell\n"
      "                       boundaries of the usual and the recommended window\n"
      "  -t, --tracks LIST    look only at these tracks, e.g. 0-39,41 (--track works too)\n"
      "  -s, --side S         look only at side 0 or 1, or both (the default)\n"
      "                       Both narrow the report, the window and the histogram.\n"
      "\n"
      "SCP and KryoFlux flux is put on a 25 MHz sample clock first; a side that cannot\n"
      "be read is left out with a message. Such a capture is converted with flux2vrx\n"
      "first, then brantor -w.\n"
      "\n"
      "Exit status: 0 when a window was found, 1 when no side shows MFM peaks, 2 when\n"
      "the command line or the capture could not be used.\n";
}

}  // namespace brantor_tools
