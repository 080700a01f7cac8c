// The VRX capture format: records back to back, no file header or trailer.
//
// One record, all numbers unsigned little-endian:
//   "VRX0"                 4 bytes
//   sample rate (Hz)       4
//   track, side, n         1 each (side 0 or 1; n revolutions)
//   revolution lengths     4 * n  interval bytes of each revolution
//   tail length            4      interval bytes after the last revolution
//   intervals              L = sum of the lengths plus the tail, one byte each
//
// A file loads all or nothing: a fault anywhere keeps every record out.

#ifndef INPUT_VRX_LOADER_H_
#define INPUT_VRX_LOADER_H_

#include "input/img_loader.h"

class VRX_Loader : public ImgLoader {
 public:
  // True when the file was read to its end, held at least one complete record
  // and no faulty one; the selected records then replace their slots of
  // `tracks`. On false `tracks` is unchanged.
  bool loadFile(const std::string& path, const Settings& settings,
                TrackTable& tracks) override;
};

#endif  // INPUT_VRX_LOADER_H_
