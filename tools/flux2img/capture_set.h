// The captures of one disk, loaded by the converter's own reader, and the
// flux each of them holds of every track side the image will have.
#ifndef TOOLS_FLUX2IMG_CAPTURE_SET_H_
#define TOOLS_FLUX2IMG_CAPTURE_SET_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "decode/side_flux.h"
#include "flux/flux_source.h"
#include "flux2img/flux2img_options.h"
#include "input/flux_track.h"

namespace brantor_tools {

// A track side a capture names (a track entry, a stream file, a record)
// whose flux could not be read: cut short, damaged, or no whole revolution.
struct UnreadSide {
  uint32_t track = 0;  // of the image, after any double step
  uint32_t side = 0;
  std::string capture;  // the capture's first path
};

class CaptureSet {
 public:
  // Loads every capture of `options` as the converter reads one (a later
  // record of a side replaces an earlier one within a file), keeping the
  // tracks and sides asked for; of a VRX capture cut short or damaged, the
  // records before the fault. A side of an SCP file or KryoFlux set is read
  // once now, to say what cannot be read, and again whenever its flux is
  // asked for, so that the run holds the sides being decoded rather than
  // every capture. Prints what is wrong and returns false when a capture
  // cannot be read or none holds a side asked for.
  bool load(const Flux2ImgOptions& options);

  // In track order, side 0 first. Valid while the set is.
  const std::vector<SideFlux>& sides() const { return sides_; }

  // Sides asked for that a capture names but could not be read, in the
  // order the captures were given; the reader printed why.
  const std::vector<UnreadSide>& unread() const { return unread_; }

  // VRX captures cut short or damaged, of which only the records before the
  // fault were read: what followed cannot be named.
  const std::vector<std::string>& readInPart() const { return readInPart_; }

  // One capture: a VRX file as the converter's loader maps it, or a flux
  // file or set with the sides of it that read.
  struct Capture {
    std::unique_ptr<TrackTable> table;
    std::unique_ptr<FluxSource> source;
    std::map<size_t, size_t> sideOfSlot;  // trackSlot -> index in source
    std::set<size_t> noRevolution;        // trackSlots read whole but with no revolution
  };

 private:
  std::vector<std::unique_ptr<Capture>> captures_;
  std::vector<SideFlux> sides_;
  std::vector<UnreadSide> unread_;
  std::vector<std::string> readInPart_;
};

}  // namespace brantor_tools

#endif  // TOOLS_FLUX2IMG_CAPTURE_SET_H_
