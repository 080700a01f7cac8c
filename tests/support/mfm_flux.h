// Builds flux for tests: MFM cells of chosen bytes, and the intervals that
// carry those cells at a chosen scale.

#ifndef SUPPORT_MFM_FLUX_H_
#define SUPPORT_MFM_FLUX_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testing_flux {

// With 8 MHz ticks and 2 us cells every cell is 16 ticks.
constexpr uint32_t kSampleRate = 8000000;
constexpr float kBitWindow = 2e-6f;
constexpr uint32_t kTicksPerCell = 16;

// One byte to write: `sync` A1 and C2 bytes get their missing clock cell.
struct MfmByte {
  uint8_t value;
  bool sync = false;
};

inline std::vector<MfmByte> plain(const std::vector<uint8_t>& bytes) {
  std::vector<MfmByte> out;
  for (uint8_t b : bytes) out.push_back({b, false});
  return out;
}

inline void append(std::vector<MfmByte>& to, const std::vector<MfmByte>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// MFM cells, earliest first: a clock cell is 1 only between two 0 data
// cells. The sync bytes drop one clock cell (A1 -> 0x4489, C2 -> 0x5224).
inline std::vector<bool> mfmCells(const std::vector<MfmByte>& bytes, bool previousData = false) {
  std::vector<bool> cells;
  for (const MfmByte& b : bytes) {
    for (int bit = 7; bit >= 0; --bit) {
      bool data = (b.value >> bit) & 1;
      bool clock = !previousData && !data;
      if (b.sync && b.value == 0xA1 && bit == 2) clock = false;
      if (b.sync && b.value == 0xC2 && bit == 3) clock = false;
      cells.push_back(clock);
      cells.push_back(data);
      previousData = data;
    }
  }
  return cells;
}

// The intervals between the 1 cells: each 1 opens an interval that lasts
// until the next 1. Leading 0 cells are dropped; the cells after the last 1
// close with it in the final interval.
inline std::vector<uint8_t> intervalsOf(const std::vector<bool>& cells,
                                        uint32_t ticksPerCell = kTicksPerCell) {
  std::vector<uint8_t> intervals;
  size_t i = 0;
  while (i < cells.size() && !cells[i]) ++i;
  while (i < cells.size()) {
    size_t length = 1;
    while (i + length < cells.size() && !cells[i + length]) ++length;
    intervals.push_back(static_cast<uint8_t>(length * ticksPerCell));
    i += length;
  }
  return intervals;
}

inline std::vector<uint8_t> mfmIntervals(const std::vector<MfmByte>& bytes) {
  return intervalsOf(mfmCells(bytes));
}

}  // namespace testing_flux

#endif  // SUPPORT_MFM_FLUX_H_
