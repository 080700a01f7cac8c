// MFM fixtures for tests: the cells of mfm_writer.h packed and unpacked, and
// the flux intervals that carry them.

#ifndef SUPPORT_MFM_FLUX_H_
#define SUPPORT_MFM_FLUX_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "support/mfm_writer.h"

namespace mfm_test {

// 8 MHz samples and a 2 us window: 0.0625 cells per tick, 16 ticks a cell.
constexpr uint32_t kRate = 8000000;
constexpr float kWindow = 2e-6f;
constexpr uint32_t kTicksPerCell = 16;

// Earliest cell in bit 7; a partial last byte is left-aligned.
inline std::vector<uint8_t> packCells(const Cells& cells) {
  std::vector<uint8_t> packed((cells.size() + 7) / 8, 0);
  for (size_t i = 0; i < cells.size(); ++i) {
    if (cells[i]) packed[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
  }
  return packed;
}

inline Cells unpackCells(const std::vector<uint8_t>& packed, size_t count) {
  Cells cells;
  for (size_t i = 0; i < count; ++i) cells.push_back((packed[i / 8] >> (7 - i % 8)) & 1);
  return cells;
}

// The intervals that give back `cells` at `ticksPerCell`: one interval from
// each 1 to the next (the last one to the end). The cells must begin with a
// 1, since an interval always starts with one.
inline std::vector<uint8_t> intervalsFor(const Cells& cells, uint32_t ticksPerCell = kTicksPerCell) {
  std::vector<uint8_t> intervals;
  if (cells.empty()) return intervals;
  EXPECT_EQ(cells[0], 1) << "a cell stream made of intervals starts with a 1";
  uint32_t run = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (cells[i] && i > 0) {
      intervals.push_back(static_cast<uint8_t>(run * ticksPerCell));
      run = 0;
    }
    ++run;
    EXPECT_LE(run * ticksPerCell, 255u) << "cell run too long for one interval byte";
  }
  intervals.push_back(static_cast<uint8_t>(run * ticksPerCell));
  return intervals;
}

}  // namespace mfm_test

#endif  // SUPPORT_MFM_FLUX_H_
