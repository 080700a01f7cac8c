#include "sectors/disk_reads.h"

#include "udi/udi_records.h"

namespace brantor_tools {
namespace {

SectorRead sectorOf(const UdiRecord& id, uint32_t input) {
  SectorRead s;
  s.track = id.track;
  s.side = id.side;
  s.sector = id.sector;
  s.sizeCode = id.sizeCode;
  s.input = input;
  return s;
}

// A data record that the track cut off has no data to keep: it is read as
// though its mark had not been found.
void takeData(UdiRecord& record, SectorRead& sector) {
  if (!record.complete) return;
  sector.state = record.crcOk() ? SectorState::kGood : SectorState::kDataCrcError;
  sector.deleted = record.mark == 0xF8;
  sector.data = std::move(record.data);
}

bool syncRunBefore(const UdiTrack& track, size_t mark) {
  if (mark < kSyncsBeforeMark || mark >= track.sync.size()) return false;
  for (size_t i = mark - kSyncsBeforeMark; i < mark; ++i)
    if (track.sync[i] == 0 || track.bytes[i] != 0xA1) return false;
  return true;
}

}  // namespace

SideMarks marksOf(const UdiTrack& track, const std::vector<UdiRecord>& records) {
  for (const UdiRecord& r : records)
    if (r.crcOk() || syncRunBefore(track, r.markIndex)) return SideMarks::kSome;
  return SideMarks::kNone;
}

SideRead readSide(const UdiTrack& track, uint32_t input) {
  SideRead side;
  side.trackBytes = track.bytes.size();
  std::vector<UdiRecord> records = findRecords(track, SyncRule::kOneA1);
  side.marks = marksOf(track, records);
  // A data record belongs to the good ID right before it; findRecords gives
  // a data record its ID's fields only then.
  bool waiting = false;
  for (UdiRecord& record : records) {
    if (record.isId()) {
      waiting = record.crcOk();
      if (waiting) side.sectors.push_back(sectorOf(record, input));
    } else if (record.hasId && waiting) {
      takeData(record, side.sectors.back());
      waiting = false;
    }
  }
  return side;
}

DiskRead readDisk(const UdiImage& image, uint32_t input) {
  DiskRead disk;
  disk.cylinders = uint32_t{image.lastCylinder} + 1;
  disk.sides = uint32_t{image.lastSide} + 1;
  for (const UdiTrack& track : image.tracks) disk.tracks.push_back(readSide(track, input));
  // An image read only in part: the sides it lacks read as empty.
  disk.tracks.resize(size_t{disk.cylinders} * disk.sides);
  return disk;
}

const SectorRead* pickSector(const SideRead& side, uint8_t sector, uint8_t sizeCode) {
  const SectorRead* withData = nullptr;
  const SectorRead* any = nullptr;
  for (const SectorRead& s : side.sectors) {
    if (s.sector != sector || s.sizeCode != sizeCode) continue;
    if (s.good()) return &s;
    if (withData == nullptr && s.state == SectorState::kDataCrcError) withData = &s;
    if (any == nullptr) any = &s;
  }
  return withData != nullptr ? withData : any;
}

}  // namespace brantor_tools
