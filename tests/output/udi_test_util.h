// Reading back the UDI images the tests write.

#ifndef OUTPUT_UDI_TEST_UTIL_H_
#define OUTPUT_UDI_TEST_UTIL_H_

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct UdiBlock {
  uint8_t type = 0;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> bitmap;
};

struct UdiImage {
  std::vector<uint8_t> file;
  std::vector<UdiBlock> blocks;  // in file order
};

inline uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}

inline std::vector<uint8_t> readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Splits the blocks of `file`; stops at the checksum or at a block that does
// not fit (the tests then see fewer blocks than they expect).
inline UdiImage parseUdi(std::vector<uint8_t> file) {
  UdiImage image;
  image.file = std::move(file);
  const std::vector<uint8_t>& f = image.file;
  if (f.size() < 20) return image;
  size_t at = 16;
  const size_t end = f.size() - 4;
  while (at + 3 <= end) {
    UdiBlock block;
    block.type = f[at];
    size_t length = f[at + 1] | f[at + 2] << 8;
    size_t bitmapLength = (length + 7) / 8;
    if (at + 3 + length + bitmapLength > end) break;
    block.bytes.assign(f.begin() + at + 3, f.begin() + at + 3 + length);
    block.bitmap.assign(f.begin() + at + 3 + length, f.begin() + at + 3 + length + bitmapLength);
    image.blocks.push_back(std::move(block));
    at += 3 + length + bitmapLength;
  }
  return image;
}

#endif  // OUTPUT_UDI_TEST_UTIL_H_
