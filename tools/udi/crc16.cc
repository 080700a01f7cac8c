#include "udi/crc16.h"

#include <array>

namespace brantor_tools {
namespace {

// Tables of the register's steps, each entry worked out bit by bit with
// crc16Step: the converter has tables of its own, and the tools exist to
// check it with a second, independent computation.
//
// Eight steps shift the register left by a byte and XOR in what its high
// byte gives; the steps are linear, so those over eight bytes are the XOR
// of the steps of each byte in its place: the k-th pair of bytes enters the
// register after 2k bytes' steps and goes through the rest. Eight bytes at
// a time make the chain each byte waits on eight times shorter.
struct StepTables {
  std::array<uint16_t, 256> oneHigh{};    // 8 steps of the byte as high byte
  std::array<uint16_t, 256> twoLow{};     // 16 steps of it as low byte
  std::array<uint16_t, 256> twoHigh{};    // 16 steps of it as high byte
  std::array<uint16_t, 256> fourLow{};    // 32 steps of it as low byte
  std::array<uint16_t, 256> fourHigh{};   // 32 steps of it as high byte
  std::array<uint16_t, 256> sixLow{};     // 48 steps of it as low byte
  std::array<uint16_t, 256> sixHigh{};    // 48 steps of it as high byte
  std::array<uint16_t, 256> eightLow{};   // 64 steps of it as low byte
  std::array<uint16_t, 256> eightHigh{};  // 64 steps of it as high byte
};

uint16_t steps(uint16_t crc, int bytes) {
  for (int i = 0; i < bytes; ++i) crc = crc16Step(crc, 0);
  return crc;
}

const StepTables& tables() {
  static const StepTables t = [] {
    StepTables made;
    for (uint16_t v = 0; v < 256; ++v) {
      const auto high = static_cast<uint16_t>(v << 8);
      made.oneHigh[v] = steps(high, 1);
      made.twoLow[v] = steps(v, 2);
      made.twoHigh[v] = steps(high, 2);
      made.fourLow[v] = steps(v, 4);
      made.fourHigh[v] = steps(high, 4);
      made.sixLow[v] = steps(v, 6);
      made.sixHigh[v] = steps(high, 6);
      made.eightLow[v] = steps(v, 8);
      made.eightHigh[v] = steps(high, 8);
    }
    return made;
  }();
  return t;
}

}  // namespace

uint16_t crc16Step(uint16_t crc, uint8_t byte) {
  crc = static_cast<uint16_t>(crc ^ (byte << 8));
  for (int bit = 0; bit < 8; ++bit) {
    const bool top = (crc & 0x8000) != 0;
    crc = static_cast<uint16_t>(crc << 1);
    if (top) crc ^= 0x1021;
  }
  return crc;
}

uint16_t crc16(const uint8_t* data, size_t size, uint16_t crc) {
  const StepTables& t = tables();
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const auto x = static_cast<uint16_t>(crc ^ (data[i] << 8 | data[i + 1]));
    crc = static_cast<uint16_t>(t.eightHigh[x >> 8] ^ t.eightLow[x & 0xFF] ^
                                t.sixHigh[data[i + 2]] ^ t.sixLow[data[i + 3]] ^
                                t.fourHigh[data[i + 4]] ^ t.fourLow[data[i + 5]] ^
                                t.twoHigh[data[i + 6]] ^ t.twoLow[data[i + 7]]);
  }
  for (; i + 4 <= size; i += 4) {
    // The first two bytes go into the register, the last two pass through
    // their own steps; the register's 32 steps shift it out whole.
    const auto x = static_cast<uint16_t>(crc ^ (data[i] << 8 | data[i + 1]));
    crc = static_cast<uint16_t>(t.fourHigh[x >> 8] ^ t.fourLow[x & 0xFF] ^
                                t.twoHigh[data[i + 2]] ^ t.twoLow[data[i + 3]]);
  }
  for (; i < size; ++i)
    crc = static_cast<uint16_t>(crc << 8 ^ t.oneHigh[(crc >> 8 ^ data[i]) & 0xFF]);
  return crc;
}

uint16_t recordCrc(uint8_t mark, const uint8_t* body, size_t size) {
  const uint8_t head[4] = {0xA1, 0xA1, 0xA1, mark};
  return crc16(body, size, crc16(head, sizeof head));
}

}  // namespace brantor_tools
