// vrxinspect's command line.
#ifndef TOOLS_VRXINSPECT_CAPTURE_OPTIONS_H_
#define TOOLS_VRXINSPECT_CAPTURE_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace brantor_tools {

struct CaptureOptions {
  std::string capturePath;          // the first input, by which the capture is named
  std::vector<std::string> inputs;  // a VRX file, an SCP file, or KryoFlux stream files and directories
  bool windowOnly = false;     // print the window and nothing else
  bool summaryOnly = false;    // no lines per side
  std::string histogramPath;   // write the histogram picture here
  std::optional<std::set<uint32_t>> tracks;  // look only at these tracks ...
  std::string tracksText;                    // ... as --tracks named them ...
  std::optional<uint32_t> side;              // ... and/or this side
};

enum class CaptureParse { kRun, kHelp, kError };

CaptureParse parseCaptureOptions(int argc, char** argv, CaptureOptions& out);

void printCaptureUsage();

}  // namespace brantor_tools

#endif  // TOOLS_VRXINSPECT_CAPTURE_OPTIONS_H_
