// Reports on each converted track side: data fields with a bad CRC, IDs that
// name another track, and sector numbers missing or new against the last side
// that had data. Lines go to standard error as each side is analysed.

#ifndef MFM_TRACKS_ANALYSER_H_
#define MFM_TRACKS_ANALYSER_H_

#include <cstdint>
#include <vector>

#include "mfm/sector_record.h"

class TracksAnalyser {
 public:
  void analyseTrack(uint8_t track, uint8_t side, const std::vector<SectorRecord>& records);

  // Copies of the data records that follow a good ID record, in track order,
  // or stably sorted by sector when `sort` is true.
  static std::vector<SectorRecord> collectDataRecords(const std::vector<SectorRecord>& records,
                                                      bool sort);

 private:
  std::vector<SectorRecord> previousRecords;
};

#endif  // MFM_TRACKS_ANALYSER_H_
