#include "udi/strict_copy.h"

#include <algorithm>

#include "base/byte_order.h"
#include "udi/gap_fill.h"
#include "udi/udi_checksum.h"
#include "udi/udi_records.h"

namespace brantor_tools {
namespace {

constexpr size_t kSyncRun = 3;
constexpr uint8_t kA1 = 0xA1;
constexpr uint8_t kC2 = 0xC2;
constexpr uint8_t kIndexMark = 0xFC;

// Where a record lies, and whether a CRC ends it (then a gap follows).
struct Span {
  size_t mark = 0;
  size_t end = 0;
  bool endsInCrc = false;
};

Span spanOf(const UdiRecord& r) {
  Span s{r.markIndex, r.markIndex + 1, r.complete && r.hasId};
  if (s.endsInCrc) s.end += (r.isId() ? 4 : r.data.size()) + 2;
  return s;
}

// The first flagged byte of the run that ends right before `mark`, not
// before `floor`.
size_t runStart(const UdiTrack& track, size_t mark, size_t floor) {
  size_t start = mark;
  while (start > floor && track.sync[start - 1] != 0) --start;
  return start;
}

// REQUIRES: mark >= floor + kSyncRun.
bool repairRunBefore(UdiTrack& track, size_t mark, size_t floor) {
  bool changed = false;
  // A flagged byte right before the three A1 would lengthen the run, even
  // where an unflagged one stood between it and the old run.
  const size_t start =
      std::min(runStart(track, mark, floor), runStart(track, mark - kSyncRun, floor));
  for (size_t i = start; i < mark - kSyncRun; ++i) {
    changed = true;
    track.bytes[i] = 0x00;
    track.sync[i] = 0;
  }
  for (size_t i = mark - kSyncRun; i < mark; ++i) {
    changed = changed || track.bytes[i] != kA1 || track.sync[i] == 0;
    track.bytes[i] = kA1;
    track.sync[i] = 1;
  }
  return changed;
}

bool isIndexMark(const UdiTrack& track, size_t i) {
  return i > 0 && track.bytes[i] == kIndexMark && track.sync[i] == 0 &&
         track.bytes[i - 1] == kC2 && track.sync[i - 1] != 0;
}

// Where the gap that starts at `begin` ends if an index mark comes before
// `end`: at the start of its sync run. Otherwise `end`.
size_t endAtIndexMark(const UdiTrack& track, size_t begin, size_t end) {
  for (size_t i = begin; i < end; ++i)
    if (isIndexMark(track, i)) return runStart(track, i, begin);
  return end;
}

void patchTrack(const UdiTrack& track, std::vector<uint8_t>& file) {
  for (size_t i = 0; i < track.bytes.size(); ++i) {
    file[track.bytesOffset + i] = track.bytes[i];
    if (i % 8 == 0) file[track.bitmapOffset + i / 8] = 0;
    if (track.sync[i] != 0) file[track.bitmapOffset + i / 8] |= static_cast<uint8_t>(1u << (i % 8));
  }
}

std::vector<Span> recordSpans(const UdiTrack& track) {
  std::vector<Span> spans;
  for (const UdiRecord& r : findRecords(track, SyncRule::kOneA1)) spans.push_back(spanOf(r));
  return spans;
}

// Repairs the run before every mark; returns where each run starts after it.
std::vector<size_t> repairRuns(UdiTrack& track, const std::vector<Span>& spans,
                               StrictRepair& repair) {
  std::vector<size_t> runs;
  size_t floor = 0;  // a run never reaches back into the record before it
  for (const Span& s : spans) {
    ++repair.marks;
    if (s.mark < floor + kSyncRun) {
      ++repair.noRoom;
      runs.push_back(runStart(track, s.mark, floor));
    } else {
      if (repairRunBefore(track, s.mark, floor)) ++repair.syncRuns;
      runs.push_back(s.mark - kSyncRun);
    }
    floor = s.end;
  }
  return runs;
}

void fillGaps(UdiTrack& track, const std::vector<Span>& spans, const std::vector<size_t>& runs,
              StrictRepair& repair) {
  for (size_t k = 0; k < spans.size(); ++k) {
    if (!spans[k].endsInCrc) continue;
    const size_t begin = spans[k].end;
    const bool markFollows = k + 1 < spans.size();
    const size_t recordRun = markFollows ? runs[k + 1] : track.bytes.size();
    const size_t end = endAtIndexMark(track, begin, recordRun);
    if (fillGap(track, begin, end, markFollows || end < recordRun)) ++repair.gaps;
  }
}

}  // namespace

StrictRepair repairTrack(UdiTrack& track) {
  StrictRepair repair;
  // The records are found before anything changes, so a repair cannot create
  // or hide the next one.
  const std::vector<Span> spans = recordSpans(track);
  const std::vector<size_t> runs = repairRuns(track, spans, repair);
  fillGaps(track, spans, runs, repair);
  return repair;
}

StrictRepair repairSyncRuns(UdiTrack& track) {
  StrictRepair repair;
  repairRuns(track, recordSpans(track), repair);
  return repair;
}

std::vector<uint8_t> makeStrictCopy(const std::vector<uint8_t>& file, const UdiImage& image,
                                    StrictRepair& total) {
  std::vector<uint8_t> copy = file;
  total = StrictRepair{};
  for (UdiTrack track : image.tracks) {
    const StrictRepair repair = repairTrack(track);
    total.marks += repair.marks;
    total.syncRuns += repair.syncRuns;
    total.noRoom += repair.noRoom;
    total.gaps += repair.gaps;
    patchTrack(track, copy);
  }
  const size_t body = copy.size() - 4;
  writeLe32(&copy[body], udiChecksum(copy.data(), body, UdiChecksum::kReference));
  return copy;
}

}  // namespace brantor_tools
