// One ID or data record as the record parser found it on a track.
// A value: copies own their data bytes.

#ifndef MFM_SECTOR_RECORD_H_
#define MFM_SECTOR_RECORD_H_

#include <cstdint>
#include <vector>

constexpr uint8_t kIdMark = 0xFE;
constexpr uint8_t kDataMark = 0xFB;
constexpr uint8_t kDeletedDataMark = 0xF8;

// Data bytes of a sector with size code 0 to 3.
constexpr uint32_t sectorSize(uint8_t sizeCode) { return 128u << sizeCode; }

struct SectorRecord {
  int32_t cellIndex = 0;    // first cell of the mark byte in the decoded stretch
  uint32_t byteOffset = 0;  // index of the first byte after the mark
  uint8_t mark = 0;
  // From the ID record; a data record carries those of the good ID before it.
  uint8_t track = 0;
  uint8_t side = 0;
  uint8_t sector = 0;
  uint8_t sizeCode = 0;
  std::vector<uint8_t> data;  // data records only: sectorSize(sizeCode) bytes
  uint16_t crcRead = 0;       // as read, first byte high
  uint16_t crcComputed = 0;   // over A1 A1 A1, the mark and the record's bytes
  bool crcOk = false;

  bool operator==(const SectorRecord&) const = default;
};

#endif  // MFM_SECTOR_RECORD_H_
