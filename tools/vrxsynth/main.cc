// vrxsynth: writes a capture of a synthesized disk: VRX, SCP or a
// KryoFlux stream set.
#include <iostream>

#include "base/file_io.h"
#include "base/guarded_main.h"
#include "base/path_checks.h"
#include "vrxsynth/flux_outputs.h"
#include "vrxsynth/synth_disk.h"
#include "vrxsynth/synth_options.h"

using namespace brantor_tools;

namespace {

int runVrxSynth(int argc, char** argv) {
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
  const OutputTarget target = outputTarget(options.outputPath);
  // A stream set's files are made one by one beside each other; a capture
  // or the sector data written over the image read would replace it.
  std::vector<std::string> inputs, outputs;
  if (!options.imagePath.empty()) inputs.push_back(options.imagePath);
  if (target.kind != OutputKind::kKryoflux) outputs.push_back(options.outputPath);
  if (!options.expectedPath.empty()) outputs.push_back(options.expectedPath);
  if (!inputsCanBeOpened(inputs) || !outputsCanBeWritten(inputs, outputs)) return 2;
  std::vector<uint8_t> sectors;
  if (!loadSectors(options, sectors)) return 2;
  if (!writeCapture(options, sectors, target)) return 1;
  if (!options.expectedPath.empty() && !writeFile(options.expectedPath, sectors)) return 1;
  const Layout& l = options.layout;
  std::cout << "vrxsynth: " << l.tracks << " track(s) x " << l.sides << " side(s), "
            << l.sectors << " x " << l.sectorSize << " bytes, " << options.flux.sampleRate
            << " Hz, " << options.flux.revolutions << " revolution(s) -> "
            << options.outputPath << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return runGuarded("vrxsynth", runVrxSynth, argc, argv); }
