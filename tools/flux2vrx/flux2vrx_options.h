// flux2vrx's command line.
#ifndef TOOLS_FLUX2VRX_FLUX2VRX_OPTIONS_H_
#define TOOLS_FLUX2VRX_FLUX2VRX_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace brantor_tools {

// 8 us, double density's longest MFM interval, is 200 ticks at 25 MHz:
// inside a byte's 255 with room for a drive a quarter slow, while high
// density's 2 us interval still spans 50 ticks. vrxsynth's default, so a
// synthesized capture and a converted one compare tick for tick.
inline constexpr uint32_t kFlux2VrxDefaultRate = 25'000'000;

struct Flux2VrxOptions {
  std::vector<std::string> inputs;
  std::string outputPath;
  uint32_t sampleRate = kFlux2VrxDefaultRate;
  bool doubleStep = false;
};

enum class Flux2VrxParse { kRun, kHelp, kError };

Flux2VrxParse parseFlux2VrxOptions(int argc, char** argv, Flux2VrxOptions& out);

void printFlux2VrxUsage();

}  // namespace brantor_tools

#endif  // TOOLS_FLUX2VRX_FLUX2VRX_OPTIONS_H_
