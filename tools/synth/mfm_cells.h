// MFM encoding: each data bit is preceded by a clock cell that is 1 only
// when the data bits on both sides of it are 0.
#ifndef TOOLS_SYNTH_MFM_CELLS_H_
#define TOOLS_SYNTH_MFM_CELLS_H_

#include <cstdint>
#include <vector>

#include "synth/track_bytes.h"

namespace brantor_tools {

inline constexpr uint16_t kSyncA1Cells = 0x4489;
inline constexpr uint16_t kSyncC2Cells = 0x5224;

// The 16 cells of one byte, the earliest in bit 15. `previousDataBit` is the
// last data bit written before it.
uint16_t mfmWord(uint8_t value, bool previousDataBit);

// A byte as written, sync bytes with their clock cell left out.
uint16_t encodeByte(const TrackByte& byte, bool previousDataBit);

// One revolution as cells, one element (0 or 1) per cell in time order. The
// track is a circle: the first byte's clock depends on the last byte.
std::vector<uint8_t> trackCells(const std::vector<TrackByte>& bytes);

}  // namespace brantor_tools

#endif  // TOOLS_SYNTH_MFM_CELLS_H_
