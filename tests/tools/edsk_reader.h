// A reader of Extended DSK images for the tests, written from the format's
// description apart from the writer, so that the two check each other.
#ifndef TESTS_TOOLS_EDSK_READER_H_
#define TESTS_TOOLS_EDSK_READER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brantor_tools::tool_tests {

struct EdskSector {
  uint8_t c = 0, h = 0, r = 0, n = 0, st1 = 0, st2 = 0;
  std::vector<uint8_t> data;
};

struct EdskTrack {
  uint8_t cylinder = 0;
  uint8_t side = 0;
  uint8_t sizeCode = 0;
  std::vector<EdskSector> sectors;
};

struct Edsk {
  uint32_t cylinders = 0;
  uint32_t sides = 0;
  std::vector<std::optional<EdskTrack>> tracks;  // cylinder * sides + side; empty: unformatted
};

// Returns what is wrong, or an empty string.
std::string readEdsk(const std::vector<uint8_t>& file, Edsk& out);

}  // namespace brantor_tools::tool_tests

#endif  // TESTS_TOOLS_EDSK_READER_H_
