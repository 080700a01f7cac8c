// What vrxsynth writes the flux as, chosen by the output's name: a VRX
// capture, an SCP file ("*.scp"), or a KryoFlux stream set ("*.raw", a
// directory, or a name ending in "/"), every one from the same flux.
#ifndef TOOLS_VRXSYNTH_FLUX_OUTPUTS_H_
#define TOOLS_VRXSYNTH_FLUX_OUTPUTS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "vrxsynth/synth_options.h"

namespace brantor_tools {

enum class OutputKind { kVrx, kScp, kKryoflux };

struct OutputTarget {
  OutputKind kind = OutputKind::kVrx;
  // The file, or for a stream set what comes before "NN.S.raw": the name
  // given less its "NN.S.raw" (or ".raw"), or "DIR/track".
  std::string path;
};

OutputTarget outputTarget(const std::string& name);

// Synthesizes the disk and writes it. Prints what is wrong.
bool writeCapture(const SynthOptions& options, const std::vector<uint8_t>& sectors,
                  const OutputTarget& target);

}  // namespace brantor_tools

#endif  // TOOLS_VRXSYNTH_FLUX_OUTPUTS_H_
