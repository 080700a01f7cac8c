#include "sectors/sector_tally.h"

#include <iomanip>

namespace brantor_tools {
namespace {

void address(std::ostream& report, uint32_t track, uint32_t side, uint32_t sector) {
  report << "track " << track << " side " << side << " sector " << sector << ": ";
}

void fillNote(std::ostream& report, std::optional<uint8_t> fill, const char* otherwise) {
  if (fill)
    report << "filled with " << std::hex << std::uppercase << std::setw(2) << std::setfill('0')
           << unsigned{*fill} << std::dec << std::setfill(' ') << "\n";
  else
    report << otherwise << "\n";
}

void count(const SectorRead* s, SectorTally& tally) {
  if (s == nullptr) ++tally.missing;
  else if (!s->good()) ++tally.bad;
  else if (s->input == 0) ++tally.good;
  else ++tally.recovered;
}

void describeProblem(const SectorRead* s, std::optional<uint8_t> fill, std::ostream& report) {
  if (s == nullptr) {
    report << "not found, ";
    fillNote(report, fill, "left out");
  } else if (s->state == SectorState::kDataCrcError) {
    report << "data CRC error, kept as read" << (fill ? "\n" : " and flagged\n");
  } else {
    report << "no data record, ";
    fillNote(report, fill, "flagged");
  }
}

bool inGeometry(const SectorGeometry& g, const SectorRead& s) {
  return s.sizeCode == g.sizeCode && s.sector >= g.firstSector &&
         s.sector < uint64_t{g.firstSector} + g.sectors;
}

void reportOutsiders(const DiskRead& disk, const SectorGeometry& g, std::ostream& report) {
  for (uint32_t track = 0; track < disk.cylinders; ++track)
    for (uint32_t side = 0; side < disk.sides; ++side)
      for (const SectorRead& s : disk.at(track, side).sectors) {
        if (track < g.tracks && side < g.sides && inGeometry(g, s)) continue;
        address(report, track, side, s.sector);
        report << "size code " << unsigned{s.sizeCode} << ", outside the image's geometry, left out\n";
      }
}

}  // namespace

const SectorRead* expectedSector(const DiskRead& disk, const SectorGeometry& geometry,
                                 uint32_t track, uint32_t side, uint32_t sector) {
  if (track >= disk.cylinders || side >= disk.sides || sector > 255) return nullptr;
  return pickSector(disk.at(track, side), static_cast<uint8_t>(sector), geometry.sizeCode);
}

SectorTally tallySectors(const DiskRead& disk, const SectorGeometry& geometry,
                         std::optional<uint8_t> fill, std::ostream& report) {
  SectorTally tally;
  for (uint32_t track = 0; track < geometry.tracks; ++track)
    for (uint32_t side = 0; side < geometry.sides; ++side)
      for (uint32_t i = 0; i < geometry.sectors; ++i) {
        const uint32_t sector = geometry.firstSector + i;
        const SectorRead* s = expectedSector(disk, geometry, track, side, sector);
        count(s, tally);
        if (s != nullptr && s->good()) continue;
        address(report, track, side, sector);
        describeProblem(s, fill, report);
      }
  if (fill) reportOutsiders(disk, geometry, report);
  return tally;
}

}  // namespace brantor_tools
