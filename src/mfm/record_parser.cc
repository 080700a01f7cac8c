// The record parser: finds ID and data records among the framed bytes and
// checks their CRC.

#include <algorithm>

#include "mfm/crc16.h"
#include "mfm/mfm_decoder.h"
#include "mfm/sector_record.h"

namespace {

// The CRC of A1 A1 A1 from 0xFFFF. The sync bytes are never fed to the CRC:
// a record's CRC starts from here with its mark.
constexpr uint16_t kCrcAfterSyncs = 0xCDB4;

constexpr uint8_t kSyncByte = 0xA1;

// Four ID bytes (track, side, sector, size code), then the CRC.
constexpr uint32_t kIdBytes = 4;
constexpr uint32_t kCrcBytes = 2;
// Size codes 4 and above have no data record the parser will read.
constexpr uint8_t kSizeCodeLimit = 4;

bool isSyncA1(uint8_t byte, bool atSync) { return atSync && byte == kSyncByte; }

}  // namespace

const SectorRecord* MfmDecoder::parseByte(uint8_t byte, bool atSync, int32_t& recordBytesLeft,
                                          int32_t cellIndex, uint32_t byteOffset) {
  if (recordFormat == RecordFormat::kAmiga)
    return parseAmigaByte(byte, atSync, recordBytesLeft, cellIndex, byteOffset);
  switch (parserState) {
    case SeekSync:
      if (isSyncA1(byte, atSync)) parserState = SeekIdMark;
      return nullptr;
    case SeekIdMark:
      if (isSyncA1(byte, atSync)) return nullptr;
      if (!atSync && byte == kIdMark) {
        startIdRecord(cellIndex, byteOffset, recordBytesLeft);
      } else {
        parserState = SeekSync;
      }
      return nullptr;
    case ReadId:
      return readIdByte(byte);
    case SeekDataSync:
      if (isSyncA1(byte, atSync)) parserState = SeekDataMark;
      return nullptr;
    case SeekDataMark:
      if (isSyncA1(byte, atSync)) return nullptr;
      if (!atSync && byte == kIdMark) {
        startIdRecord(cellIndex, byteOffset, recordBytesLeft);
      } else if (!atSync && (byte == kDataMark || byte == kDeletedDataMark)) {
        startDataRecord(byte, cellIndex, byteOffset, recordBytesLeft);
      } else {
        parserState = SeekSync;
      }
      return nullptr;
    case ReadData:
      return readDataByte(byte);
    default:
      parserState = SeekSync;
      return nullptr;
  }
}

void MfmDecoder::startIdRecord(int32_t cellIndex, uint32_t byteOffset, int32_t& recordBytesLeft) {
  current.cellIndex = cellIndex;
  current.byteOffset = byteOffset;
  current.mark = kIdMark;
  current.data.clear();
  crc = crcStep(kCrcAfterSyncs, kIdMark);
  bytesLeft = kIdBytes + kCrcBytes;
  recordBytesLeft = static_cast<int32_t>(bytesLeft);
  parserState = ReadId;
}

// The ID bytes of the record before stay in `current`: a data record
// belongs to the sector that ID named.
void MfmDecoder::startDataRecord(uint8_t mark, int32_t cellIndex, uint32_t byteOffset,
                                 int32_t& recordBytesLeft) {
  current.cellIndex = cellIndex;
  current.byteOffset = byteOffset;
  current.mark = mark;
  current.data.clear();
  if (keepRecordData) current.data.reserve(sectorSize(current.sizeCode));
  crc = crcStep(kCrcAfterSyncs, mark);
  bytesLeft = sectorSize(current.sizeCode) + kCrcBytes;
  recordBytesLeft = static_cast<int32_t>(bytesLeft);
  parserState = ReadData;
}

// bytesLeft counts down from 6: after this byte, 5 to 2 left mean an ID
// byte, 1 and 0 the CRC, high byte first.
const SectorRecord* MfmDecoder::readIdByte(uint8_t byte) {
  --bytesLeft;
  switch (bytesLeft) {
    case 5: current.track = byte; break;
    case 4: current.side = byte; break;
    case 3: current.sector = byte; break;
    case 2: current.sizeCode = byte; break;
    case 1: current.crcRead = byte; return nullptr;
    default: {
      finishRecord(byte);
      const bool dataFollows = current.crcOk && current.sizeCode < kSizeCodeLimit;
      parserState = dataFollows ? SeekDataSync : SeekSync;
      return &current;
    }
  }
  crc = crcStep(crc, byte);
  return nullptr;
}

const SectorRecord* MfmDecoder::readDataByte(uint8_t byte) {
  --bytesLeft;
  if (bytesLeft >= kCrcBytes) {
    if (keepRecordData) current.data.push_back(byte);
    crc = crcStep(crc, byte);
    return nullptr;
  }
  if (bytesLeft == 1) {
    current.crcRead = byte;
    return nullptr;
  }
  finishRecord(byte);
  parserState = SeekSync;
  return &current;
}

bool MfmDecoder::waitingForSync() const {
  return parserState == SeekSync || parserState == SeekDataSync;
}

uint32_t MfmDecoder::recordDataAhead(uint32_t limit) const {
  if (parserState == ReadAmigaSector) return amigaBytesAhead(limit);
  if (parserState != ReadData || bytesLeft <= kCrcBytes) return 0;
  return std::min(bytesLeft - kCrcBytes, limit);
}

void MfmDecoder::readDataBytes(const uint8_t* bytes, uint32_t n) {
  if (parserState == ReadAmigaSector) return readAmigaBytes(bytes, n);
  if (keepRecordData) current.data.insert(current.data.end(), bytes, bytes + n);
  crc = crcUpdate(crc, bytes, n);
  bytesLeft -= n;
}

// The second CRC byte: the CRC as read is complete and can be checked.
void MfmDecoder::finishRecord(uint8_t lowCrcByte) {
  current.crcRead = static_cast<uint16_t>((current.crcRead << 8) | lowCrcByte);
  current.crcComputed = crc;
  current.crcOk = current.crcRead == current.crcComputed;
}
