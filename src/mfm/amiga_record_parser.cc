// The record parser for Amiga sectors: a sector is the bytes framed right
// after its syncs, taken whole, with no sync counted inside it (its data
// can hold the cells of one out of phase) and no check made here.

#include <algorithm>

#include "mfm/amiga_sector.h"
#include "mfm/mfm_decoder.h"

namespace {
constexpr uint8_t kSyncByte = 0xA1;
}

const SectorRecord* MfmDecoder::parseAmigaByte(uint8_t byte, bool atSync,
                                               int32_t& recordBytesLeft, int32_t cellIndex,
                                               uint32_t byteOffset) {
  const bool sync = atSync && byte == kSyncByte;
  switch (parserState) {
    case SeekAmigaSector:
      if (sync) return nullptr;  // the second sync; the sector starts at the first
      current.byteOffset = byteOffset - 1;
      current.data.clear();
      if (keepRecordData) {
        current.data.reserve(kAmigaSectorBytes);
        current.data.push_back(byte);
      }
      bytesLeft = kAmigaSectorBytes - 1;
      recordBytesLeft = static_cast<int32_t>(bytesLeft);
      parserState = ReadAmigaSector;
      return nullptr;
    case ReadAmigaSector:
      if (keepRecordData) current.data.push_back(byte);
      if (--bytesLeft != 0) return nullptr;
      parserState = SeekSync;
      return &current;
    default:
      if (!sync) return nullptr;
      current = SectorRecord{};
      current.mark = kAmigaSectorMark;
      current.cellIndex = cellIndex;
      parserState = SeekAmigaSector;
      return nullptr;
  }
}

// The last byte is left to parseAmigaByte, which ends the sector.
uint32_t MfmDecoder::amigaBytesAhead(uint32_t limit) const {
  return bytesLeft <= 1 ? 0 : std::min(bytesLeft - 1, limit);
}

void MfmDecoder::readAmigaBytes(const uint8_t* bytes, uint32_t n) {
  if (keepRecordData) current.data.insert(current.data.end(), bytes, bytes + n);
  bytesLeft -= n;
}
