// The flux of one track side of a disk, as the converter's own reader loaded
// it from one capture or several.
#ifndef TOOLS_DECODE_SIDE_FLUX_H_
#define TOOLS_DECODE_SIDE_FLUX_H_

#include <cstdint>
#include <vector>

#include "input/flux_track.h"

namespace brantor_tools {

struct SideFlux {
  uint32_t track = 0;  // of the image, after any double step
  uint32_t side = 0;
  // One per capture that holds the side, in the order the captures were
  // given; `captures` says which capture each came from.
  std::vector<const FluxTrack*> reads;
  std::vector<uint32_t> captures;
};

}  // namespace brantor_tools

#endif  // TOOLS_DECODE_SIDE_FLUX_H_
