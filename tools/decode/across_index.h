// A revolution decoded on past its closing index. The flux of a capture
// runs on from one revolution into the next (and after the last one into
// the tail), so a record the index cuts in two is still whole in it.
//
// The revolution's flux is framed together with the flux that follows it,
// as one stretch of the converter's own decoder: its cells are the ones the
// revolution alone frames, the same cells carried in and the same clock, so
// up to the index the bytes are those of the revolution alone, and past it
// the decode simply goes on.
#ifndef TOOLS_DECODE_ACROSS_INDEX_H_
#define TOOLS_DECODE_ACROSS_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "decode/side_attempt.h"
#include "input/flux_track.h"
#include "mfm/mfm_decoder.h"

namespace brantor_tools {

// Cells of flux after the index that finish any record begun before it: an
// ID (three syncs, the mark, four bytes and the CRC), the controller's wait
// for its data mark, and the largest data record, every byte 16 cells.
inline constexpr uint32_t kCellsToFinishARecord =
    16 * ((3 + 1 + 4 + 2) + 64 + (3 + 1 + 1024 + 2));

struct IndexSpan {
  // Records and sync offsets of the whole span; offsets count from the
  // first byte appended to the caller's buffer.
  std::unique_ptr<DecodedTrack> decoded;
  // Bytes framed from the revolution's own cells, the ones before the
  // index: exactly the bytes the revolution decoded alone gives, and the
  // ones a UDI track holds.
  size_t indexByte = 0;
  // Intervals of flux after the index taken in, and the cells they make at
  // the attempt's window (the clock may count a few others).
  uint32_t intervalsAfter = 0;
  uint64_t cellsAfter = 0;
};

// The intervals after revolution `revolution` of `flux` (the next
// revolutions, then the tail) that make at least `cells` cells at
// `cellsPerTick`, or all there are. REQUIRES: the revolution exists.
uint32_t intervalsFor(const FluxTrack& flux, uint8_t revolution, uint64_t cells,
                      float cellsPerTick, uint64_t& made);

// Decodes `attempt` of `flux` on past its closing index, by up to
// `cellsAfter` cells of the flux that follows (fewer where the capture ends
// first), appending every byte framed to `bytes`. False, with `out`
// untouched, when the revolution does not exist. `indexByte` is the byte
// count the revolution alone frames: `indexByte` of the span, when
// known, spares a second decode; else give kUnknownIndex.
inline constexpr size_t kUnknownIndex = ~size_t{0};
bool decodeAcrossIndex(const FluxTrack& flux, const Attempt& attempt, uint32_t cellsAfter,
                       std::vector<uint8_t>& bytes, IndexSpan& out,
                       size_t indexByte = kUnknownIndex);

// Whether a record whose mark ends at `byteOffset` (SectorRecord's) began
// before the index: it counts for this revolution, not the next.
inline bool beganBeforeIndex(uint32_t byteOffset, size_t indexByte) {
  return byteOffset >= 1 && size_t{byteOffset} - 1 < indexByte;
}

}  // namespace brantor_tools

#endif  // TOOLS_DECODE_ACROSS_INDEX_H_
