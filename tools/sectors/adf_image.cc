/*
 * Lays the merged sectors of each side read into one flat image and reports what could not be
 * placed cleanly. buildAdfImage() picks the density, fills the whole image with the missing-sector
 * byte, then lets fillSide() overwrite the places that have a good copy. judgePlace() decides each
 * expected sector and reportLeftOut() covers the rest; both add to the tally shared through the
 * image.
 */
#include "sectors/adf_image.h"

#include <algorithm>
#include <map>

#include "sectors/raw_sectors.h"

namespace brantor_tools {
namespace {

constexpr uint32_t kCylinders = 80;
constexpr uint32_t kHeads = 2;
constexpr uint32_t kSectorsDd = 11;
constexpr uint32_t kSectorsHd = 22;
constexpr uint8_t kSizeCode = 2;  // 512 bytes

// Returns a reference, so the fallback for an input with no recorded name has to be static.
const std::string& sourceOf(const SideMerge& side, uint32_t input) {
  static const std::string unknown = "a later read";
  return input < side.sources.size() ? side.sources[input] : unknown;
}

// One sector numbered 11 to 21 on one side makes the whole image HD, whether or not its data read
// well. Numbers from 22 up are ignored, as they fit neither density. Every side's merge must be
// set, since it is dereferenced here unchecked.
bool showsHd(const std::vector<AdfSide>& sides) {
  for (const AdfSide& s : sides)
    for (const SectorRead& r : s.merge->side.sectors)
      if (r.sector >= kSectorsDd && r.sector < kSectorsHd) return true;
  return false;
}

void address(std::ostream& report, uint32_t cylinder, uint32_t head, uint32_t sector) {
  report << "track " << cylinder << " side " << head << " sector " << sector << ": ";
}

// Counts and reports one place; returns the copy held, or null.
const SectorRead* judgePlace(const SideMerge& side, uint32_t c, uint32_t h, uint8_t sector,
                             SectorTally& tally, std::ostream& report) {
  const SectorRead* s = pickSector(side.side, sector, kSizeCode);
  if (s != nullptr && s->good()) {
    (s->input == 0 ? tally.good : tally.recovered)++;
    // The physical place wins over the header: a sector found on cylinder 40 whose header says 41
    // is stored at 40, and the mismatch is only reported and counted.
    const bool otherTrack = s->track != c || s->side != h;
    if (s->input != 0 || otherTrack) address(report, c, h, sector);
    // The line stays open after "; " when the header's mismatch is to follow, so one sector takes
    // one report line.
    if (s->input != 0) report << "recovered from " << sourceOf(side, s->input) << (otherTrack ? "; " : "\n");
    if (otherTrack) {
      report << "its header names track " << unsigned{s->track} << " side " << unsigned{s->side}
             << ", held in this track's place\n";
      ++tally.otherTrack;
    }
    return s;
  }
  address(report, c, h, sector);
  if (s == nullptr) {
    ++tally.missing;
    report << "not found, filled with 00\n";
  } else {
    ++tally.bad;
    report << "data checksum bad in every read, filled with 00\n";
  }
  // Null tells fillSide() to leave the fill bytes already in this place.
  return nullptr;
}

// Sectors the side shows that the ADF has no place for.
void reportLeftOut(const SideMerge& side, uint32_t c, uint32_t h, uint32_t places,
                   SectorTally& tally, std::ostream& report) {
  for (const SectorRead& s : side.side.sectors) {
    // Compares addresses, not contents: only the very copy pickSector() chose is passed over, so a
    // duplicate with identical data is still listed.
    if (s.sector < places && pickSector(side.side, s.sector, kSizeCode) == &s) continue;
    address(report, c, h, s.sector);
    if (s.sector < places) report << "a second sector with this number, left out\n";
    else report << "outside the ADF's sectors 0 to " << places - 1 << ", left out\n";
    ++tally.leftOut;
  }
  for (const SectorConflict& k : side.conflicts) {
    address(report, c, h, k.kept.sector);
    report << "read well in " << sourceOf(side, k.kept.input) << " and "
           << sourceOf(side, k.otherInput) << " with other data, the first kept\n";
    ++tally.conflicts;
  }
}

void fillSide(const AdfSide& read, const SectorGeometry& g, AdfImage& out,
              std::ostream& report) {
  const SideMerge& side = *read.merge;
  const uint32_t c = read.cylinder, h = read.head;
  if (read.cutByIndex)
    report << "track " << c << " side " << h
           << ": a sector cut by the index, with no flux after it to finish it\n";
  // Without this early return, each of the 11 or 22 sectors would get its own "not found" line.
  if (side.side.sectors.empty()) {
    report << "track " << c << " side " << h
           << ": no AmigaDOS sector in any read (a custom, copy-protected or unformatted "
              "track), its " << g.sectors << " sectors filled with 00\n";
    out.tally.missing += g.sectors;
    return;
  }
  // For DD, cylinder 40 head 1 starts at (40 * 2 + 1) * 11 * 512 = 456,192, and its sector 3 lies
  // 1,536 bytes further on.
  const size_t base = (size_t{c} * kHeads + h) * g.sectors * g.sectorBytes();
  for (uint32_t r = 0; r < g.sectors; ++r) {
    const SectorRead* s = judgePlace(side, c, h, static_cast<uint8_t>(r), out.tally, report);
    if (s != nullptr && s->data.size() == g.sectorBytes())
      std::copy(s->data.begin(), s->data.end(), out.bytes.begin() + base + r * g.sectorBytes());
  }
  reportLeftOut(side, c, h, g.sectors, out.tally, report);
}

}  // namespace

SectorGeometry adfGeometry(bool highDensity) {
  SectorGeometry g;
  g.tracks = kCylinders;
  g.sides = kHeads;
  g.firstSector = 0;
  g.sectors = highDensity ? kSectorsHd : kSectorsDd;
  g.sizeCode = kSizeCode;
  return g;
}

AdfImage buildAdfImage(const std::vector<AdfSide>& sides, std::ostream& report) {
  AdfImage out;
  out.geometry = adfGeometry(showsHd(sides));
  const SectorGeometry& g = out.geometry;
  out.bytes.assign(g.imageBytes(), kMissingSectorFill);
  // Keyed by cylinder, then head, so the report follows disk order whatever the order of `sides`.
  // If a place is given twice, the later entry replaces the earlier.
  std::map<std::pair<uint32_t, uint32_t>, const AdfSide*> read;
  for (const AdfSide& s : sides) read[{s.cylinder, s.head}] = &s;
  for (const auto& [place, side] : read) {
    const auto [c, h] = place;
    const std::vector<SectorRead>& found = side->merge->side.sectors;
    // Keeps fillSide()'s offset inside the image; a side beyond it is mentioned only if it holds
    // sectors.
    if (c < kCylinders && h < kHeads) {
      fillSide(*side, g, out, report);
    } else if (!found.empty()) {
      report << "track " << c << " side " << h << ": " << found.size()
             << " sector(s) beyond the ADF's " << kCylinders << " cylinders, left out\n";
      out.tally.leftOut += found.size();
    }
  }
  // Places of sides never read: with only head 0 of all 80 cylinders read in DD, 1,760 - 11 * 80 =
  // 880. A side that was read but showed no sectors counts as missing instead, not as empty.
  out.tally.emptyPlaces =
      size_t{kCylinders} * kHeads * g.sectors -
      g.sectors * static_cast<size_t>(std::count_if(read.begin(), read.end(), [](const auto& e) {
        return e.first.first < kCylinders && e.first.second < kHeads;
      }));
  return out;
}

}  // namespace brantor_tools
