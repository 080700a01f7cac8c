#include "mfm/data_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "support/vector_paths.h"

namespace {

// A frame's data cells one at a time: cells 14, 12, ... 0, the first highest.
uint8_t dataCellsOneByOne(uint16_t frame) {
  uint8_t data = 0;
  for (int cell = 14; cell >= 0; cell -= 2) data = static_cast<uint8_t>(data << 1 | ((frame >> cell) & 1));
  return data;
}

class DataCellsTest : public vector_test::OnEveryPath {};
INSTANTIATE_TEST_SUITE_P(EveryPath, DataCellsTest, testing::ValuesIn(kVectorPaths),
                         vector_test::pathName);

// Every frame, in random order, pressed at every length around the widths
// (16 frames, 4, 1) from unaligned starts, with the byte past the last one
// left alone.
TEST_P(DataCellsTest, PressesEveryFrameAsOneAtATime) {
  std::vector<uint16_t> order(65536);
  for (uint32_t f = 0; f < order.size(); ++f) order[f] = static_cast<uint16_t>(f);
  std::shuffle(order.begin(), order.end(), std::mt19937(17));
  std::vector<uint8_t> frames;
  for (uint16_t f : order) {
    frames.push_back(static_cast<uint8_t>(f >> 8));
    frames.push_back(static_cast<uint8_t>(f));
  }
  std::vector<uint8_t> out(order.size() + 1);
  for (uint32_t start : {0u, 1u, 3u}) {
    for (uint32_t n : {0u, 1u, 3u, 4u, 15u, 16u, 17u, 31u, 33u, 256u, 65533u}) {
      std::fill(out.begin(), out.end(), 0xA5);
      pressDataCells(frames.data() + 2 * start, n, out.data());
      for (uint32_t k = 0; k < n; ++k) {
        ASSERT_EQ(out[k], dataCellsOneByOne(order[start + k]))
            << "frame " << order[start + k] << ", " << k << " of " << n;
      }
      EXPECT_EQ(out[n], 0xA5) << n << " frames";
    }
  }
}

TEST(DataCellsOfTest, AreTheFramesEvenCells) {
  for (uint32_t f = 0; f < 65536; ++f) {
    ASSERT_EQ(dataCellsOf(static_cast<uint16_t>(f)), dataCellsOneByOne(static_cast<uint16_t>(f)));
  }
}

}  // namespace
