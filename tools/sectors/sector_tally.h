// What became of each sector expected on a disk, over one or more reads of
// it, and the report's line for each one that did not read well at first.
#ifndef TOOLS_SECTORS_SECTOR_TALLY_H_
#define TOOLS_SECTORS_SECTOR_TALLY_H_

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "sectors/disk_reads.h"
#include "sectors/side_merge.h"

namespace brantor_tools {

// A count for each track side, by (track, side) as the report names them.
using SideCounts = std::map<std::pair<uint32_t, uint32_t>, size_t>;

struct SectorTally {
  size_t good = 0;         // read well by the first read
  size_t recovered = 0;    // read well by a later read only
  size_t bad = 0;          // found, but with a data CRC error or without data in every read
  size_t missing = 0;      // expected, but no good ID in any read
  size_t conflicts = 0;    // read well twice with other data (counted good or recovered too)
  size_t leftOut = 0;      // sectors found that the image cannot hold
  size_t otherTrack = 0;   // held in this track's place, though their IDs name another
  size_t emptyPlaces = 0;  // places of a raw image that no read shows a sector for, filled
  size_t weak = 0;         // of the bad, those whose reads differ (kept as copies in an EDSK)
  size_t unformatted = 0;  // track sides read without a single ID or data mark
  // Places of a raw image on unformatted sides, filled: the image claims
  // sectors there that the disk never had.
  size_t unformattedPlaces = 0;
  // Of the missing, how many on each track side ((track, side) as
  // reported), so that what else finds a sector lost on a side (an ID the
  // index cut, or one whose CRC failed in every read) is not counted twice.
  SideCounts missingOnSide;

  size_t expected() const { return good + recovered + bad + missing; }
  // Every expected sector good, and the image holds all that was found and
  // no more.
  bool allGood() const {
    return bad + missing + conflicts + leftOut + otherTrack + unformattedPlaces == 0;
  }
  SectorTally& operator+=(const SectorTally& other);
};

// "70 good, 2 recovered from a later image, 0 bad, 0 missing", then
// ", N in conflict", ", N left out", ", N held in another track's place",
// ", N weak" and "; N track side(s) unformatted" where there are any.
// `laterRead` names where recovered sectors came from.
std::string describeCounts(const SectorTally& tally, const std::string& laterRead);

// A sector as a side's reads tell it apart: its number and size code.
struct SectorKey {
  uint8_t sector = 0;
  uint8_t sizeCode = 0;
  auto operator<=>(const SectorKey&) const = default;
};

// How an image keeps a sector that did not read well; the report says so.
enum class ImageKind {
  kTrackBytes,  // UDI: the track as read
  kEdsk,        // flagged with FDC status bytes; left out when not found
  kRaw,         // TRD, IMG: kept as read; without data or not found, filled
};

// The sectors a side shows, each once, in number order.
std::vector<SectorKey> shownSectors(const SideRead& side);

// Counts the sectors `expected` names on one side and writes a line to
// `report` for each that was not good in the side's first read (recovered,
// bad or missing) and one for each conflict, e.g.
//   track 1 side 0 sector 5: recovered from r2.udi
//   track 2 side 1 sector 3: data CRC error, kept as read and flagged
//   track 4 side 0 sector 4: not found, filled with 00
//   track 3 side 1 sector 7: read well in r1.udi and r3.udi with other data, the first kept
//   track 0 side 0 sector 72: data CRC error, weak: 3 copies kept and flagged
// A sector whose ID names another head than the side it was read from shows
// it: "track 0 side 1 sector 3 (ID head 0): ...".
void tallySide(const SideMerge& side, uint32_t cylinder, uint32_t physicalSide,
               const std::vector<SectorKey>& expected, ImageKind kind, SectorTally& tally,
               std::ostream& report);

// "track 1 side 0 sector 5: " (with the ID's head when it differs).
void sectorAddress(std::ostream& report, uint32_t cylinder, uint32_t physicalSide,
                   uint8_t sector, const SectorRead* read);

}  // namespace brantor_tools

#endif  // TOOLS_SECTORS_SECTOR_TALLY_H_
