// The framer as its definition reads, one cell at a time: the model that the
// decoder's faster framing is held to by the tests and the fuzzer.

#ifndef SUPPORT_FRAMING_MODEL_H_
#define SUPPORT_FRAMING_MODEL_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mfm/mfm_decoder.h"
#include "mfm/sector_record.h"

namespace framing_model {

constexpr uint16_t kSyncA1 = 0x4489;
constexpr uint16_t kSyncC2 = 0x5224;

// The cells of a packed stream (earliest in bit 7), `count` of them.
inline std::vector<uint8_t> unpack(const uint8_t* packed, size_t count) {
  std::vector<uint8_t> cells(count);
  for (size_t i = 0; i < count; ++i) cells[i] = (packed[i / 8] >> (7 - i % 8)) & 1;
  return cells;
}

// Frames `cells` (one per element, 0 or 1): a byte every 16 cells, a sync
// byte whenever the last 16 cells form a sync pattern outside a record. The
// records come from a decoder of its own, fed byte by byte.
inline DecodedTrack frameCellByCell(const std::vector<uint8_t>& cells) {
  MfmDecoder parser;
  DecodedTrack out;
  uint16_t window = 0;
  uint32_t frameCells = 0;
  uint8_t dataByte = 0;
  int32_t recordBytesLeft = 0;
  for (size_t c = 0; c < cells.size(); ++c) {
    window = static_cast<uint16_t>((window << 1) | cells[c]);
    if (frameCells % 2 == 1) dataByte = static_cast<uint8_t>((dataByte << 1) | cells[c]);
    ++frameCells;
    const bool atSync = recordBytesLeft == 0 && (window == kSyncA1 || window == kSyncC2);
    if (!atSync && frameCells < 16) continue;
    if (atSync) out.markOffsets.push_back(static_cast<uint16_t>(out.bytes.size()));
    out.bytes.push_back(dataByte);
    if (recordBytesLeft > 0) --recordBytesLeft;
    const SectorRecord* record =
        parser.parseByte(dataByte, atSync, recordBytesLeft, static_cast<int32_t>(c) - 15,
                         static_cast<uint32_t>(out.bytes.size()));
    if (record != nullptr) out.records.push_back(*record);
    frameCells = 0;
  }
  return out;
}

}  // namespace framing_model

#endif  // SUPPORT_FRAMING_MODEL_H_
