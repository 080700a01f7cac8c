#include "sectors/sector_map.h"

#include <algorithm>
#include <optional>

namespace brantor_tools {
namespace {

// A sector found twice keeps its first state, unless a later copy is good:
// a reader that retries finds the good one.
void note(SideMap& side, uint8_t sector, SectorState state) {
  const auto [at, added] = side.sectors.emplace(sector, state);
  if (!added && state == SectorState::kGood) at->second = state;
}

SectorState dataState(const UdiRecord& data, uint8_t cylinder) {
  if (!data.crcOk()) return SectorState::kDataCrc;
  if (data.track != cylinder) return SectorState::kWrongTrack;
  if (data.mark == 0xF8) return SectorState::kDeleted;
  return SectorState::kGood;
}

SideMap mapSide(const UdiTrack& track, SyncRule rule) {
  SideMap side;
  side.cylinder = track.cylinder;
  side.side = track.side;
  const std::vector<UdiRecord> records = findRecords(track, rule);
  side.noData = records.empty();
  std::optional<UdiRecord> waiting;  // a good ID whose data has not come yet
  for (const UdiRecord& r : records) {
    if (r.isId()) {
      // An ID cut off by the track's end has no sector number to show.
      if (!r.complete) continue;
      if (waiting) note(side, waiting->sector, SectorState::kNoData);
      waiting.reset();
      if (r.crcOk()) waiting = r;
      else note(side, r.sector, SectorState::kIdCrc);
    } else if (r.hasId && waiting) {
      note(side, r.sector, dataState(r, side.cylinder));
      waiting.reset();
    }
  }
  if (waiting) note(side, waiting->sector, SectorState::kNoData);
  return side;
}

void findUsualSets(DiskMap& map) {
  for (uint32_t s = 0; s < 2; ++s) {
    std::array<size_t, 256> seen{};
    size_t withData = 0;
    for (const SideMap& side : map.sides) {
      if (side.side != s || side.noData) continue;
      ++withData;
      for (const auto& [sector, state] : side.sectors) ++seen[sector];
    }
    for (size_t n = 0; n < seen.size(); ++n) {
      if (seen[n] > 0) map.rows[s].push_back(static_cast<uint8_t>(n));
      if (seen[n] > 0 && 2 * seen[n] >= withData) map.usual[s].push_back(static_cast<uint8_t>(n));
    }
  }
}

void markMissing(DiskMap& map) {
  for (SideMap& side : map.sides) {
    if (side.noData) continue;
    for (uint8_t sector : map.usual[side.side & 1])
      side.sectors.emplace(sector, SectorState::kMissing);
  }
}

uint8_t usualSizeCode(const UdiImage& image, SyncRule rule) {
  std::array<size_t, 256> seen{};
  for (const UdiTrack& track : image.tracks)
    for (const UdiRecord& r : findRecords(track, rule))
      if (r.isId() && r.crcOk()) ++seen[r.sizeCode];
  return static_cast<uint8_t>(std::max_element(seen.begin(), seen.end()) - seen.begin());
}

}  // namespace

const char* stateName(SectorState state) {
  switch (state) {
    case SectorState::kGood: return "good";
    case SectorState::kDataCrc: return "data CRC error";
    case SectorState::kIdCrc: return "ID CRC error";
    case SectorState::kNoData: return "ID without data";
    case SectorState::kDeleted: return "deleted data mark";
    case SectorState::kWrongTrack: return "another track number";
    case SectorState::kMissing: return "missing";
  }
  return "?";
}

DiskMap mapDisk(const UdiImage& image, SyncRule rule) {
  DiskMap map;
  for (const UdiTrack& track : image.tracks) {
    map.sides.push_back(mapSide(track, rule));
    map.cylinders = std::max(map.cylinders, uint32_t{track.cylinder} + 1);
    if (track.side == 1) map.sideCount = 2;
  }
  findUsualSets(map);
  markMissing(map);
  for (const SideMap& side : map.sides) {
    if (side.noData) ++map.noDataSides;
    for (const auto& [sector, state] : side.sectors) ++map.counts[static_cast<size_t>(state)];
  }
  map.sizeCode = usualSizeCode(image, rule);
  return map;
}

}  // namespace brantor_tools
