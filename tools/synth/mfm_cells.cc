#include "synth/mfm_cells.h"

namespace brantor_tools {

uint16_t mfmWord(uint8_t value, bool previousDataBit) {
  uint16_t word = 0;
  bool previous = previousDataBit;
  for (int bit = 7; bit >= 0; --bit) {
    const bool data = ((value >> bit) & 1) != 0;
    const bool clock = !previous && !data;
    word = static_cast<uint16_t>((word << 2) | (clock ? 2 : 0) | (data ? 1 : 0));
    previous = data;
  }
  return word;
}

uint16_t encodeByte(const TrackByte& byte, bool previousDataBit) {
  // The data bits of A1 and C2 fix the surrounding clocks, so the missing
  // clock patterns do not depend on what came before.
  if (byte.kind == ByteKind::kSyncA1) return kSyncA1Cells;
  if (byte.kind == ByteKind::kSyncC2) return kSyncC2Cells;
  return mfmWord(byte.value, previousDataBit);
}

std::vector<uint8_t> trackCells(const std::vector<TrackByte>& bytes) {
  std::vector<uint8_t> cells;
  cells.reserve(bytes.size() * 16);
  bool previous = !bytes.empty() && (bytes.back().value & 1) != 0;
  for (const TrackByte& byte : bytes) {
    const uint16_t word = encodeByte(byte, previous);
    for (int cell = 15; cell >= 0; --cell) cells.push_back((word >> cell) & 1);
    previous = (byte.value & 1) != 0;
  }
  return cells;
}

}  // namespace brantor_tools
