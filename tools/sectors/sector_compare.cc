/*
 * Checks a disk image against the sector data it should hold and reports each deviation as a line
 * of text. For each track side of the layout, compareSectors finds the track, decodes its records
 * once and has each expected sector judged. The counts build up in one CompareResult, which the
 * helpers reach through SideCheck. `sectors` must hold the whole layout's image, as offsets into
 * it are not checked.
 */
#include "sectors/sector_compare.h"

#include <algorithm>
#include <string>

namespace brantor_tools {
namespace {

// Holds references, so the helpers can write to the report and the counts through a const
// SideCheck. It must not outlive the compareSectors call that made it.
struct SideCheck {
  const Layout& layout;
  const std::vector<uint8_t>& sectors;
  uint32_t track;
  uint32_t side;
  std::ostream& report;
  CompareResult& result;
};

// Every report line passes through here, so `differences` counts lines, not sectors: one sector
// with a wrong ID and a CRC error adds two.
void noteSide(const SideCheck& check, const std::string& what) {
  check.report << "track " << check.track << " side " << check.side << ": " << what << "\n";
  ++check.result.differences;
}

void note(const SideCheck& check, uint32_t sector, const std::string& what) {
  noteSide(check, "sector " + std::to_string(sector) + " " + what);
}

// `length` must not exceed either buffer; checkSector passes the shorter of the two sizes.
size_t countDifferences(const std::vector<uint8_t>& data, const uint8_t* expected,
                        size_t length) {
  size_t differing = 0;
  for (size_t i = 0; i < length; ++i)
    if (data[i] != expected[i]) ++differing;
  return differing;
}

// A reader takes the first data record with a good CRC; failing that, the
// first one at all, so that the report can say what is wrong with it.
const UdiRecord* pickRecord(const std::vector<UdiRecord>& records, uint32_t sector) {
  const UdiRecord* first = nullptr;
  for (const UdiRecord& record : records) {
    // A data record without an ID cannot be tied to a sector number, so it is passed over.
    if (record.isId() || !record.hasId || record.sector != sector) continue;
    if (record.crcOk()) return &record;
    if (first == nullptr) first = &record;
  }
  return first;
}

std::string idText(const UdiRecord& record) {
  return "ID says track " + std::to_string(record.track) + " side " +
         std::to_string(record.side) + " size code " + std::to_string(record.sizeCode);
}

// A good ID of the sector whose data a strict reader's READ SECTOR misses.
bool dataNotFound(const std::vector<UdiRecord>& records, uint32_t sector) {
  for (const UdiRecord& record : records)
    if (record.isId() && record.sector == sector && record.dataNotFound) return true;
  return false;
}

// True only when nothing at all was noted. Most faults let the checks go on, so that one run shows
// everything wrong with the sector.
bool checkSector(const SideCheck& check, const std::vector<UdiRecord>& records, uint32_t sector) {
  const UdiRecord* record = pickRecord(records, sector);
  if (record == nullptr) {
    note(check, sector, dataNotFound(records, sector) ? "record not found after its ID" : "missing");
    return false;
  }
  bool intact = true;
  if (record->track != check.track || record->side != check.side ||
      record->sizeCode != sizeCode(check.layout.sectorSize)) {
    note(check, sector, idText(*record));
    intact = false;
  }
  if (!record->complete) {
    note(check, sector, "cut off by the end of the track");
    // Stops here, as comparing the bytes of a partial record would only add noise to the report.
    return false;
  }
  if (!record->crcOk()) {
    note(check, sector, "data CRC error");
    intact = false;
  }
  if (record->mark == 0xF8) {
    note(check, sector, "deleted data mark");
    intact = false;
  }
  const size_t offset = sectorOffset(check.layout, check.track, check.side, sector);
  const size_t length = std::min<size_t>(record->data.size(), check.layout.sectorSize);
  const size_t differing = countDifferences(record->data, &check.sectors[offset], length);
  // The length counts as well: a 128-byte record where 256 are expected fails even if those 128
  // bytes agree.
  if (differing != 0 || record->data.size() != check.layout.sectorSize) {
    note(check, sector, std::to_string(differing) + " data bytes differ");
    intact = false;
  }
  return intact;
}

// Extras add differences but leave `matching` alone: a 9-sector side with a stray sector 10 can
// match 9 of 9 and still have one difference.
void reportExtras(const SideCheck& check, const std::vector<UdiRecord>& records) {
  for (const UdiRecord& record : records)
    if (!record.isId() && record.hasId &&
        (record.sector < 1 || record.sector > check.layout.sectors))
      note(check, record.sector, "not in the layout");
}

void compareSide(const SideCheck& check, const UdiTrack* track, SyncRule rule) {
  // Counted before the track is looked up, so an absent side still adds its sectors to the total,
  // with one difference for the whole side.
  check.result.expected += check.layout.sectors;
  if (track == nullptr) {
    noteSide(check, "not in the image");
    return;
  }
  const std::vector<UdiRecord> records = findRecords(*track, rule);
  for (uint32_t sector = 1; sector <= check.layout.sectors; ++sector)
    if (checkSector(check, records, sector)) ++check.result.matching;
  reportExtras(check, records);
}

}  // namespace

CompareResult compareSectors(const UdiImage& image, const Layout& layout,
                             const std::vector<uint8_t>& sectors, SyncRule rule,
                             std::ostream& report) {
  CompareResult result;
  for (uint32_t track = 0; track < layout.tracks; ++track)
    for (uint32_t side = 0; side < layout.sides; ++side) {
      const SideCheck check{layout, sectors, track, side, report, result};
      compareSide(check, findTrack(image, track, side), rule);
    }
  return result;
}

}  // namespace brantor_tools
