/*
 * Filters one track side's records down to the data fields that follow an ID with a good CRC,
 * reports on them, then keeps them for the next side. analyseTrack asks for them sorted because
 * compareSectors merges two ascending lists. The kept set lives in the analyser, so the order of
 * calls decides what each side is compared with, and the first side with data is compared with
 * nothing.
 */
#include "mfm/tracks_analyser.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "cli/console.h"

namespace {

constexpr std::string_view kPrefix = "TracksAnalyser: ";

void writeLine(const std::string& text) { reportLine(kPrefix, text); }

std::string number(uint8_t value) { return std::to_string(unsigned{value}); }

bool isDataMark(uint8_t mark) { return mark == kDataMark || mark == kDeletedDataMark; }

// Walks both ascending sector lists side by side until either ends; what is
// left over in the longer one is never reported.
void compareSectors(const std::vector<SectorRecord>& current,
                    const std::vector<SectorRecord>& previous, std::string& missing,
                    std::string& added) {
  size_t c = 0;
  size_t p = 0;
  // With 1, 3, 4 now and 1, 2, 4 before, 1 matches, 2 goes to missing, 3 to added, and 4 matches.
  while (c < current.size() && p < previous.size()) {
    uint8_t now = current[c].sector;
    uint8_t before = previous[p].sector;
    if (now < before) {
      added += number(now) + " ";
      ++c;
    } else if (now > before) {
      missing += number(before) + " ";
      ++p;
    } else {
      ++c;
      ++p;
    }
  }
}

}  // namespace

std::vector<SectorRecord> TracksAnalyser::collectDataRecords(
    const std::vector<SectorRecord>& records, bool sort) {
  std::vector<SectorRecord> taken;
  bool goodId = false;
  for (const SectorRecord& record : records) {
    if (record.mark == kIdMark) {
      goodId = record.crcOk;
    } else if (isDataMark(record.mark)) {
      // The flag stays set, so a second data mark after the same ID is taken too.
      if (goodId) taken.push_back(record);
    } else {
      goodId = false;
    }
  }
  if (sort) {
    std::stable_sort(taken.begin(), taken.end(),
                     [](const SectorRecord& a, const SectorRecord& b) { return a.sector < b.sector; });
  }
  return taken;
}

void TracksAnalyser::analyseTrack(uint8_t track, uint8_t side,
                                  const std::vector<SectorRecord>& records) {
  std::vector<SectorRecord> kept = collectDataRecords(records, true);
  const std::string where = "at track " + number(track) + " side " + number(side);
  if (kept.empty()) {
    writeLine("No data found " + where);
    // Leaves previousRecords alone: storing an empty list would make the next side skip its
    // comparison.
    return;
  }
  for (const SectorRecord& record : kept) {
    if (!record.crcOk) {
      writeLine("CRC error at track " + number(track) + "(" + number(record.track) + ") side " +
                number(side) + "(" + number(record.side) + ") sector " + number(record.sector));
    }
    if (record.track != track) {
      writeLine("Track number mismatch: physical trk" + number(track) + ", read " +
                number(record.track));
    }
  }
  if (!previousRecords.empty()) {
    std::string missing;
    std::string added;
    compareSectors(kept, previousRecords, missing, added);
    if (!missing.empty()) writeLine("Missing sectors " + where + ": " + missing);
    if (!added.empty()) writeLine("New sectors " + where + ": " + added);
  }
  // Records with a bad data CRC are stored too, so such a sector still counts as present.
  previousRecords = std::move(kept);
}
