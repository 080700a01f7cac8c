// vrxsynth: writes a capture of a synthesized disk: VRX, SCP or a
// KryoFlux stream set.
#include <iostream>

#include "base/file_io.h"
#include "vrxsynth/flux_outputs.h"
#include "vrxsynth/synth_disk.h"
#include "vrxsynth/synth_options.h"

using namespace brantor_tools;

int main(int argc, char** argv) {
  SynthOptions options;
  switch (parseSynthOptions(argc, argv, options)) {
    case ParseResult::kHelp:
      printSynthUsage();
      return 0;
    case ParseResult::kError:
      return 2;
    case ParseResult::kRun:
      break;
  }
  std::vector<uint8_t> sectors;
  if (!loadSectors(options, sectors)) return 1;
  if (!writeCapture(options, sectors, outputTarget(options.outputPath))) return 1;
  if (!options.expectedPath.empty() && !writeFile(options.expectedPath, sectors)) return 1;
  const Layout& l = options.layout;
  std::cout << "vrxsynth: " << l.tracks << " track(s) x " << l.sides << " side(s), "
            << l.sectors << " x " << l.sectorSize << " bytes, " << options.flux.sampleRate
            << " Hz, " << options.flux.revolutions << " revolution(s) -> "
            << options.outputPath << "\n";
  return 0;
}
