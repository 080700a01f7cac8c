// libFuzzer target for the numbers and track lists of the command line:
// any text reads without undefined behaviour and gives what a plain
// reading of it gives.
//
// Input: 1 byte choosing the side (0, 1, 2 or an unknown one), then the text.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cli/number_text.h"
#include "cli/settings.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// The value of an atoi-like reading, modulo 2^32, by another route: the
// decimal digits are reduced one by one in 64 bits.
uint32_t plainInteger(const std::string& text) {
  size_t p = 0;
  while (p < text.size() && (text[p] == ' ' || (text[p] >= '\t' && text[p] <= '\r'))) ++p;
  const bool negative = p < text.size() && text[p] == '-';
  if (p < text.size() && (text[p] == '-' || text[p] == '+')) ++p;
  uint64_t value = 0;
  for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
    value = (value * 10 + static_cast<uint64_t>(text[p] - '0')) % (uint64_t{1} << 32);
  }
  return static_cast<uint32_t>(negative ? (uint64_t{1} << 32) - value : value);
}

void checkNumbers(const std::string& text) {
  check(readInteger(text.c_str()) == plainInteger(text));
  const double wide = std::strtod(text.c_str(), nullptr);
  const float narrow = readFloat(text.c_str());
  if (std::isnan(wide)) {
    check(std::isnan(narrow));
  } else if (std::fabs(wide) <= 3.0e38) {
    check(narrow == static_cast<float>(wide));
  } else {
    check(std::fabs(narrow) >= 3.0e38f && std::signbit(narrow) == std::signbit(wide));
  }
}

// Which slots a track list marks, worked out item by item from the text.
std::array<uint8_t, kTrackSlots> plainSelection(const std::string& list, int side) {
  std::array<uint8_t, kTrackSlots> marked{};
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    const std::string item = list.substr(start, end - start);
    const size_t dash = item.find('-');
    const unsigned first = plainInteger(item.substr(0, dash)) & 0xFF;
    const unsigned last =
        dash == std::string::npos ? first : plainInteger(item.substr(dash + 1)) & 0xFF;
    for (unsigned track = first; track <= last; ++track) {
      if (side != 1) marked[track * 2] = side == 0 || side == 2;
      if (side != 0) marked[track * 2 + 1] = side == 1 || side == 2;
    }
    start = end + 1;
  }
  return marked;
}

void checkTrackList(const std::string& list, int side) {
  Settings settings;
  settings.parseTrackList(list, side);
  check(settings.trackSelection == plainSelection(list, side));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const int kSides[] = {0, 1, 2, 7};
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  // The command line never holds a NUL: the number readers stop at one.
  const std::string argument = text.substr(0, text.find('\0'));
  checkNumbers(argument);
  checkTrackList(argument, kSides[data[0] & 3]);
  return 0;
}
