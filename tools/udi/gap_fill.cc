/*
 * Checks whether a gap already reads as 4E bytes then 00 bytes without flags, and only otherwise
 * overwrites its bytes and flags in place, so the length and everything around the gap stay as
 * they were.
 */
#include "udi/gap_fill.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

namespace brantor_tools {
namespace {

constexpr uint8_t kGapByte = 0x4E;

bool plain(const UdiTrack& track, size_t i, uint8_t value) {
  return track.bytes[i] == value && track.sync[i] == 0;
}

// The unflagged 00 bytes that end [begin, end).
size_t zerosAtEnd(const UdiTrack& track, size_t begin, size_t end) {
  size_t zeros = 0;
  while (end - zeros > begin && plain(track, end - zeros - 1, 0x00)) ++zeros;
  return zeros;
}

bool alreadyClean(const UdiTrack& track, size_t begin, size_t end) {
  size_t i = begin;
  while (i < end && plain(track, i, kGapByte)) ++i;
  return zerosAtEnd(track, i, end) == end - i;
}

}  // namespace

bool fillGap(UdiTrack& track, size_t begin, size_t end, bool syncFollows) {
  assert(begin <= end && end <= track.bytes.size());
  if (alreadyClean(track, begin, end)) return false;
  const size_t length = end - begin;
  // In a gap of 20 bytes ending in 5 zeros, max(12, 5) gives 12 zeros behind 8 bytes of 4E; a gap
  // of 7 becomes all zeros.
  const size_t zeros =
      syncFollows ? std::min(length, std::max(kSyncZeros, zerosAtEnd(track, begin, end))) : 0;
  const size_t firstZero = end - zeros;
  for (size_t i = begin; i < end; ++i) {
    track.bytes[i] = i < firstZero ? kGapByte : 0x00;
    track.sync[i] = 0;
  }
  return true;
}

}  // namespace brantor_tools
