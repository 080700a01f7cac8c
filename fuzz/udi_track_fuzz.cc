// The tools' readers and the strict copy's repair over any track: the input
// is the track, two bytes per track byte (its value, then bit 0 for its sync
// flag). Checks what the strict copy promises whatever the track holds: the
// length stays, every record a lenient reader finds stays where it was with
// the same bytes, and a second repair finds nothing left to change.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "udi/strict_copy.h"
#include "udi/udi_image.h"
#include "udi/udi_records.h"

using namespace brantor_tools;

namespace {

bool sameRecords(const std::vector<UdiRecord>& a, const std::vector<UdiRecord>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].markIndex != b[i].markIndex || a[i].mark != b[i].mark || a[i].data != b[i].data ||
        a[i].crcRead != b[i].crcRead || a[i].hasId != b[i].hasId ||
        a[i].complete != b[i].complete || a[i].track != b[i].track ||
        a[i].sector != b[i].sector || a[i].sizeCode != b[i].sizeCode)
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UdiTrack track;
  for (size_t i = 0; i + 1 < size; i += 2) {
    track.bytes.push_back(data[i]);
    track.sync.push_back(data[i + 1] & 1);
  }
  const std::vector<UdiRecord> before = findRecords(track, SyncRule::kOneA1);
  findRecords(track, SyncRule::kThreeA1);

  UdiTrack repaired = track;
  repairTrack(repaired);
  if (repaired.bytes.size() != track.bytes.size() || repaired.sync.size() != track.sync.size())
    std::abort();
  if (!sameRecords(before, findRecords(repaired, SyncRule::kOneA1))) std::abort();
  findRecords(repaired, SyncRule::kThreeA1);

  UdiTrack again = repaired;
  const StrictRepair second = repairTrack(again);
  if (second.syncRuns != 0 || second.gaps != 0 || again.bytes != repaired.bytes ||
      again.sync != repaired.sync)
    std::abort();
  return 0;
}
