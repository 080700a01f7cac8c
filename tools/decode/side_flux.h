// The flux of one track side of a disk, as the converter's own reader loaded
// it from one capture or several.
#ifndef TOOLS_DECODE_SIDE_FLUX_H_
#define TOOLS_DECODE_SIDE_FLUX_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "input/flux_track.h"

namespace brantor_tools {

// One capture's flux of a side: either held for the whole run by whoever
// loaded the capture (a mapped VRX file costs no memory of its own), or
// read from its file each time it is asked for and gone once its last
// holder lets go, so that a run over many captures holds only the sides
// being decoded.
class FluxRead {
 public:
  using Load = std::function<std::shared_ptr<const FluxTrack>()>;

  // REQUIRES: `held` outlives every use of this read.
  explicit FluxRead(const FluxTrack* held)
      : held_(std::shared_ptr<const FluxTrack>(std::shared_ptr<const FluxTrack>(), held)) {}
  explicit FluxRead(Load load) : load_(std::move(load)) {}

  // The side's flux, valid while the pointer is held; null when it cannot
  // be read again. Safe on several threads at once if the load is.
  std::shared_ptr<const FluxTrack> get() const { return held_ ? held_ : load_(); }

 private:
  std::shared_ptr<const FluxTrack> held_;
  Load load_;
};

struct SideFlux {
  uint32_t track = 0;  // of the image, after any double step
  uint32_t side = 0;
  // One per capture that holds the side, in the order the captures were
  // given; `captures` says which capture each came from.
  std::vector<FluxRead> reads;
  std::vector<uint32_t> captures;
};

}  // namespace brantor_tools

#endif  // TOOLS_DECODE_SIDE_FLUX_H_
