// Synthesizes a whole capture file from the options.
#ifndef TOOLS_VRXSYNTH_SYNTH_DISK_H_
#define TOOLS_VRXSYNTH_SYNTH_DISK_H_

#include <cstdint>
#include <vector>

#include "vrxsynth/synth_options.h"

namespace brantor_tools {

// The raw sector image the disk is made from: read from --image or made
// from the data seed. Prints what is wrong.
bool loadSectors(const SynthOptions& options, std::vector<uint8_t>& sectors);

// Every track side, track by track, side 0 first, as VRX records.
bool synthesizeDisk(const SynthOptions& options, const std::vector<uint8_t>& sectors,
                    std::vector<uint8_t>& file);

}  // namespace brantor_tools

#endif  // TOOLS_VRXSYNTH_SYNTH_DISK_H_
