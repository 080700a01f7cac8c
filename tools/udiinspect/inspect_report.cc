/*
 * Writes the text report on an image to a stream the caller gives: the header and checksum lines,
 * then for each track side a line of counts and, if asked for, its records. The records are found
 * beforehand and passed in, so nothing is decoded here. Number formatting is state of the shared
 * stream, so code that switches to hexadecimal or zero fill switches back before it ends.
 */
#include "udiinspect/inspect_report.h"

#include <iomanip>
#include <numeric>

namespace brantor_tools {
namespace {

struct Tally {
  size_t ids = 0;
  size_t goodIds = 0;
  size_t data = 0;
  size_t goodData = 0;
};

// A data mark without an ID counts as data but never as good, since crcOk() also asks for hasId
// and complete.
Tally tally(const std::vector<UdiRecord>& records) {
  Tally t;
  for (const UdiRecord& r : records) {
    (r.isId() ? t.ids : t.data) += 1;
    if (r.crcOk()) (r.isId() ? t.goodIds : t.goodData) += 1;
  }
  return t;
}

const char* crcState(const UdiRecord& r) { return r.crcOk() ? "CRC ok" : "CRC ERROR"; }

// The bytes go through unsigned{} because a stream prints a uint8_t as a character. The byte count
// comes from `r.data`, so the records must have been read with their data kept.
void printRecord(const UdiRecord& r, std::ostream& out) {
  out << "  " << std::hex << std::uppercase << unsigned{r.mark} << std::dec << " at "
      << r.markIndex << ": ";
  // Tested first: a data mark without an ID still has `complete` true, but its ID fields and CRCs
  // are only defaults.
  if (!r.hasId) {
    out << "data mark with no good ID record before it\n";
    return;
  }
  if (!r.complete) {
    out << "cut off by the end of the track\n";
    return;
  }
  if (r.isId())
    out << "ID track " << unsigned{r.track} << " side " << unsigned{r.side} << " sector "
        << unsigned{r.sector} << " size " << unsigned{r.sizeCode} << ", " << crcState(r);
  else
    out << (r.mark == 0xF8 ? "deleted data" : "data") << " of sector " << unsigned{r.sector}
        << ", " << r.data.size() << " bytes, " << crcState(r);
  if (r.dataNotFound) out << ", its data record not found";
  // setw holds for one output only and is given twice; the fill character stays until reset. A CRC
  // of 0A3F thus keeps its leading zero.
  if (!r.crcOk())
    out << " (read " << std::hex << std::setw(4) << std::setfill('0') << r.crcRead
        << ", computed " << std::setw(4) << r.crcComputed << std::dec << std::setfill(' ') << ")";
  out << "\n";
}

void reportTrack(const UdiTrack& track, const std::vector<UdiRecord>& records, bool listRecords,
                 std::ostream& out) {
  const Tally t = tally(records);
  // The flags are 0 or 1, so their sum is the number of sync bytes. The size_t start value sets
  // the type of the sum.
  const size_t syncs = std::accumulate(track.sync.begin(), track.sync.end(), size_t{0});
  out << "track " << unsigned{track.cylinder} << " side " << unsigned{track.side} << ": "
      << track.bytes.size() << " bytes, " << syncs << " sync, " << t.ids << " ID ("
      << t.goodIds << " good), " << t.data << " data (" << t.goodData << " good)\n";
  if (!listRecords) return;
  for (const UdiRecord& r : records) printRecord(r, out);
}

}  // namespace

// The header stores the last numbers, counted from 0, so a last cylinder of 79 prints as 80. A
// matching checksum that is not the reference variant fails only when `strict` is set.
bool reportHeaderAndChecksum(const UdiImage& image, bool strict, std::ostream& out) {
  out << "image: " << unsigned{image.lastCylinder} + 1 << " cylinder(s), "
      << unsigned{image.lastSide} + 1 << " side(s), " << image.tracks.size()
      << " track blocks, " << image.fileSize << " bytes before the checksum\n";
  out << "checksum: " << std::hex << std::uppercase << std::setw(8) << std::setfill('0')
      << image.storedChecksum << std::dec << std::setfill(' ');
  if (!image.checksum) {
    out << ", matches neither the brantor nor the reference variant\n";
    return false;
  }
  out << ", the " << checksumName(*image.checksum) << " variant\n";
  if (strict && *image.checksum != UdiChecksum::kReference) {
    out << "checksum: strict readers accept only the reference variant\n";
    return false;
  }
  return true;
}

// `records` needs an entry for each track, in the order of `image.tracks`, as the two are paired
// by index.
void reportTracks(const UdiImage& image, const std::vector<std::vector<UdiRecord>>& records,
                  bool listRecords, std::ostream& out) {
  for (size_t i = 0; i < image.tracks.size(); ++i)
    reportTrack(image.tracks[i], records[i], listRecords, out);
}

}  // namespace brantor_tools
