// flux2vrx's command line.
#ifndef TOOLS_FLUX2VRX_FLUX2VRX_OPTIONS_H_
#define TOOLS_FLUX2VRX_FLUX2VRX_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "flux/vrx_from_timeline.h"

namespace brantor_tools {

// Carries one run's settings to the converter; parseFlux2VrxOptions fills it only when it returns
// kRun, with at least one input, an output path and a rate above 0.
struct Flux2VrxOptions {
  std::vector<std::string> inputs;
  std::string outputPath;
  uint32_t sampleRate = kDefaultVrxRate;
  bool doubleStep = false;
};

enum class Flux2VrxParse { kRun, kHelp, kError };

Flux2VrxParse parseFlux2VrxOptions(int argc, char** argv, Flux2VrxOptions& out);

void printFlux2VrxUsage();

}  // namespace brantor_tools

#endif  // TOOLS_FLUX2VRX_FLUX2VRX_OPTIONS_H_
