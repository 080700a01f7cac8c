// The UDI disk image writer.
//
// File layout, numbers little-endian:
//   header, 16 bytes: "UDI!", file size without the checksum (4), version 0,
//     last cylinder, last side (0 or 1), reserved 0, extended header length 0 (4)
//   per track, side 0 then (double-sided) side 1, one block:
//     type 0 (MFM), length L (2), L data bytes, (L + 7) / 8 bytes of sync
//     bitmap (bit i % 8 of byte i / 8 set when data byte i is a sync mark)
//   CRC-32 of everything before it (4)
//
// The whole file is built in memory and written only once every side has
// been converted.

#ifndef OUTPUT_UDI_SAVER_H_
#define OUTPUT_UDI_SAVER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "output/img_saver.h"

class TracksAnalyser;

class UDI_Saver : public ImgSaver {
 public:
  bool save(const Settings& settings, const TrackTable& tracks) override;

  // What became of one track side.
  enum class Conversion {
    kAppended,        // the block was appended and the analyser called
    kNoSuchRevolution,  // nothing appended, analyser not called
    kTooLong,         // decodes to more bytes than a block can hold; nothing appended
  };

  // Decodes `revolution` of (track, side) and appends its block to `image`,
  // then lets `analyser` (may be null) report on its records.
  // REQUIRES: the FluxTrack of (track, side) is present in `tracks`.
  static Conversion convertTrack(const TrackTable& tracks, uint8_t track, uint8_t side,
                                 uint8_t revolution, float bitWindow,
                                 std::vector<uint8_t>& image, TracksAnalyser* analyser);
};

#endif  // OUTPUT_UDI_SAVER_H_
