#include "udi/strict_reader.h"

#include <cstdint>
#include <optional>

#include "udi/crc16.h"

namespace brantor_tools {
namespace {

// A byte as the controller models see it: the value, with 0xFF in the high
// byte when the image flags it as a sync byte (a missing clock).
constexpr uint16_t kFlaggedA1 = 0xFFA1;
constexpr uint16_t kIdMark = 0x00FE;
constexpr uint16_t kGapByte = 0x004E;
constexpr uint16_t kZero = 0x0000;
constexpr uint16_t kFirstDataMark = 0x00F8;
constexpr uint16_t kLastDataMark = 0x00FB;
// How many bytes after an ID's CRC the data mark search reads before it must
// have met the A1 run.
constexpr int kDataMarkWindow = 40;

// The head over a turning track: reads wrap at the end, and passing the last
// byte is passing the index.
class Head {
 public:
  explicit Head(const UdiTrack& track) : track_(track) {}

  uint16_t read() {
    if (at_ >= track_.bytes.size()) at_ = 0;
    const size_t i = at_++;
    if (at_ >= track_.bytes.size()) indexPassed_ = true;
    return static_cast<uint16_t>(track_.bytes[i] | (track_.sync[i] != 0 ? 0xFF00 : 0));
  }
  // Where the byte last read lies.
  size_t last() const { return at_ - 1; }

  struct Place {
    size_t at;
    bool indexPassed;
  };
  Place place() const { return {at_, indexPassed_}; }
  void moveTo(const Place& p) {
    at_ = p.at;
    indexPassed_ = p.indexPassed;
  }
  bool indexPassed() const { return indexPassed_; }

 private:
  const UdiTrack& track_;
  size_t at_ = 0;
  bool indexPassed_ = false;
};

// Reads `count` bytes and the two CRC bytes behind them; false when one of
// the `count` bytes is flagged and `flagsEnd` says that ends the read.
bool readBody(Head& head, size_t count, bool flagsEnd, std::vector<uint8_t>& body,
              uint16_t& crcRead) {
  body.clear();
  for (size_t i = 0; i < count; ++i) {
    const uint16_t b = head.read();
    if (flagsEnd && b > 0xFF) return false;
    body.push_back(static_cast<uint8_t>(b));
  }
  const uint8_t high = static_cast<uint8_t>(head.read());
  const uint8_t low = static_cast<uint8_t>(head.read());
  crcRead = static_cast<uint16_t>(high << 8 | low);
  return true;
}

// One try of the ID search: nothing when the bytes read are not an ID.
std::optional<UdiRecord> tryId(Head& head) {
  if (head.read() != kFlaggedA1) return std::nullopt;
  if (head.read() != kFlaggedA1) return std::nullopt;
  if (head.read() != kFlaggedA1) return std::nullopt;
  if (head.read() != kIdMark) return std::nullopt;
  UdiRecord id;
  id.markIndex = head.last();
  id.mark = 0xFE;
  std::vector<uint8_t> body;
  readBody(head, 4, false, body, id.crcRead);
  id.track = body[0];
  id.side = body[1];
  id.sector = body[2];
  id.sizeCode = body[3];
  id.crcComputed = recordCrc(id.mark, body.data(), body.size());
  return id;
}

// The data mark search behind an ID's CRC; returns the mark, or nothing
// where READ SECTOR would end with "record not found".
std::optional<uint8_t> findDataMark(Head& head) {
  int left = kDataMarkWindow;
  uint16_t b = 0;
  for (; left > 0; --left) {
    b = head.read();
    if (b == kGapByte) continue;
    if (b == kZero) break;
    return std::nullopt;
  }
  for (; left > 0; --left) {
    b = head.read();
    if (b == kZero) continue;
    if (b == kFlaggedA1) break;
    return std::nullopt;
  }
  // A window used up without meeting an A1 asks for the whole run of three.
  for (int more = b == kFlaggedA1 ? 2 : 3; more > 0; --more)
    if (head.read() != kFlaggedA1) return std::nullopt;
  b = head.read();
  if (b < kFirstDataMark || b > kLastDataMark) return std::nullopt;
  return static_cast<uint8_t>(b);
}

// The data phase of READ SECTOR after a good ID: the data record, or
// nothing when the command would not find it.
std::optional<UdiRecord> readData(Head& head, const UdiRecord& id) {
  const std::optional<uint8_t> mark = findDataMark(head);
  if (!mark) return std::nullopt;
  UdiRecord data = id;
  data.markIndex = head.last();
  data.mark = *mark;
  // These controllers take only the low two bits of the size code.
  const size_t length = size_t{128} << (id.sizeCode & 3);
  if (!readBody(head, length, true, data.data, data.crcRead)) return std::nullopt;
  data.crcComputed = recordCrc(data.mark, data.data.data(), data.data.size());
  return data;
}

}  // namespace

std::vector<UdiRecord> readAsStrictController(const UdiTrack& track) {
  std::vector<UdiRecord> records;
  if (track.bytes.empty()) return records;
  Head head(track);
  while (!head.indexPassed()) {
    std::optional<UdiRecord> id = tryId(head);
    if (!id) continue;
    if (!id->crcOk()) {
      records.push_back(*id);
      continue;
    }
    // The next search starts right behind this ID, wherever its data ends.
    const Head::Place afterId = head.place();
    std::optional<UdiRecord> data = readData(head, *id);
    head.moveTo(afterId);
    id->dataNotFound = !data;
    records.push_back(*id);
    if (data) records.push_back(std::move(*data));
  }
  return records;
}

}  // namespace brantor_tools
