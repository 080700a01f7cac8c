// Finds ID and data records in a UDI track the way a disk controller
// emulation does: a mark byte right after flagged A1 sync bytes.
#ifndef TOOLS_UDI_UDI_RECORDS_H_
#define TOOLS_UDI_UDI_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "udi/udi_image.h"

namespace brantor_tools {

// Some readers are content with one flagged A1 directly before the mark.
// Others read as a real controller does (see strict_reader.h): the whole run
// of three, and behind an ID only the gap bytes a controller writes up to the
// data mark's run.
enum class SyncRule { kOneA1, kThreeA1 };

struct UdiRecord {
  size_t markIndex = 0;  // index of the mark byte in the track's bytes
  uint8_t mark = 0;      // FE, FB or F8
  // The ID fields; a data record carries those of the ID record it follows.
  uint8_t track = 0;
  uint8_t side = 0;
  uint8_t sector = 0;
  uint8_t sizeCode = 0;
  bool hasId = true;     // false for a data mark with no good ID before it
  bool complete = true;  // false when the track ends inside the record
  // Set on a good ID read by the kThreeA1 rule when READ SECTOR would not
  // find its data record ("record not found").
  bool dataNotFound = false;
  std::vector<uint8_t> data;
  uint16_t crcRead = 0;
  uint16_t crcComputed = 0;

  bool isId() const { return mark == 0xFE; }
  bool crcOk() const { return complete && hasId && crcRead == crcComputed; }
};

bool isRecordMark(uint8_t value);

// True when the bytes before `index` hold the sync that `rule` asks for.
bool syncBefore(const UdiTrack& track, size_t index, SyncRule rule);

// Whether findRecords copies each data record's bytes into it. Checking
// CRCs needs no copy; an inspection of a whole image is faster without.
enum class RecordData { kKeep, kSkip };

// Every record of the track in order. A data record is read with the size
// of the good ID record before it; a data mark without one is listed with
// hasId false and no data. With kThreeA1 the records are those
// readAsStrictController() finds, with their data whatever `data` says.
std::vector<UdiRecord> findRecords(const UdiTrack& track, SyncRule rule,
                                   RecordData data = RecordData::kKeep);

}  // namespace brantor_tools

#endif  // TOOLS_UDI_UDI_RECORDS_H_
