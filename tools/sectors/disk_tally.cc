#include "sectors/disk_tally.h"

#include <algorithm>
#include <iterator>

#include "sectors/expected_sectors.h"

namespace brantor_tools {
namespace {

// The places of a side in a raw image: sector numbers past 255 never show.
std::vector<SectorKey> placesOf(const SectorGeometry& g) {
  std::vector<SectorKey> keys;
  for (uint32_t i = 0; i < g.sectors && g.firstSector + i <= 255; ++i)
    keys.push_back(SectorKey{static_cast<uint8_t>(g.firstSector + i), g.sizeCode});
  return keys;
}

void reportUnnumbered(const SectorGeometry& g, uint32_t cylinder, uint32_t side,
                      SectorTally& tally, std::ostream& report) {
  for (uint32_t r = std::max<uint32_t>(g.firstSector, 256); r < g.firstSector + g.sectors; ++r) {
    report << "track " << cylinder << " side " << side << " sector " << r
           << ": not found (an ID numbers sectors up to 255), filled with 00\n";
    ++tally.missing;
    ++tally.missingOnSide[{cylinder, side}];
  }
}

bool isPlace(const std::vector<SectorKey>& places, const SectorRead& s) {
  return std::binary_search(places.begin(), places.end(), SectorKey{s.sector, s.sizeCode});
}

void whyNotHeld(const SectorGeometry& g, const SectorRead& s, std::ostream& report) {
  if (s.sizeCode != g.sizeCode) {
    report << "size code " << unsigned{s.sizeCode};
    if (s.sizeCode <= 7) report << " (" << (128u << s.sizeCode) << " bytes)";
    report << ", the image holds " << g.sectorBytes() << "-byte sectors, left out\n";
  } else {
    report << "sector number outside the image's geometry (" << g.firstSector << " to "
           << g.firstSector + g.sectors - 1 << "), left out\n";
  }
}

// What the image does with each sector found on a side within its geometry.
void reportHeld(const SideMerge& side, uint32_t cylinder, uint32_t physicalSide,
                const SectorGeometry& g, const std::vector<SectorKey>& places, SectorTally& tally,
                std::ostream& report) {
  for (const SectorRead& s : side.side.sectors) {
    const bool place = isPlace(places, s);
    const bool held = place && pickSector(side.side, s.sector, s.sizeCode) == &s;
    if (held && s.track == cylinder && !s.deleted) continue;
    sectorAddress(report, cylinder, physicalSide, s.sector, &s);
    if (!place) {
      whyNotHeld(g, s, report);
      ++tally.leftOut;
    } else if (!held) {
      report << "a second sector with this ID, left out\n";
      ++tally.leftOut;
    } else if (s.track != cylinder) {
      report << "its ID names track " << unsigned{s.track} << ", held in this track's place"
             << (s.deleted ? ", deleted data held as data\n" : "\n");
      ++tally.otherTrack;
    } else {
      report << "deleted data, held as data\n";
    }
  }
}

void tallyPlaces(const SideMerge& side, const DiskMerge& disk, uint32_t cylinder,
                 uint32_t physicalSide, const SectorGeometry& g, bool everyPlace,
                 SectorTally& tally, std::ostream& report) {
  if (side.side.unformatted()) {
    report << "track " << cylinder << " side " << physicalSide << ": unformatted, its "
           << g.sectors << " place(s) in the image filled with 00\n";
    tally.unformattedPlaces += g.sectors;
    return;
  }
  const std::vector<SectorKey> places = placesOf(g);
  std::vector<SectorKey> expected = places;
  if (!everyPlace) {
    const bool onDisk = cylinder < disk.cylinders && physicalSide < disk.sides;
    const std::vector<SectorKey> shown =
        onDisk ? expectedSectors(disk, cylinder, physicalSide) : std::vector<SectorKey>{};
    expected.clear();
    std::set_intersection(places.begin(), places.end(), shown.begin(), shown.end(),
                          std::back_inserter(expected));
    tally.emptyPlaces += g.sectors - expected.size();
  }
  tallySide(side, cylinder, physicalSide, expected, ImageKind::kRaw, tally, report);
  if (everyPlace) reportUnnumbered(g, cylinder, physicalSide, tally, report);
  reportHeld(side, cylinder, physicalSide, g, places, tally, report);
}

}  // namespace

SectorTally tallyAsRead(const DiskMerge& disk, ImageKind kind, std::ostream& report) {
  SectorTally tally;
  for (uint32_t c = 0; c < disk.cylinders; ++c)
    for (uint32_t s = 0; s < disk.sides; ++s) {
      if (disk.at(c, s).side.unformatted()) ++tally.unformatted;
      tallySide(disk.at(c, s), c, s, expectedSectors(disk, c, s), kind, tally, report);
    }
  return tally;
}

SectorTally tallyRawImage(const DiskMerge& disk, const SectorGeometry& geometry, bool everyPlace,
                          std::ostream& report) {
  SectorTally tally;
  const SideMerge unread;
  for (uint32_t c = 0; c < std::max(geometry.tracks, disk.cylinders); ++c)
    for (uint32_t s = 0; s < std::max(geometry.sides, disk.sides); ++s) {
      const bool onDisk = c < disk.cylinders && s < disk.sides;
      const SideMerge& side = onDisk ? disk.at(c, s) : unread;
      if (side.side.unformatted()) ++tally.unformatted;
      if (c < geometry.tracks && s < geometry.sides) {
        tallyPlaces(side, disk, c, s, geometry, everyPlace, tally, report);
      } else if (!side.side.sectors.empty()) {
        report << "track " << c << " side " << s << ": " << side.side.sectors.size()
               << " sector(s) on a track side outside the image's geometry, left out\n";
        tally.leftOut += side.side.sectors.size();
      }
    }
  return tally;
}

}  // namespace brantor_tools
