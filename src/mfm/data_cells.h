// The data cells of MFM frames: of a frame's 16 cells, clock and data in
// turn, the data cells are bits 14, 12, ... 0, and make its byte.

#ifndef MFM_DATA_CELLS_H_
#define MFM_DATA_CELLS_H_

#include <array>
#include <cstdint>

namespace mfm_cells {

// The data cells of a byte of cells (bits 6, 4, 2, 0) as four bits.
constexpr std::array<uint8_t, 256> kDataCells = [] {
  std::array<uint8_t, 256> table{};
  for (unsigned cells = 0; cells < 256; ++cells) {
    for (int bit = 3; bit >= 0; --bit) {
      table[cells] = static_cast<uint8_t>(table[cells] << 1 | ((cells >> (2 * bit)) & 1));
    }
  }
  return table;
}();

}  // namespace mfm_cells

// The data cells of a frame (bits 14, 12, ... 0) as a byte, earliest first.
inline uint8_t dataCellsOf(uint16_t frame) {
  return static_cast<uint8_t>(mfm_cells::kDataCells[frame >> 8] << 4 |
                              mfm_cells::kDataCells[frame & 0xFF]);
}

// dataCellsOf of `n` frames stored high byte first, into `out`, on the path
// the run takes (vector_path.h).
void pressDataCells(const uint8_t* frames, uint32_t n, uint8_t* out);

#endif  // MFM_DATA_CELLS_H_
