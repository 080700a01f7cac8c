#include "sectors/side_merge.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace brantor_tools {
namespace {

// Where the `occurrence`-th sector with this ID stands on the side.
std::optional<size_t> findCopy(const SideRead& side, const SectorRead& id, size_t occurrence) {
  for (size_t i = 0; i < side.sectors.size(); ++i)
    if (side.sectors[i].sameId(id) && occurrence-- == 0) return i;
  return std::nullopt;
}

size_t occurrencesBefore(const SideRead& side, size_t index) {
  size_t n = 0;
  for (size_t i = 0; i < index; ++i) n += side.sectors[i].sameId(side.sectors[index]) ? 1 : 0;
  return n;
}

bool differ(const SectorRead& a, const SectorRead& b) {
  return a.data != b.data || a.deleted != b.deleted;
}

// A copy with data beats one without; a good one beats both.
bool better(const SectorRead& copy, const SectorRead& kept) {
  if (kept.good()) return false;
  if (copy.good()) return true;
  return kept.state == SectorState::kNoData && copy.state == SectorState::kDataCrcError;
}

// A read of a sector whose every read so far failed its data CRC: kept
// as one more copy when its data are new, so that a weak sector keeps what
// it reads as on each turn.
void noteWeakRead(SectorRead& kept, const SectorRead& offered) {
  if (kept.state != SectorState::kDataCrcError || offered.state != SectorState::kDataCrcError ||
      kept.deleted != offered.deleted || offered.data.size() != kept.data.size() ||
      1 + kept.weakCopies.size() >= kMostWeakCopies || offered.data == kept.data)
    return;
  for (const std::vector<uint8_t>& copy : kept.weakCopies)
    if (copy == offered.data) return;
  kept.weakCopies.push_back(offered.data);
}

}  // namespace

void mergeSideRead(SideMerge& merged, SideRead&& read, const std::string& source,
                   bool turnOfTheDisk) {
  const uint32_t input = static_cast<uint32_t>(merged.sources.size());
  merged.sources.push_back(source);
  merged.side.trackBytes = std::max(merged.side.trackBytes, read.trackBytes);
  merged.side.marks = std::max(merged.side.marks, read.marks);
  size_t cursor = 0;  // where the next new sector goes
  // A sector taken in keeps its ID fields where it stood in `read`, so
  // that the occurrences of its ID before those after it still count.
  const auto take = [&](SectorRead& offered) {
    offered.input = input;
    return std::move(offered);
  };
  for (size_t i = 0; i < read.sectors.size(); ++i) {
    SectorRead& offered = read.sectors[i];
    const std::optional<size_t> at = findCopy(merged.side, offered, occurrencesBefore(read, i));
    if (!at) {
      merged.side.sectors.insert(merged.side.sectors.begin() + static_cast<std::ptrdiff_t>(cursor),
                                 take(offered));
      ++cursor;
      continue;
    }
    SectorRead& kept = merged.side.sectors[*at];
    if (kept.good() && offered.good() && differ(kept, offered))
      merged.conflicts.push_back(SectorConflict{kept, input});
    else if (better(offered, kept))
      kept = take(offered);
    else if (turnOfTheDisk)
      noteWeakRead(kept, offered);
    cursor = *at + 1;
  }
}

void mergeSideRead(SideMerge& merged, const SideRead& read, const std::string& source) {
  mergeSideRead(merged, SideRead(read), source);
}

bool shareASector(const SideRead& a, const SideRead& b) {
  for (const SectorRead& x : a.sectors)
    for (const SectorRead& y : b.sectors)
      if (x.sameId(y)) return true;
  return false;
}

}  // namespace brantor_tools
