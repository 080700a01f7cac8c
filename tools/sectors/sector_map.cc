#include "sectors/sector_map.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "sectors/disk_reads.h"

namespace brantor_tools {
namespace {

// A sector found twice keeps its first state, unless a later copy is good:
// a reader that retries finds the good one.
void note(SideMap& side, const UdiRecord& id, MapState state) {
  const MapSector sector{state, id.sizeCode, id.track, id.side};
  const auto [at, added] = side.sectors.emplace(id.sector, sector);
  if (!added && state == MapState::kGood) at->second = sector;
}

MapState dataState(const UdiRecord& data, uint8_t cylinder) {
  if (!data.crcOk()) return MapState::kDataCrc;
  if (data.track != cylinder) return MapState::kWrongTrack;
  if (data.mark == 0xF8) return MapState::kDeleted;
  return MapState::kGood;
}

SideMap mapSide(const UdiTrack& track, const std::vector<UdiRecord>& records) {
  SideMap side;
  side.cylinder = track.cylinder;
  side.side = track.side;
  side.noData = records.empty();
  side.unformatted = marksOf(track, records) == SideMarks::kNone;
  const UdiRecord* waiting = nullptr;  // a good ID whose data has not come yet
  for (const UdiRecord& r : records) {
    if (r.isId()) {
      // An ID cut off by the track's end has no sector number to show.
      if (!r.complete) continue;
      if (waiting != nullptr) note(side, *waiting, MapState::kNoData);
      waiting = nullptr;
      if (r.crcOk()) waiting = &r;
      else note(side, r, MapState::kIdCrc);
    } else if (r.hasId && waiting != nullptr) {
      note(side, *waiting, dataState(r, side.cylinder));
      waiting = nullptr;
    }
  }
  if (waiting != nullptr) note(side, *waiting, MapState::kNoData);
  // What an unformatted side seems to hold is noise.
  if (side.unformatted) {
    side.noData = true;
    side.sectors.clear();
  }
  return side;
}

// Sides whose good IDs share a size and most of their numbers.
struct Group {
  uint8_t sizeCode = 0;
  std::array<uint32_t, 256> seen{};
  size_t sides = 0;
  std::vector<uint8_t> usual;
};

// The numbers and the most common size of a side's good IDs.
struct Signature {
  std::vector<uint8_t> numbers;
  uint8_t sizeCode = 0;
};

std::optional<Signature> signatureOf(const SideMap& side) {
  Signature s;
  std::array<size_t, 256> sizes{};
  for (const auto& [number, sector] : side.sectors) {
    if (sector.state == MapState::kIdCrc) continue;
    s.numbers.push_back(number);
    ++sizes[sector.sizeCode];
  }
  if (s.numbers.empty()) return std::nullopt;
  s.sizeCode = static_cast<uint8_t>(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
  return s;
}

size_t overlap(const Signature& s, const Group& g, bool usualOnly) {
  size_t n = 0;
  for (uint8_t number : s.numbers)
    n += usualOnly ? std::binary_search(g.usual.begin(), g.usual.end(), number) : g.seen[number] > 0;
  return n;
}

void join(Group& g, const Signature& s) {
  for (uint8_t number : s.numbers) ++g.seen[number];
  ++g.sides;
}

void findUsual(Group& g) {
  g.usual.clear();
  for (size_t n = 0; n < g.seen.size(); ++n)
    if (g.seen[n] > 0 && 2 * g.seen[n] >= g.sides) g.usual.push_back(static_cast<uint8_t>(n));
}

// The group of the same size that shares most numbers with the side, or
// none when it shares fewer than half of them.
size_t bestGroup(const std::vector<Group>& groups, const Signature& s, bool usualOnly) {
  size_t best = kNoFormat;
  size_t bestOverlap = 0;
  for (size_t i = 0; i < groups.size(); ++i) {
    if (groups[i].sizeCode != s.sizeCode) continue;
    const size_t n = overlap(s, groups[i], usualOnly);
    if (n > bestOverlap || (n == bestOverlap && best != kNoFormat && n > 0 &&
                            groups[i].sides > groups[best].sides)) {
      best = i;
      bestOverlap = n;
    }
  }
  return 2 * bestOverlap >= s.numbers.size() ? best : kNoFormat;
}

// Two passes: the first gathers the groups as the sides come, the second
// puts each side with the group whose usual numbers it shares most, so that
// the order of the tracks does not decide.
std::vector<Group> groupSides(DiskMap& map, const std::vector<std::optional<Signature>>& signs) {
  std::vector<Group> groups;
  for (size_t i = 0; i < map.sides.size(); ++i) {
    if (!signs[i]) continue;
    size_t g = bestGroup(groups, *signs[i], false);
    if (g == kNoFormat) {
      g = groups.size();
      groups.push_back(Group{signs[i]->sizeCode, {}, 0, {}});
    }
    join(groups[g], *signs[i]);
  }
  for (Group& g : groups) findUsual(g);
  std::vector<Group> settled(groups.size());
  for (size_t g = 0; g < groups.size(); ++g) settled[g].sizeCode = groups[g].sizeCode;
  for (size_t i = 0; i < map.sides.size(); ++i) {
    if (!signs[i]) continue;
    size_t g = bestGroup(groups, *signs[i], true);
    // Its own group from the first pass always shares all its numbers.
    if (g == kNoFormat) g = bestGroup(groups, *signs[i], false);
    if (g == kNoFormat) continue;
    join(settled[g], *signs[i]);
    map.sides[i].format = g;
  }
  for (Group& g : settled) findUsual(g);
  return settled;
}

// The most common format first; groups no side kept are dropped.
void keepFormats(DiskMap& map, const std::vector<Group>& groups) {
  std::vector<size_t> order;
  for (size_t g = 0; g < groups.size(); ++g)
    if (groups[g].sides > 0) order.push_back(g);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return groups[a].sides > groups[b].sides; });
  std::vector<size_t> renumber(groups.size(), kNoFormat);
  for (size_t i = 0; i < order.size(); ++i) {
    const Group& g = groups[order[i]];
    renumber[order[i]] = i;
    map.formats.push_back(MapFormat{g.sizeCode, g.usual, g.sides,
                                    !g.usual.empty() && g.usual.front() >= 32});
  }
  for (SideMap& side : map.sides)
    if (side.format != kNoFormat) side.format = renumber[side.format];
}

// A side whose every ID failed its CRC shows no format of its own: it is
// taken to have that of the nearest track on its side that has one.
void borrowFormats(DiskMap& map) {
  for (SideMap& side : map.sides) {
    if (side.noData || side.format != kNoFormat) continue;
    uint32_t nearest = ~uint32_t{0};
    for (const SideMap& other : map.sides) {
      if (other.side != side.side || other.format == kNoFormat ||
          other.sectors.empty())
        continue;
      const uint32_t distance = other.cylinder > side.cylinder ? other.cylinder - side.cylinder
                                                               : side.cylinder - other.cylinder;
      if (distance >= nearest) continue;
      nearest = distance;
      side.format = other.format;
    }
  }
}

void markMissing(DiskMap& map) {
  for (SideMap& side : map.sides) {
    if (side.noData || side.format == kNoFormat) continue;
    const MapFormat& format = map.formats[side.format];
    for (uint8_t sector : format.sectors)
      side.sectors.emplace(sector, MapSector{MapState::kMissing, format.sizeCode, side.cylinder,
                                             side.side});
  }
}

void findRows(DiskMap& map) {
  std::array<std::array<bool, 256>, 2> used{};
  for (const SideMap& side : map.sides)
    for (const auto& [number, sector] : side.sectors) used[side.side & 1][number] = true;
  for (size_t s = 0; s < 2; ++s)
    for (size_t n = 0; n < 256; ++n)
      if (used[s][n]) map.rows[s].push_back(static_cast<uint8_t>(n));
}

std::string numberRuns(const DiskMap& map, const std::vector<uint8_t>& numbers) {
  std::string text;
  for (size_t i = 0; i < numbers.size();) {
    size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    if (!text.empty()) text += ",";
    text += sectorLabel(map, numbers[i]);
    if (j > i) (text += "-") += sectorLabel(map, numbers[j]);
    i = j + 1;
  }
  return text;
}

}  // namespace

const char* stateName(MapState state) {
  switch (state) {
    case MapState::kGood: return "good";
    case MapState::kDataCrc: return "data CRC error";
    case MapState::kIdCrc: return "ID CRC error";
    case MapState::kNoData: return "ID without data";
    case MapState::kDeleted: return "deleted data mark";
    case MapState::kWrongTrack: return "another track number";
    case MapState::kMissing: return "missing";
  }
  return "?";
}

DiskMap mapDisk(const UdiImage& image, const std::vector<std::vector<UdiRecord>>& records) {
  DiskMap map;
  for (size_t i = 0; i < image.tracks.size(); ++i) {
    const UdiTrack& track = image.tracks[i];
    map.sides.push_back(mapSide(track, records[i]));
  }
  settleMap(map, true);
  return map;
}

void settleMap(DiskMap& map, bool fillMissing) {
  for (const SideMap& side : map.sides) {
    map.cylinders = std::max(map.cylinders, uint32_t{side.cylinder} + 1);
    if (side.side == 1) map.sideCount = 2;
  }
  std::vector<std::optional<Signature>> signs;
  for (const SideMap& side : map.sides) signs.push_back(signatureOf(side));
  keepFormats(map, groupSides(map, signs));
  borrowFormats(map);
  if (fillMissing) markMissing(map);
  findRows(map);
  for (const SideMap& side : map.sides) {
    if (side.unformatted) ++map.unformattedSides;
    else if (side.noData) ++map.noDataSides;
    for (const auto& [number, sector] : side.sectors)
      ++map.counts[static_cast<size_t>(sector.state)];
  }
}

DiskMap mapDisk(const UdiImage& image, SyncRule rule) {
  std::vector<std::vector<UdiRecord>> records;
  for (const UdiTrack& track : image.tracks)
    records.push_back(findRecords(track, rule, RecordData::kSkip));
  return mapDisk(image, records);
}

std::string sectorLabel(const DiskMap& map, uint8_t sector) {
  bool decimal = sector < 32;
  for (const MapFormat& f : map.formats)
    if (!f.hexNumbers && std::binary_search(f.sectors.begin(), f.sectors.end(), sector))
      decimal = true;
  if (decimal) return std::to_string(sector);
  char text[4];
  std::snprintf(text, sizeof text, "%02X", unsigned{sector});
  return std::string(text) + "h";
}

std::string countsLine(const DiskMap& map) {
  size_t total = 0;
  for (size_t c : map.counts) total += c;
  std::string text = std::to_string(total) + " sectors: ";
  bool first = true;
  for (size_t i = 0; i < kSectorStates; ++i) {
    if (map.counts[i] == 0) continue;
    text += (first ? "" : ", ") + std::to_string(map.counts[i]) + " " +
            stateName(static_cast<MapState>(i));
    first = false;
  }
  text += "; " + std::to_string(map.noDataSides) + " side(s) with no data";
  if (map.unformattedSides > 0)
    text += "; " + std::to_string(map.unformattedSides) + " side(s) unformatted";
  return text;
}

std::string formatsLine(const DiskMap& map) {
  // Past a few the formats are one-off tracks: counting them says enough.
  constexpr size_t kNamed = 3;
  std::string text;
  for (size_t i = 0; i < map.formats.size() && i < kNamed; ++i) {
    const MapFormat& f = map.formats[i];
    if (i > 0) text += ", ";
    text += std::to_string(f.sectors.size()) + " x ";
    text += f.sizeCode <= 7 ? std::to_string(128u << f.sizeCode) : "size code " + std::to_string(f.sizeCode);
    ((text += " (sectors ") += numberRuns(map, f.sectors)) += ") on ";
    text += std::to_string(f.sides) + (f.sides == 1 ? " side" : " sides");
  }
  if (map.formats.size() > kNamed)
    text += " and " + std::to_string(map.formats.size() - kNamed) + " other format(s)";
  if (map.formats.empty()) text = "no sectors";
  return text;
}

}  // namespace brantor_tools
