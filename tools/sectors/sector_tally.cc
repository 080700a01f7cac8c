/*
 * Counts how each expected sector of a merged disk came out and writes a report line for those not
 * read well the first time. For each key, tallySide picks the best read, counts it, and then has
 * sectorAddress start the line and describeProblem finish it. Conflicts between good reads follow
 * once the side's sectors are done. The tallies of several sides can be added up and worded by
 * describeCounts.
 */
#include "sectors/sector_tally.h"

#include <algorithm>
#include <iomanip>

#include "sectors/raw_sectors.h"

namespace brantor_tools {
namespace {

// The base and fill character stick to the stream, so both are put back; otherwise later track and
// sector numbers would print in hex.
void fillNote(std::ostream& report) {
  report << "filled with " << std::hex << std::uppercase << std::setw(2) << std::setfill('0')
         << unsigned{kMissingSectorFill} << std::dec << std::setfill(' ');
}

// Good, recovered, bad and missing exclude one another, so each sector lands in exactly one. Weak
// is a part of bad, not a fifth class. Input 0 is the first read: a good sector from input 2
// counts as recovered.
void count(const SectorRead* s, SectorTally& tally) {
  if (s == nullptr) {
    ++tally.missing;
  } else if (!s->good()) {
    ++tally.bad;
    if (s->weak()) ++tally.weak;
  } else if (s->input == 0) {
    ++tally.good;
  } else {
    ++tally.recovered;
  }
}

// Returns a reference, so the fallback is static and outlives the call.
const std::string& sourceOf(const SideMerge& side, uint32_t input) {
  static const std::string unknown = "a later read";
  return input < side.sources.size() ? side.sources[input] : unknown;
}

// The order of the tests matters: weak is asked before the plain CRC error, so that differing
// reads get their own wording. A good sector reaching this point came from a later read, since
// tallySide skips the rest.
void describeProblem(const SideMerge& side, const SectorRead* s, ImageKind kind,
                     std::ostream& report) {
  if (s == nullptr) {
    report << "not found";
    if (kind == ImageKind::kRaw) fillNote(report << ", ");
    if (kind == ImageKind::kEdsk) report << ", left out";
  } else if (s->good()) {
    report << "recovered from " << sourceOf(side, s->input);
  } else if (s->weak()) {
    // The read itself plus its other copies: two entries in weakCopies make 3.
    const size_t copies = 1 + s->weakCopies.size();
    report << "data CRC error, weak";
    if (kind == ImageKind::kEdsk) report << ": " << copies << " copies kept and flagged";
    else if (kind == ImageKind::kRaw) report << " (" << copies << " reads differ), the first kept as read";
    else report << " (" << copies << " reads differ), one read's track kept";
  } else if (s->state == SectorState::kDataCrcError) {
    report << "data CRC error, kept as read" << (kind == ImageKind::kEdsk ? " and flagged" : "");
  } else {
    report << "no data record";
    if (kind == ImageKind::kRaw) fillNote(report << ", ");
    if (kind == ImageKind::kEdsk) report << ", flagged";
  }
  report << "\n";
}

// Conflicts are counted on top of the sector's own class, and reported even for sectors that were
// not expected.
void reportConflicts(const SideMerge& side, uint32_t cylinder, uint32_t physicalSide,
                     SectorTally& tally, std::ostream& report) {
  for (const SectorConflict& c : side.conflicts) {
    sectorAddress(report, cylinder, physicalSide, c.kept.sector, &c.kept);
    report << "read well in " << sourceOf(side, c.kept.input) << " and "
           << sourceOf(side, c.otherInput) << " with other data, the first kept\n";
    ++tally.conflicts;
  }
}

}  // namespace

// Every counter is added by hand, so one added to the struct needs a line here or sums will lose
// it.
SectorTally& SectorTally::operator+=(const SectorTally& o) {
  good += o.good;
  recovered += o.recovered;
  bad += o.bad;
  missing += o.missing;
  conflicts += o.conflicts;
  leftOut += o.leftOut;
  otherTrack += o.otherTrack;
  emptyPlaces += o.emptyPlaces;
  weak += o.weak;
  unformatted += o.unformatted;
  unformattedPlaces += o.unformattedPlaces;
  // Added per side: 2 missing on track 3 side 0 here and 1 there make 3, and a side new to this
  // tally starts from 0.
  for (const auto& [where, n] : o.missingOnSide) missingOnSide[where] += n;
  return *this;
}

// The first four counts appear even at zero; the others only when there is something to tell.
std::string describeCounts(const SectorTally& t, const std::string& laterRead) {
  std::string text = std::to_string(t.good) + " good, " + std::to_string(t.recovered) +
                     " recovered from " + laterRead + ", " + std::to_string(t.bad) + " bad, " +
                     std::to_string(t.missing) + " missing";
  if (t.conflicts > 0) text += ", " + std::to_string(t.conflicts) + " in conflict";
  if (t.leftOut > 0) text += ", " + std::to_string(t.leftOut) + " left out";
  if (t.otherTrack > 0) text += ", " + std::to_string(t.otherTrack) + " held in another track's place";
  if (t.weak > 0) text += ", " + std::to_string(t.weak) + " weak";
  if (t.unformatted > 0) text += "; " + std::to_string(t.unformatted) + " track side(s) unformatted";
  return text;
}

std::vector<SectorKey> shownSectors(const SideRead& side) {
  std::vector<SectorKey> keys;
  for (const SectorRead& s : side.sectors) keys.push_back(SectorKey{s.sector, s.sizeCode});
  // unique drops only neighbours that are equal, so the keys must be sorted first.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

// Leaves the line open after the colon for the caller to finish. Sector 9 on track 3 side 1 whose
// ID says head 0 gives "track 3 side 1 sector 9 (ID head 0): ".
void sectorAddress(std::ostream& report, uint32_t cylinder, uint32_t physicalSide,
                   uint8_t sector, const SectorRead* read) {
  report << "track " << cylinder << " side " << physicalSide << " sector " << unsigned{sector};
  if (read != nullptr && read->side != physicalSide) report << " (ID head " << unsigned{read->side} << ")";
  report << ": ";
}

// Call it once per side for a given tally, as a second call would count the same sectors and
// conflicts again.
void tallySide(const SideMerge& side, uint32_t cylinder, uint32_t physicalSide,
               const std::vector<SectorKey>& expected, ImageKind kind, SectorTally& tally,
               std::ostream& report) {
  for (const SectorKey& key : expected) {
    const SectorRead* s = pickSector(side.side, key.sector, key.sizeCode);
    count(s, tally);
    if (s == nullptr) ++tally.missingOnSide[{cylinder, physicalSide}];
    // Only a good first read passes silently; a recovered sector is good too, but its source
    // belongs in the report.
    if (s != nullptr && s->good() && s->input == 0) continue;
    sectorAddress(report, cylinder, physicalSide, key.sector, s);
    describeProblem(side, s, kind, report);
  }
  reportConflicts(side, cylinder, physicalSide, tally, report);
}

}  // namespace brantor_tools
