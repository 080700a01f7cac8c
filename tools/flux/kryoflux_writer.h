// KryoFlux stream files as the board's own software writes them: two
// KFInfo texts (the host's date and time; the name and the clocks, sck=
// and ick=), a StreamInfo block every 32 KiB of stream and one at the
// start, the flux, an Index block for each pulse, StreamEnd and EOF.
#ifndef TOOLS_FLUX_KRYOFLUX_WRITER_H_
#define TOOLS_FLUX_KRYOFLUX_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "flux/flux_timeline.h"
#include "flux/kryoflux_stream.h"

namespace brantor_tools {

// One side's stream. Its clock is the timeline's (the KFInfo text says
// which); tick 0 is the start of the stream. An Index block names the
// stream position of the flux during which the pulse came, and the ticks
// from the transition before it (or the stream's start) to the pulse; the
// block itself follows that flux, as a board sends it when it has seen it.
std::vector<uint8_t> encodeKryofluxStream(const FluxTimeline& side);

// `prefix` and then "NN.S.raw", as a set names its files.
std::string kryofluxFileName(const std::string& prefix, uint32_t cylinder, uint32_t head);

}  // namespace brantor_tools

#endif  // TOOLS_FLUX_KRYOFLUX_WRITER_H_
