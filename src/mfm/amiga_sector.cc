/*
 * Turns the 540 framed bytes of a sector record into its fields, undoing the split into odd and
 * even bits. decodeAmigaSector finds each part by a fixed offset and rejoins its halves, while the
 * checksums are computed from the framed bytes, before any joining. A checksum that differs does
 * not stop the decoding: the read and computed values are both stored for the caller to compare.
 */
#include "mfm/amiga_sector.h"

#include <cassert>

namespace {

// Where each part's framed halves lie among the sector's bytes.
constexpr uint32_t kInfoAt = 0;
// The offsets come to 4 for the label, 20 and 24 for the checksums and 28 for the data, which ends
// at 540.
constexpr uint32_t kLabelAt = kInfoAt + kAmigaInfoBytes;
constexpr uint32_t kHeaderChecksumAt = kLabelAt + kAmigaLabelBytes;
constexpr uint32_t kDataChecksumAt = kHeaderChecksumAt + kAmigaChecksumBytes;
constexpr uint32_t kDataAt = kDataChecksumAt + kAmigaChecksumBytes;
static_assert(kDataAt + kAmigaDataBytes == kAmigaSectorBytes);

// Four bits spread to the even bits of a byte: abcd -> 0a0b0c0d.
constexpr uint8_t spread4(uint32_t nibble) {
  return static_cast<uint8_t>((nibble & 8) << 3 | (nibble & 4) << 2 | (nibble & 2) << 1 |
                              (nibble & 1));
}

// Sixteen bits spread to the even bits of a longword.
constexpr uint32_t spread16(uint32_t x) {
  x &= 0xFFFF;
  // Each step halves the groups and opens a gap between them: 0x8001 becomes 0x00800001,
  // 0x08000001, 0x20000001 and last 0x40000001.
  x = (x | x << 8) & 0x00FF00FF;
  x = (x | x << 4) & 0x0F0F0F0F;
  x = (x | x << 2) & 0x33333333;
  x = (x | x << 1) & 0x55555555;
  return x;
}
static_assert(spread16(0xFFFF) == 0x55555555 && spread16(0x8001) == 0x40000001);

uint32_t bigEndian32(const uint8_t* b) {
  return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

// A part of 2 * half bytes from its framed halves.
void joinPart(const uint8_t* framed, uint32_t half, uint8_t* out) {
  joinOddEven(framed, framed + half, half, out);
}

}  // namespace

void joinOddEven(const uint8_t* odd, const uint8_t* even, uint32_t n, uint8_t* out) {
  for (uint32_t k = 0; k < n; ++k) {
    // The odd half supplies bits 7, 5, 3, 1 and the even half bits 6, 4, 2, 0. Odd F0 with even 0F
    // gives AA, then 55. `out` must not overlap the halves, since it is written while they are
    // still being read.
    out[2 * k] = static_cast<uint8_t>(spread4(odd[k] >> 4) << 1 | spread4(even[k] >> 4));
    out[2 * k + 1] = static_cast<uint8_t>(spread4(odd[k] & 15) << 1 | spread4(even[k] & 15));
  }
}

// A framed byte pair is the data half of one MFM longword.
uint32_t amigaChecksum(const uint8_t* framed, uint32_t n) {
  assert(n % 2 == 0);
  uint32_t sum = 0;
  // Spreading bits distributes over XOR, so the pairs are summed packed and spread once at the
  // end: FF00 and 0F00 sum to F000, giving 0x55000000.
  for (uint32_t k = 0; k + 1 < n; k += 2) sum ^= uint32_t{framed[k]} << 8 | framed[k + 1];
  return spread16(sum);
}

AmigaSector decodeAmigaSector(const SectorRecord& record) {
  AmigaSector s;
  s.cellIndex = record.cellIndex;
  s.byteOffset = record.byteOffset;
  const std::vector<uint8_t>& raw = record.data;
  // Only the position is filled in by now; `whole` stays false, so headerOk and dataOk both fail.
  if (raw.size() != kAmigaSectorBytes) return s;
  s.whole = true;
  uint8_t info[kAmigaInfoBytes];
  joinPart(raw.data() + kInfoAt, kAmigaInfoBytes / 2, info);
  s.format = info[0];
  s.track = info[1];
  s.sector = info[2];
  s.sectorsToGap = info[3];
  joinPart(raw.data() + kLabelAt, kAmigaLabelBytes / 2, s.label.data());
  uint8_t sum[kAmigaChecksumBytes];
  joinPart(raw.data() + kHeaderChecksumAt, kAmigaChecksumBytes / 2, sum);
  s.headerChecksumRead = bigEndian32(sum);
  s.headerChecksumComputed = amigaChecksum(raw.data() + kInfoAt, kHeaderChecksumAt - kInfoAt);
  joinPart(raw.data() + kDataChecksumAt, kAmigaChecksumBytes / 2, sum);
  s.dataChecksumRead = bigEndian32(sum);
  s.dataChecksumComputed = amigaChecksum(raw.data() + kDataAt, kAmigaDataBytes);
  s.data.resize(kAmigaDataBytes);
  joinPart(raw.data() + kDataAt, kAmigaDataBytes / 2, s.data.data());
  return s;
}
