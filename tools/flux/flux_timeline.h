// One track side as a flux file holds it, before it is put on any other
// clock: the time of every transition and of every index pulse, counted in
// ticks of the file's own clock from the start of its stream. SCP files
// and KryoFlux streams both read into this, and every tool that converts or
// inspects them starts from it.
#ifndef TOOLS_FLUX_FLUX_TIMELINE_H_
#define TOOLS_FLUX_FLUX_TIMELINE_H_

#include <cstdint>
#include <vector>

namespace brantor_tools {

struct FluxTimeline {
  uint32_t cylinder = 0;  // as the file numbers it (physical, before any double step)
  uint32_t head = 0;      // 0 or 1
  // Ticks per second of the clock that counts both lists below; SCP's is
  // 40 MHz / (resolution + 1), a KryoFlux stream's its sample clock.
  long double tickHz = 0.0L;
  // Absolute times, in ticks from the start of the stream, never going
  // back. An index pulse at the very time of a transition comes before it.
  std::vector<uint64_t> transitions;
  std::vector<uint64_t> indexes;
};

}  // namespace brantor_tools

#endif  // TOOLS_FLUX_FLUX_TIMELINE_H_
