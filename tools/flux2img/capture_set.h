// The captures of one disk, loaded by the converter's own reader, and the
// flux each of them holds of every track side the image will have.
#ifndef TOOLS_FLUX2IMG_CAPTURE_SET_H_
#define TOOLS_FLUX2IMG_CAPTURE_SET_H_

#include <memory>
#include <vector>

#include "decode/side_flux.h"
#include "flux2img/flux2img_options.h"
#include "input/flux_track.h"

namespace brantor_tools {

class CaptureSet {
 public:
  // Loads every capture of `options` as the converter reads one (a later
  // record of a side replaces an earlier one within a file), keeping the
  // tracks and sides asked for. Prints what is wrong and returns false when
  // a capture cannot be read or none holds a side asked for.
  bool load(const Flux2ImgOptions& options);

  // In track order, side 0 first.
  const std::vector<SideFlux>& sides() const { return sides_; }

 private:
  std::vector<std::unique_ptr<TrackTable>> tables_;  // one per capture
  std::vector<SideFlux> sides_;
};

}  // namespace brantor_tools

#endif  // TOOLS_FLUX2IMG_CAPTURE_SET_H_
