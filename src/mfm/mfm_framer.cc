// Cells to MFM bytes: framing by 16 cells, re-aligned at every sync pattern.

#include <memory>

#include "mfm/mfm_decoder.h"

namespace {

// Cells 0100 0100 1000 1001: data bits A1 (1010 0001) with the clock cell
// between data bits 3 and 2, both 0, missing; written before ID and data
// marks. Data written in MFM never leaves that clock out, but read across
// byte boundaries it can still form either pattern (a CRC byte running into
// a 4E gap, for one); such a false sync is framed like a true one.
constexpr uint16_t kSyncA1 = 0x4489;
// Cells 0101 0010 0010 0100: data bits C2 (1100 0010) with the clock cell
// between data bits 4 and 3 missing; written before the index mark.
constexpr uint16_t kSyncC2 = 0x5224;

// A byte is 8 clock and 8 data cells.
constexpr uint32_t kCellsPerFrame = 16;
// windowStart trails the cell being read by the width of the window less one.
constexpr int32_t kWindowLag = 15;

}  // namespace

std::unique_ptr<DecodedTrack> MfmDecoder::decode(uint8_t revolution) {
  parserState = SeekSync;
  bytesLeft = 0;
  KeptStretch stretch;
  if (!keptStretchOf(revolution, stretch)) return nullptr;
  auto out = std::make_unique<DecodedTrack>();
  frameStretch(stretch, *out);
  return out;
}

// The stored cells that `revolution` frames; false when they were not kept.
bool MfmDecoder::keptStretchOf(uint8_t revolution, KeptStretch& stretch) const {
  if (keepRevolution_ != 0 && revolution != keepRevolution_) return false;
  if (revolution > 0) {
    // kept_ is checked too: the counts are public and may say more.
    if (revolution > revolutionCells.size() || revolution > kept_.size()) return false;
    stretch = kept_[revolution - 1u];
    return true;
  }
  // The whole stream, but no further than the first stretch that lost
  // cells: what follows it would be framed against a gap.
  stretch = KeptStretch{};
  for (size_t i = 0; i < kept_.size(); ++i) {
    stretch.cells += kept_[i].cells;
    const uint32_t counted = i < revolutionCells.size() ? revolutionCells[i] : tailCells;
    if (kept_[i].cells < counted) break;
  }
  return true;
}

void MfmDecoder::frameStretch(const KeptStretch& stretch, DecodedTrack& out) {
  const uint8_t* cells = cellBytes.data() + stretch.firstByte;
  const uint32_t byteCount = stretch.cells / 8;
  uint16_t syncWindow = 0;
  uint32_t frameCells = 0;
  uint8_t dataByte = 0;
  int32_t recordBytesLeft = 0;
  const uint32_t cellCount = byteCount * 8;
  for (uint32_t c = 0; c < cellCount; ++c) {
    const uint32_t cell = (cells[c >> 3] >> (7 - (c & 7))) & 1u;
    syncWindow = static_cast<uint16_t>((syncWindow << 1) | cell);
    // Clock and data cells alternate; the frame's 2nd, 4th, ... 16th are data.
    if (frameCells & 1u) dataByte = static_cast<uint8_t>((dataByte << 1) | cell);
    ++frameCells;
    const bool atSync =
        recordBytesLeft == 0 && (syncWindow == kSyncA1 || syncWindow == kSyncC2);
    if (!atSync && frameCells != kCellsPerFrame) continue;
    if (atSync) out.markOffsets.push_back(static_cast<uint16_t>(out.bytes.size()));
    emitByte(dataByte, atSync, recordBytesLeft, static_cast<int32_t>(c) - kWindowLag, out);
    frameCells = 0;
  }
}

void MfmDecoder::emitByte(uint8_t byte, bool atSync, int32_t& recordBytesLeft,
                          int32_t windowStart, DecodedTrack& out) {
  out.bytes.push_back(byte);
  if (recordBytesLeft > 0) --recordBytesLeft;
  const SectorRecord* record = parseByte(byte, atSync, recordBytesLeft, windowStart,
                                         static_cast<uint32_t>(out.bytes.size()));
  if (record != nullptr) out.records.push_back(*record);
}
