// An MFM encoder for tests and benchmarks: cells from data bytes and sync
// patterns, written as a controller writes them. It builds on the program's
// CRC-16; the helper tools carry an encoder of their own on purpose, so that
// their round trips check the program against an independent one.

#ifndef SUPPORT_MFM_WRITER_H_
#define SUPPORT_MFM_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "mfm/crc16.h"

namespace mfm_test {

// One cell per element, 0 or 1, earliest first.
using Cells = std::vector<uint8_t>;

// The sync patterns as written on disk.
constexpr uint16_t kA1Pattern = 0x4489;
constexpr uint16_t kC2Pattern = 0x5224;

// MFM encoder: a clock cell is 1 only when the data bits on both sides of it
// are 0. Sync patterns go in as their 16 cells, missing clock and all.
class MfmWriter {
 public:
  MfmWriter& bytes(std::initializer_list<uint8_t> data) {
    for (uint8_t b : data) byte(b);
    return *this;
  }
  MfmWriter& bytes(const std::vector<uint8_t>& data) {
    for (uint8_t b : data) byte(b);
    return *this;
  }
  MfmWriter& repeat(uint8_t value, size_t count) {
    for (size_t i = 0; i < count; ++i) byte(value);
    return *this;
  }
  MfmWriter& byte(uint8_t value) {
    for (int bit = 7; bit >= 0; --bit) {
      const bool data = (value >> bit) & 1;
      cells_.push_back(!lastData_ && !data);
      cells_.push_back(data);
      lastData_ = data;
    }
    return *this;
  }
  MfmWriter& syncA1(int count = 1) {
    for (int i = 0; i < count; ++i) pattern(kA1Pattern);
    return *this;
  }
  MfmWriter& syncC2(int count = 1) {
    for (int i = 0; i < count; ++i) pattern(kC2Pattern);
    return *this;
  }
  // 16 cells exactly as given, earliest in bit 15.
  MfmWriter& pattern(uint16_t cells) {
    for (int bit = 15; bit >= 0; --bit) cells_.push_back((cells >> bit) & 1);
    lastData_ = cells & 1;
    return *this;
  }
  MfmWriter& cells(const Cells& raw) {
    cells_.insert(cells_.end(), raw.begin(), raw.end());
    if (!raw.empty()) lastData_ = raw.back();
    return *this;
  }
  const Cells& cells() const { return cells_; }

 private:
  Cells cells_;
  bool lastData_ = false;
};

// The CRC a record carries: over A1 A1 A1, the mark and the record's bytes.
inline uint16_t recordCrc(uint8_t mark, const std::vector<uint8_t>& bytes) {
  uint16_t crc = 0xFFFF;
  for (uint8_t b : {uint8_t{0xA1}, uint8_t{0xA1}, uint8_t{0xA1}, mark}) crc = crcStep(crc, b);
  for (uint8_t b : bytes) crc = crcStep(crc, b);
  return crc;
}

// Three A1 syncs, the mark, the bytes and the CRC (XORed with `crcFault` to
// spoil it).
inline MfmWriter& writeMarkedRecord(MfmWriter& writer, uint8_t mark,
                                    const std::vector<uint8_t>& bytes, uint16_t crcFault = 0) {
  const uint16_t crc = recordCrc(mark, bytes) ^ crcFault;
  writer.syncA1(3).byte(mark).bytes(bytes);
  return writer.byte(static_cast<uint8_t>(crc >> 8)).byte(static_cast<uint8_t>(crc));
}

// One record as a controller writes it: gap, 00 run, then the marked record.
inline MfmWriter& writeRecord(MfmWriter& writer, uint8_t mark, const std::vector<uint8_t>& bytes,
                              uint16_t crcFault = 0) {
  writer.repeat(0x4E, 8).repeat(0x00, 12);
  return writeMarkedRecord(writer, mark, bytes, crcFault);
}

}  // namespace mfm_test

#endif  // SUPPORT_MFM_WRITER_H_
