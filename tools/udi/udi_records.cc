/*
 * Walks a track's bytes from start to end and turns each mark byte behind flagged sync into a
 * record. Besides the position, the scan carries only the last good ID, which gives the next data
 * record its sector fields and its length. The strict rule takes another path: the whole track is
 * handed to readAsStrictController().
 */
#include "udi/udi_records.h"

#include <optional>

#include "udi/crc16.h"
#include "udi/strict_reader.h"

namespace brantor_tools {
namespace {

constexpr uint8_t kA1 = 0xA1;

// Reads the CRC of `bodyBytes` bytes after the mark at `index`, and with
// `body` the bytes themselves.
void readBody(const UdiTrack& track, size_t index, size_t bodyBytes, UdiRecord& record,
              std::vector<uint8_t>* body) {
  // The mark at `index` lies inside the track, so `first` is at most the track's size and the
  // subtraction below cannot wrap. The 2 added to the body are the CRC bytes.
  const size_t first = index + 1;
  if (track.bytes.size() - first < bodyBytes + 2) {
    record.complete = false;
    return;
  }
  const uint8_t* bytes = track.bytes.data() + first;
  if (body != nullptr) body->assign(bytes, bytes + bodyBytes);
  record.crcRead = static_cast<uint16_t>(bytes[bodyBytes] << 8 | bytes[bodyBytes + 1]);
  record.crcComputed = recordCrc(record.mark, bytes, bodyBytes);
}

UdiRecord readId(const UdiTrack& track, size_t index) {
  UdiRecord record;
  record.markIndex = index;
  record.mark = track.bytes[index];
  readBody(track, index, 4, record, nullptr);
  if (record.complete) {
    record.track = track.bytes[index + 1];
    record.side = track.bytes[index + 2];
    record.sector = track.bytes[index + 3];
    record.sizeCode = track.bytes[index + 4];
  }
  return record;
}

UdiRecord readData(const UdiTrack& track, size_t index, const std::optional<UdiRecord>& id,
                   RecordData data) {
  UdiRecord record;
  record.markIndex = index;
  record.mark = track.bytes[index];
  if (!id) {
    record.hasId = false;
    return record;
  }
  record.track = id->track;
  record.side = id->side;
  record.sector = id->sector;
  record.sizeCode = id->sizeCode;
  readBody(track, index, size_t{128} << id->sizeCode, record,
           data == RecordData::kKeep ? &record.data : nullptr);
  return record;
}

size_t recordLength(const UdiRecord& record) {
  // Behind a mark without a usable body the scan moves on by one byte, so records that start there
  // are still found. A whole ID takes 1 + 4 + 2 = 7 bytes; a data record of size code 1 takes 1 +
  // 256 + 2 = 259.
  if (!record.complete || !record.hasId) return 1;
  return 1 + (record.isId() ? 4 : size_t{128} << record.sizeCode) + 2;
}

}  // namespace

bool isRecordMark(uint8_t value) { return value == 0xFE || value == 0xFB || value == 0xF8; }

bool syncBefore(const UdiTrack& track, size_t index, SyncRule rule) {
  const size_t needed = rule == SyncRule::kOneA1 ? 1 : 3;
  if (index < needed) return false;
  for (size_t i = index - needed; i < index; ++i)
    if (track.bytes[i] != kA1 || track.sync[i] == 0) return false;
  return true;
}

std::vector<UdiRecord> findRecords(const UdiTrack& track, SyncRule rule, RecordData data) {
  if (rule == SyncRule::kThreeA1) return readAsStrictController(track);
  std::vector<UdiRecord> records;
  std::optional<UdiRecord> lastId;  // a good ID still waiting for its data
  size_t index = 0;
  while (index < track.bytes.size()) {
    const uint8_t value = track.bytes[index];
    if (!isRecordMark(value) || !syncBefore(track, index, rule)) {
      ++index;
      continue;
    }
    UdiRecord record = value == 0xFE ? readId(track, index) : readData(track, index, lastId, data);
    if (record.isId()) {
      lastId.reset();
      // Size code 3 (1024 bytes) is the largest followed: a data mark behind an ID with a higher
      // code is listed with hasId false.
      if (record.crcOk() && record.sizeCode < 4) lastId = record;
    } else if (record.hasId) {
      // An ID serves one data record, even when that record has a bad CRC or is cut off.
      lastId.reset();
    }
    index += recordLength(record);
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace brantor_tools
