// vrxsynth's command line.
#ifndef TOOLS_VRXSYNTH_SYNTH_OPTIONS_H_
#define TOOLS_VRXSYNTH_SYNTH_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "synth/capture_start.h"
#include "synth/disk_plan.h"
#include "synth/flux_synth.h"
#include "synth/track_formats.h"
#include "sectors/layout.h"

namespace brantor_tools {

struct SynthOptions {
  Layout layout;
  std::string imagePath;    // sector data from this raw image ...
  uint64_t dataSeed = 1;    // ... or from this seed
  FluxSettings flux;
  StartMode startMode = StartMode::kInGap;
  double startDegrees = 0.0;
  uint64_t seed = 1;        // start angles, wow phases and jitter
  std::string expectedPath; // where to write the sector data used
  std::string outputPath;
  Faults faults;
  // Tracks formatted otherwise than --layout says, and side 1's head number.
  std::vector<FormatRange> trackFormats;
  std::optional<uint8_t> side1Head;
  bool doubleStep = false;  // flux files: track T at cylinder 2T
  bool amiga = false;       // AmigaDOS tracks (synth/amiga_track.h), sectors from 0
};

// The layout with the track formats and head numbers.
DiskFormats diskFormats(const SynthOptions& options);

enum class ParseResult { kRun, kHelp, kError };

ParseResult parseSynthOptions(int argc, char** argv, SynthOptions& out);

void printSynthUsage();

}  // namespace brantor_tools

#endif  // TOOLS_VRXSYNTH_SYNTH_OPTIONS_H_
