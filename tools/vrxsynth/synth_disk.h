// Synthesizes a whole capture file from the options.
#ifndef TOOLS_VRXSYNTH_SYNTH_DISK_H_
#define TOOLS_VRXSYNTH_SYNTH_DISK_H_

#include <cstdint>
#include <functional>
#include <vector>

#include "capture/vrx_file.h"
#include "synth/flux_synth.h"
#include "vrxsynth/synth_options.h"

namespace brantor_tools {

// The raw sector image the disk is made from: read from --image or made
// from the data seed. Prints what is wrong.
bool loadSectors(const SynthOptions& options, std::vector<uint8_t>& sectors);

// One track side as synthesized: its VRX record and, for files on other
// clocks, the same flux as times.
struct SideFlux {
  VrxRecord record;
  FluxTimes times;
};

// Every track side, track by track, side 0 first, handed to `sink` one at
// a time; stops at the first that fails. Times are worked out when `times`.
bool synthesizeDisk(const SynthOptions& options, const std::vector<uint8_t>& sectors,
                    bool times, const std::function<bool(const SideFlux&)>& sink);

}  // namespace brantor_tools

#endif  // TOOLS_VRXSYNTH_SYNTH_DISK_H_
