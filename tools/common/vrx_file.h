// VRX capture files: records of "VRX0", sample rate, track, side,
// revolution count, revolution lengths, tail length and one byte per flux
// interval, all numbers little-endian.
#ifndef TOOLS_COMMON_VRX_FILE_H_
#define TOOLS_COMMON_VRX_FILE_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/flux_synth.h"

namespace brantor_tools {

struct VrxRecord {
  uint32_t sampleRate = 0;
  uint8_t track = 0;
  uint8_t side = 0;
  FluxCapture flux;
};

std::vector<uint8_t> encodeVrxRecord(const VrxRecord& record);

// Reads every record of a file's bytes. Prints what is wrong and returns
// false on a malformed file.
bool parseVrx(const std::vector<uint8_t>& file, std::vector<VrxRecord>& out);

}  // namespace brantor_tools

#endif  // TOOLS_COMMON_VRX_FILE_H_
