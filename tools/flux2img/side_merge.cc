/*
 * Folds one read at a time into a side's running merge, matching sectors by ID. A good copy, once
 * kept, is not replaced, so a conflict noted against it keeps its meaning.
 */
#include "flux2img/side_merge.h"

#include <algorithm>

namespace brantor_tools {
namespace {

int rank(const SectorRead& s) {
  switch (s.state) {
    case SectorState::kGood: return 2;
    case SectorState::kDataCrcError: return 1;
    case SectorState::kNoData: return 0;
  }
  return 0;
}

size_t findSame(const std::vector<SectorRead>& sectors, const SectorRead& s) {
  const auto at = std::find_if(sectors.begin(), sectors.end(),
                               [&s](const SectorRead& m) { return m.sameId(s); });
  return static_cast<size_t>(at - sectors.begin());
}

}  // namespace

size_t SideMerge::goodCount() const {
  return static_cast<size_t>(
      std::count_if(sectors.begin(), sectors.end(), [](const SectorRead& s) { return s.good(); }));
}

void mergeSideRead(SideMerge& merge, std::vector<SectorRead> read, uint32_t input) {
  size_t insertAt = 0;
  for (SectorRead& s : read) {
    s.input = input;
    const size_t at = findSame(merge.sectors, s);
    if (at == merge.sectors.size()) {
      merge.sectors.insert(merge.sectors.begin() + static_cast<std::ptrdiff_t>(insertAt),
                           std::move(s));
      // Conflicts point at sectors by index, so those at or after the insertion move up by one.
      // Merging 1, 2, 3, 4 into 1, 2, 4 puts 3 at index 2, and a conflict on 4 goes from 2 to 3.
      for (SectorConflict& c : merge.conflicts) c.sector += c.sector >= insertAt ? 1 : 0;
      ++insertAt;
      continue;
    }
    insertAt = at + 1;
    SectorRead& kept = merge.sectors[at];
    if (kept.good() && s.good()) {
      if (kept.data != s.data || kept.deleted != s.deleted)
        merge.conflicts.push_back(SectorConflict{at, input});
    } else if (rank(s) > rank(kept)) {
      kept = std::move(s);
    }
  }
}

}  // namespace brantor_tools
