// The flux of one track side as a VRX record holds it: one byte per
// interval between transitions, counted in sample ticks, cut into
// revolutions at the index pulses, and the tail after the last one.
#ifndef TOOLS_CAPTURE_FLUX_CAPTURE_H_
#define TOOLS_CAPTURE_FLUX_CAPTURE_H_

#include <cstdint>
#include <vector>

namespace brantor_tools {

struct FluxCapture {
  std::vector<uint8_t> intervals;
  std::vector<uint32_t> revolutionLengths;
  uint32_t tailLength = 0;
};

}  // namespace brantor_tools

#endif  // TOOLS_CAPTURE_FLUX_CAPTURE_H_
