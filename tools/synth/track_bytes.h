// One revolution of a track as bytes, each marked as data or as one of the
// two sync bytes that are written with a clock cell left out.
#ifndef TOOLS_SYNTH_TRACK_BYTES_H_
#define TOOLS_SYNTH_TRACK_BYTES_H_

#include <cstdint>
#include <vector>

#include "sectors/layout.h"
#include "synth/prng.h"

namespace brantor_tools {

enum class ByteKind : uint8_t { kData, kSyncA1, kSyncC2 };

struct TrackByte {
  uint8_t value = 0;
  ByteKind kind = ByteKind::kData;
};

// What one sector looks like on the track, faults included.
struct SectorPlan {
  uint8_t idTrack = 0;
  uint8_t idSide = 0;
  uint8_t idSector = 0;
  uint8_t idSize = 0;
  std::vector<uint8_t> data;
  bool badIdCrc = false;
  bool badDataCrc = false;
  bool deleted = false;  // data mark F8 instead of FB
};

struct TrackBytes {
  std::vector<TrackByte> bytes;  // exactly one revolution
  // The stretch that holds records: from the first sector's sync run to the
  // end of the last data CRC. A revolution that starts outside it cuts no
  // record in two.
  uint32_t recordsBegin = 0;
  uint32_t recordsEnd = 0;
};

// Lays out gap 4a, the index mark, gap 1, the sectors in the given order and
// gap 4b up to the track length. Prints a message and returns false when the
// sectors do not fit.
bool buildTrack(const Layout& layout, const std::vector<SectorPlan>& sectors, TrackBytes& out);

// A track of the layout's length that was never formatted, or was erased:
// data bytes from `noise` and no sync byte, so that no mark is ever found
// (MFM's clock rule keeps the A1 sync's pattern out of data). It holds no
// records.
void unformattedTrack(const Layout& layout, Prng& noise, TrackBytes& out);

}  // namespace brantor_tools

#endif  // TOOLS_SYNTH_TRACK_BYTES_H_
