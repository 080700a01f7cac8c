// An Amiga sector writer for the decoder's tests, written the way the
// format is described, longword by longword: each longword of a part split
// into (x >> 1) & 0x55555555 and x & 0x55555555, the checksums the XOR of
// those, and the split longwords MFM encoded with their clock cells.

#ifndef SUPPORT_AMIGA_WRITER_H_
#define SUPPORT_AMIGA_WRITER_H_

#include <cstdint>
#include <vector>

#include "support/mfm_writer.h"

namespace mfm_test {

struct AmigaSectorPlan {
  uint8_t track = 0;  // cylinder * 2 + head
  uint8_t sector = 0;
  uint8_t sectorsToGap = 11;
  std::vector<uint8_t> label = std::vector<uint8_t>(16, 0);
  std::vector<uint8_t> data = std::vector<uint8_t>(512, 0);
  uint32_t headerFault = 0;  // XORed into the header checksum written
  uint32_t dataFault = 0;    // XORed into the data checksum written
};

inline std::vector<uint32_t> longwordsOf(const std::vector<uint8_t>& bytes) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i + 3 < bytes.size(); i += 4)
    out.push_back(uint32_t{bytes[i]} << 24 | uint32_t{bytes[i + 1]} << 16 |
                  uint32_t{bytes[i + 2]} << 8 | bytes[i + 3]);
  return out;
}

// The odd halves of a part's longwords, then the even halves.
inline std::vector<uint32_t> splitPart(const std::vector<uint32_t>& part) {
  std::vector<uint32_t> out;
  for (uint32_t x : part) out.push_back((x >> 1) & 0x55555555u);
  for (uint32_t x : part) out.push_back(x & 0x55555555u);
  return out;
}

inline uint32_t checksumOf(const std::vector<uint32_t>& split) {
  uint32_t sum = 0;
  for (uint32_t x : split) sum ^= x;
  return sum & 0x55555555u;
}

// A split longword's 16 data bits (bits 30, 28, ... 0) go out as two bytes.
inline void writeSplit(MfmWriter& writer, uint32_t split) {
  uint32_t bits = 0;
  for (int b = 30; b >= 0; b -= 2) bits = bits << 1 | ((split >> b) & 1u);
  writer.byte(static_cast<uint8_t>(bits >> 8)).byte(static_cast<uint8_t>(bits));
}

// 00 00, 4489 4489 and the sector.
inline MfmWriter& writeAmigaSector(MfmWriter& writer, const AmigaSectorPlan& plan) {
  const uint32_t info = 0xFFu << 24 | uint32_t{plan.track} << 16 | uint32_t{plan.sector} << 8 |
                        plan.sectorsToGap;
  std::vector<uint32_t> header = splitPart({info});
  const std::vector<uint32_t> label = splitPart(longwordsOf(plan.label));
  header.insert(header.end(), label.begin(), label.end());
  const std::vector<uint32_t> data = splitPart(longwordsOf(plan.data));
  writer.repeat(0x00, 2).syncA1(2);
  for (uint32_t x : header) writeSplit(writer, x);
  for (uint32_t x : splitPart({checksumOf(header) ^ plan.headerFault})) writeSplit(writer, x);
  for (uint32_t x : splitPart({checksumOf(data) ^ plan.dataFault})) writeSplit(writer, x);
  for (uint32_t x : data) writeSplit(writer, x);
  return writer;
}

}  // namespace mfm_test

#endif  // SUPPORT_AMIGA_WRITER_H_
