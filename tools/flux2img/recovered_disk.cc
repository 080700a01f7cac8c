#include "flux2img/recovered_disk.h"

#include <algorithm>
#include <set>

namespace brantor_tools {
namespace {

void address(std::ostream& report, uint32_t track, uint32_t side, uint32_t sector) {
  report << "track " << track << " side " << side << " sector " << sector << ": ";
}

bool inGeometry(const SectorGeometry& g, uint32_t track, uint32_t side, const SectorRead& s) {
  return track < g.tracks && side < g.sides && s.sizeCode == g.sizeCode &&
         s.sector >= g.firstSector && s.sector < uint64_t{g.firstSector} + g.sectors;
}

class SideTally {
 public:
  SideTally(const SideOutcome& side, uint32_t imageSide, bool severalCaptures,
            RecoveryTally& tally, std::ostream& report)
      : side_(side), imageSide_(imageSide), several_(severalCaptures), tally_(tally),
        report_(report) {}

  void countRead(const std::optional<SectorGeometry>& geometry) {
    for (size_t i = 0; i < side_.merge.sectors.size(); ++i) {
      const SectorRead& s = side_.merge.sectors[i];
      if (geometry && !inGeometry(*geometry, side_.track, imageSide_, s)) {
        leftOut(s);
        continue;
      }
      if (!counted_.insert({s.sector, s.sizeCode}).second) continue;  // a second copy of an ID
      countOne(s);
      conflicts(i);
    }
  }

  void countMissing(const std::optional<SectorGeometry>& geometry) {
    for (const SectorKey& k : side_.expectedFromNeighbours)
      if (counted_.insert(k).second) missing(k.first, "not found in any read, though the tracks beside it hold it");
    if (geometry && side_.track < geometry->tracks && imageSide_ < geometry->sides)
      for (uint32_t n = 0; n < geometry->sectors; ++n) {
        const uint32_t sector = geometry->firstSector + n;
        if (sector > 255 || !counted_.insert({static_cast<uint8_t>(sector), geometry->sizeCode}).second)
          continue;
        missing(sector, "not found in any read, filled with 00");
      }
    const size_t idsRead = side_.merge.sectors.size();
    if (side_.mostIdRecords > idsRead) {
      const size_t lost = side_.mostIdRecords - idsRead;
      tally_.missing += lost;
      report_ << "track " << side_.track << " side " << side_.side << ": " << lost
              << " sector(s) whose ID record failed its CRC in every read\n";
    }
  }

 private:
  void countOne(const SectorRead& s) {
    if (s.good() && s.input == 0) {
      ++tally_.good;
      return;
    }
    address(report_, side_.track, side_.side, s.sector);
    if (s.good()) {
      ++tally_.recovered;
      report_ << "recovered from " << describeAttempt(side_.attempts[s.input], several_) << "\n";
    } else if (s.state == SectorState::kDataCrcError) {
      ++tally_.bad;
      report_ << "data CRC error in every read, kept as read\n";
    } else {
      ++tally_.bad;
      report_ << "no data record in any read\n";
    }
  }

  void conflicts(size_t index) {
    bool first = true;
    for (const SectorConflict& c : side_.merge.conflicts) {
      if (c.sector != index) continue;
      if (first) ++tally_.conflict;
      address(report_, side_.track, side_.side, side_.merge.sectors[index].sector);
      report_ << "conflict: good in "
              << describeAttempt(side_.attempts[side_.merge.sectors[index].input], several_)
              << " and in " << describeAttempt(side_.attempts[c.input], several_)
              << " with other data; the first kept\n";
      first = false;
    }
  }

  void leftOut(const SectorRead& s) {
    if (!s.good()) return;
    ++tally_.leftOut;
    address(report_, side_.track, side_.side, s.sector);
    report_ << "size code " << unsigned{s.sizeCode} << ", outside the image's geometry, left out\n";
  }

  void missing(uint32_t sector, const char* why) {
    ++tally_.missing;
    address(report_, side_.track, side_.side, sector);
    report_ << why << "\n";
  }

  const SideOutcome& side_;
  uint32_t imageSide_;
  bool several_;
  RecoveryTally& tally_;
  std::ostream& report_;
  std::set<SectorKey> counted_;
};

uint32_t sideIndex(const DiskOutcome& outcome, uint32_t side) {
  const bool hasSide0 = std::any_of(outcome.sides.begin(), outcome.sides.end(),
                                    [](const SideOutcome& s) { return s.side == 0; });
  return hasSide0 ? side : 0;  // a capture of side 1 alone makes a one-sided image
}

}  // namespace

DiskRead diskOf(const DiskOutcome& outcome) {
  DiskRead disk;
  for (const SideOutcome& s : outcome.sides) {
    disk.cylinders = std::max(disk.cylinders, s.track + 1);
    disk.sides = std::max(disk.sides, sideIndex(outcome, s.side) + 1);
  }
  disk.tracks.resize(size_t{disk.cylinders} * disk.sides);
  for (const SideOutcome& s : outcome.sides) {
    SideRead& read = disk.tracks[size_t{s.track} * disk.sides + sideIndex(outcome, s.side)];
    read.sectors = s.merge.sectors;
    read.trackBytes = s.bytes.size();
  }
  return disk;
}

RecoveryTally tallyRecovery(const DiskOutcome& outcome,
                            const std::optional<SectorGeometry>& geometry, std::ostream& report) {
  RecoveryTally tally;
  std::set<std::pair<uint32_t, uint32_t>> read;
  for (const SideOutcome& side : outcome.sides) {
    const uint32_t imageSide = sideIndex(outcome, side.side);
    SideTally t(side, imageSide, outcome.severalCaptures, tally, report);
    t.countRead(geometry);
    t.countMissing(geometry);
    read.insert({side.track, imageSide});
  }
  // Sides the image holds that no capture has.
  if (geometry)
    for (uint32_t track = 0; track < geometry->tracks; ++track)
      for (uint32_t side = 0; side < geometry->sides; ++side) {
        if (read.count({track, side})) continue;
        tally.missing += geometry->sectors;
        report << "track " << track << " side " << side << ": not in any capture, its "
               << geometry->sectors << " sectors filled with 00\n";
      }
  return tally;
}

}  // namespace brantor_tools
