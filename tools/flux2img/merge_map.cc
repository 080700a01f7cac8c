/*
 * Builds the map data for a merged disk and the caption that goes with it. mapOfMerge settles how
 * many cylinders and sides to show and which sectors each should have, mapSide looks up each
 * expected sector in the side's merge, and mapSector turns the copy found, or its absence, into a
 * state. The expected list drives the result, so mapSide does not enter a sector that was read but
 * not expected.
 */
#include "flux2img/merge_map.h"

#include <algorithm>
#include <vector>

#include "sectors/disk_reads.h"
#include "sectors/expected_sectors.h"

namespace brantor_tools {
namespace {

// With no copy found, the size comes from the key and the track and side from the place on the
// disk; otherwise all three come from the read. A good copy whose input is not 0 is marked
// recovered.
MapSector mapSector(const SectorRead* read, const SectorKey& key, uint32_t cylinder,
                    uint32_t side) {
  if (read == nullptr)
    return MapSector{MapState::kMissing, key.sizeCode, static_cast<uint8_t>(cylinder),
                     static_cast<uint8_t>(side)};
  MapSector sector{MapState::kGood, read->sizeCode, read->track, read->side};
  if (read->state == SectorState::kDataCrcError) sector.state = MapState::kDataCrc;
  else if (read->state == SectorState::kNoData) sector.state = MapState::kNoData;
  else sector.recovered = read->input != 0;
  return sector;
}

SideMap mapSide(const SideMerge& merge, const std::vector<SectorKey>& expected,
                uint32_t cylinder, uint32_t side) {
  SideMap map;
  map.cylinder = static_cast<uint8_t>(cylinder);
  map.side = static_cast<uint8_t>(side);
  map.unformatted = merge.side.unformatted();
  map.noData = map.unformatted || (expected.empty() && merge.side.sectors.empty());
  for (const SectorKey& key : expected)
    map.sectors.emplace(key.sector,
                        mapSector(pickSector(merge.side, key.sector, key.sizeCode), key,
                                  cylinder, side));
  // A conflict over a sector number that is not expected has no entry to mark and is passed over.
  for (const SectorConflict& c : merge.conflicts) {
    const auto at = map.sectors.find(c.kept.sector);
    if (at != map.sectors.end()) at->second.conflict = true;
  }
  return map;
}

// Sector numbers are held in one byte, so the run stops at 255: ten sectors from 250 give the six
// keys 250 to 255.
std::vector<SectorKey> placesOf(const SectorGeometry& g) {
  std::vector<SectorKey> keys;
  for (uint32_t i = 0; i < g.sectors && g.firstSector + i <= 255; ++i)
    keys.push_back(SectorKey{static_cast<uint8_t>(g.firstSector + i), g.sizeCode});
  return keys;
}

}  // namespace

std::string mergeCaption(const SectorTally& t) {
  std::string text = std::to_string(t.expected()) + " sector(s): " + std::to_string(t.good) +
                     " good, " + std::to_string(t.recovered) + " recovered, " +
                     std::to_string(t.bad) + " bad, " + std::to_string(t.missing) +
                     " missing, " + std::to_string(t.conflicts) + " in conflict";
  if (t.leftOut > 0) text += ", " + std::to_string(t.leftOut) + " left out";
  if (t.weak > 0) text += ", " + std::to_string(t.weak) + " weak";
  if (t.unformatted > 0) text += "; " + std::to_string(t.unformatted) + " track side(s) unformatted";
  return text;
}

DiskMap mapOfMerge(const DiskMerge& disk, const SectorTally& reported,
                   const std::optional<SectorGeometry>& everyPlace) {
  DiskMap map;
  map.merged = true;
  map.caption = mergeCaption(reported);
  const SideMerge unread;
  // The larger of disk and geometry counts: 78 cylinders read against a geometry of 80 give 80,
  // the last two taken from the blank merge.
  const uint32_t cylinders = std::max(disk.cylinders, everyPlace ? everyPlace->tracks : 0);
  const uint32_t sides = std::min(std::max(disk.sides, everyPlace ? everyPlace->sides : 0), 2u);
  for (uint32_t c = 0; c < cylinders && c <= 255; ++c)
    for (uint32_t s = 0; s < sides; ++s) {
      const bool onDisk = c < disk.cylinders && s < disk.sides;
      const SideMerge& side = onDisk ? disk.at(c, s) : unread;
      if (!everyPlace) {
        map.sides.push_back(mapSide(side, expectedSectors(disk, c, s), c, s));
      } else {
        // A side of the disk beyond the geometry is still shown, with no sector expected on it.
        const bool placed = c < everyPlace->tracks && s < everyPlace->sides;
        map.sides.push_back(mapSide(side, placed ? placesOf(*everyPlace)
                                                 : std::vector<SectorKey>{}, c, s));
      }
    }
  // The report has judged what each side lacks: the map adds nothing.
  settleMap(map, false);
  return map;
}

}  // namespace brantor_tools
