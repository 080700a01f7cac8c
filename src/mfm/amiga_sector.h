// Amiga sectors as the record parser frames them, and what they hold.
//
// A track is written in one go: its sectors follow one another, each
// 00 00 (cells AAAA AAAA), the sync 4489 4489 (A1 A1 with a clock left out,
// as before IBM marks), then 540 bytes framed from its syncs:
//   info: format FF, track (cylinder * 2 + head), sector, sectors to the gap
//   16 bytes of label, the header checksum, the data checksum, 512 bytes.
// Each part is written as its odd bits and then its even bits, both MFM
// encoded: a framed byte of the odd half holds bits 7, 5, 3, 1 of two bytes
// of the part, the earlier byte in its high nibble. A checksum is the XOR of
// the part's MFM longwords (info and label for the header, the data for the
// data) masked with 0x55555555, itself stored as a part of four bytes.
#ifndef MFM_AMIGA_SECTOR_H_
#define MFM_AMIGA_SECTOR_H_

#include <array>
#include <cstdint>
#include <vector>

#include "mfm/sector_record.h"

// The mark of the records the parser finds with RecordFormat::kAmiga; their
// `data` holds the kAmigaSectorBytes framed after the syncs, as read.
constexpr uint8_t kAmigaSectorMark = 0x00;

constexpr uint32_t kAmigaInfoBytes = 4;
constexpr uint32_t kAmigaLabelBytes = 16;
constexpr uint32_t kAmigaChecksumBytes = 4;
constexpr uint32_t kAmigaDataBytes = 512;
constexpr uint32_t kAmigaSectorBytes =
    kAmigaInfoBytes + kAmigaLabelBytes + 2 * kAmigaChecksumBytes + kAmigaDataBytes;

// The format byte of every AmigaDOS sector's info.
constexpr uint8_t kAmigaFormat = 0xFF;

struct AmigaSector {
  // The first cell of the sync A1 it follows, in the decoded stretch. Of
  // 4489 4489 that is the second: 00 00 and the first sync hold the C2
  // pattern out of phase, which frames the first sync as another byte.
  int32_t cellIndex = 0;
  uint32_t byteOffset = 0;  // index of its first byte after the syncs
  uint8_t format = 0;
  uint8_t track = 0;        // cylinder * 2 + head
  uint8_t sector = 0;
  uint8_t sectorsToGap = 0;
  std::array<uint8_t, kAmigaLabelBytes> label{};
  uint32_t headerChecksumRead = 0;
  uint32_t headerChecksumComputed = 0;
  uint32_t dataChecksumRead = 0;
  uint32_t dataChecksumComputed = 0;
  std::vector<uint8_t> data;  // kAmigaDataBytes
  bool whole = false;         // the record held all its bytes; else nothing above is set

  bool headerOk() const { return whole && headerChecksumRead == headerChecksumComputed; }
  bool dataOk() const { return whole && dataChecksumRead == dataChecksumComputed; }
};

// The sector a record of mark kAmigaSectorMark holds; not whole when the
// record's data was not kept (MfmDecoder::keepRecordData off).
AmigaSector decodeAmigaSector(const SectorRecord& record);

// The checksum of a part from its framed bytes (odd half then even half).
// REQUIRES: `n` even.
uint32_t amigaChecksum(const uint8_t* framed, uint32_t n);

// Bytes of a part from its framed odd and even halves, `n` bytes each half,
// into `out` (2 * n bytes).
void joinOddEven(const uint8_t* odd, const uint8_t* even, uint32_t n, uint8_t* out);

#endif  // MFM_AMIGA_SECTOR_H_
