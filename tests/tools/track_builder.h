// Hand-built UDI tracks, byte by byte with their sync flags, for the tests of
// how tracks are read and repaired.
#ifndef TESTS_TOOLS_TRACK_BUILDER_H_
#define TESTS_TOOLS_TRACK_BUILDER_H_

#include <cstdint>
#include <vector>

#include "udi/crc16.h"
#include "udi/udi_image.h"

namespace brantor_tools::tool_tests {

// A byte and whether the image flags it as a sync byte.
struct Flagged {
  uint8_t value;
  bool sync = false;
};

class TrackBuilder {
 public:
  TrackBuilder& put(uint8_t value, size_t count = 1) { return add(value, count, false); }
  TrackBuilder& flagged(uint8_t value, size_t count = 1) { return add(value, count, true); }
  TrackBuilder& put(const std::vector<Flagged>& bytes) {
    for (const Flagged& b : bytes) add(b.value, 1, b.sync);
    return *this;
  }
  // Three flagged A1 bytes, as a controller writes the run.
  TrackBuilder& sync() { return flagged(0xA1, 3); }
  // The mark, the body and the record's CRC (spoiled on request).
  TrackBuilder& record(uint8_t mark, const std::vector<uint8_t>& body, bool goodCrc = true) {
    put(mark);
    for (uint8_t b : body) put(b);
    uint16_t crc = recordCrc(mark, body.data(), body.size());
    if (!goodCrc) crc ^= 0x0101;
    return put(static_cast<uint8_t>(crc >> 8)).put(static_cast<uint8_t>(crc & 0xFF));
  }
  TrackBuilder& id(uint8_t track, uint8_t side, uint8_t sector, uint8_t size,
                   bool goodCrc = true) {
    return record(0xFE, {track, side, sector, size}, goodCrc);
  }
  // The 00 bytes a controller writes before a sync run, and the run.
  TrackBuilder& lead() { return put(0x00, 12).sync(); }
  size_t size() const { return track_.bytes.size(); }
  const UdiTrack& track() const { return track_; }

 private:
  TrackBuilder& add(uint8_t value, size_t count, bool sync) {
    track_.bytes.insert(track_.bytes.end(), count, value);
    track_.sync.insert(track_.sync.end(), count, sync ? 1 : 0);
    return *this;
  }
  UdiTrack track_;
};

}  // namespace brantor_tools::tool_tests

#endif  // TESTS_TOOLS_TRACK_BUILDER_H_
