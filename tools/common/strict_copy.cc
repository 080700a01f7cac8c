/*
 * Rewrites the bytes before the record marks of a UDI image so that exactly three A1 bytes flagged
 * as sync stand ahead of each mark with room for them. Repairs are made on a copy of each track
 * and patched into a copy of the file at the track's own offsets, so the size stays the same. The
 * checksum comes last because it covers the patched bytes.
 */
#include "common/strict_copy.h"

#include "common/byte_order.h"
#include "common/udi_records.h"
#include "common/udi_checksum.h"

namespace brantor_tools {
namespace {

constexpr size_t kSyncRun = 3;

bool repairBefore(UdiTrack& track, size_t mark) {
  size_t runStart = mark;
  while (runStart > 0 && track.sync[runStart - 1] != 0) --runStart;
  bool changed = false;
  // A run of five flagged bytes loses its first two; a run shorter than three skips this loop and
  // is lengthened by the next, over whatever stood there.
  for (size_t i = runStart; i < mark - kSyncRun; ++i) {
    changed = true;
    track.bytes[i] = 0x00;
    track.sync[i] = 0;
  }
  for (size_t i = mark - kSyncRun; i < mark; ++i) {
    changed = changed || track.bytes[i] != 0xA1 || track.sync[i] == 0;
    track.bytes[i] = 0xA1;
    track.sync[i] = 1;
  }
  return changed;
}

void patchTrack(const UdiTrack& track, std::vector<uint8_t>& file) {
  for (size_t i = 0; i < track.bytes.size(); ++i) {
    file[track.bytesOffset + i] = track.bytes[i];
    // Byte 10 has bit 2 of bitmap byte 1; a bitmap byte is cleared at its first bit, before any
    // are set.
    if (i % 8 == 0) file[track.bitmapOffset + i / 8] = 0;
    if (track.sync[i] != 0) file[track.bitmapOffset + i / 8] |= static_cast<uint8_t>(1u << (i % 8));
  }
}

}  // namespace

SyncRepair repairSyncRuns(UdiTrack& track) {
  SyncRepair repair;
  // Marks are found before anything changes, so a repair cannot create or
  // hide the next one.
  std::vector<size_t> marks;
  for (size_t i = 0; i < track.bytes.size(); ++i)
    if (isRecordMark(track.bytes[i]) && syncBefore(track, i, SyncRule::kOneA1))
      marks.push_back(i);
  for (size_t mark : marks) {
    ++repair.marks;
    // With fewer than three bytes ahead, mark - kSyncRun would wrap below zero.
    if (mark < kSyncRun) {
      ++repair.tooEarly;
      continue;
    }
    if (repairBefore(track, mark)) ++repair.rewritten;
  }
  return repair;
}

std::vector<uint8_t> makeStrictCopy(const std::vector<uint8_t>& file, const UdiImage& image,
                                    SyncRepair& total) {
  std::vector<uint8_t> copy = file;
  total = SyncRepair{};
  for (UdiTrack track : image.tracks) {
    const SyncRepair repair = repairSyncRuns(track);
    total.marks += repair.marks;
    total.rewritten += repair.rewritten;
    total.tooEarly += repair.tooEarly;
    patchTrack(track, copy);
  }
  const size_t body = copy.size() - 4;
  writeLe32(&copy[body], udiChecksum(copy.data(), body, UdiChecksum::kReference));
  return copy;
}

}  // namespace brantor_tools
