// Builds VRX capture files byte by byte for tests.
//
//   VrxBuilder vrx;
//   vrx.record(1000000, 3, 1, {{10, 20}, {30}}, {40});  // two revolutions and a tail
//   vrx.append({0xAA, 0xBB});                            // stray bytes after it
//   vrx.writeFile(dir.file("disk.vrx"));
//
// `header` writes a record's header and lengths without interval data, so a
// test can declare lengths that the bytes after it do not match.

#ifndef SUPPORT_VRX_BUILDER_H_
#define SUPPORT_VRX_BUILDER_H_

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

class VrxBuilder {
 public:
  using Bytes = std::vector<uint8_t>;

  // "VRX0", rate, track, side, revolution count, the lengths and the tail length.
  VrxBuilder& header(uint32_t sampleRate, uint8_t track, uint8_t side,
                     const std::vector<uint32_t>& revolutionLengths, uint32_t tailLength) {
    append({'V', 'R', 'X', '0'});
    appendU32(sampleRate);
    append({track, side, static_cast<uint8_t>(revolutionLengths.size())});
    for (uint32_t length : revolutionLengths) appendU32(length);
    appendU32(tailLength);
    return *this;
  }

  // A complete record: lengths taken from the revolutions and the tail given.
  VrxBuilder& record(uint32_t sampleRate, uint8_t track, uint8_t side,
                     const std::vector<Bytes>& revolutions, const Bytes& tail = {}) {
    std::vector<uint32_t> lengths;
    for (const Bytes& revolution : revolutions) lengths.push_back(static_cast<uint32_t>(revolution.size()));
    header(sampleRate, track, side, lengths, static_cast<uint32_t>(tail.size()));
    for (const Bytes& revolution : revolutions) append(revolution);
    return append(tail);
  }

  VrxBuilder& append(const Bytes& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
  }

  VrxBuilder& appendU32(uint32_t value) {
    return append({static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                   static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)});
  }

  const Bytes& bytes() const { return bytes_; }

  // Writes the bytes built so far to `path`, replacing the file. True on success.
  bool writeFile(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes_.data()),
              static_cast<std::streamsize>(bytes_.size()));
    return static_cast<bool>(out);
  }

 private:
  Bytes bytes_;
};

#endif  // SUPPORT_VRX_BUILDER_H_
