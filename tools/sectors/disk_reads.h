// The sectors of a disk as a controller reads them from a UDI image: every
// track side's sectors in track order, each with its ID as read, its data
// and what went wrong with it.
#ifndef TOOLS_SECTORS_DISK_READS_H_
#define TOOLS_SECTORS_DISK_READS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "udi/udi_image.h"
#include "udi/udi_records.h"

namespace brantor_tools {

enum class SectorState : uint8_t {
  kGood,          // ID and data CRC both good
  kDataCrcError,  // the data is kept as read
  kNoData,        // a good ID, but no data record after it (or one the track cut off)
};

struct SectorRead {
  // The ID as read; only IDs with a good CRC make a sector.
  uint8_t track = 0;
  uint8_t side = 0;
  uint8_t sector = 0;
  uint8_t sizeCode = 0;
  SectorState state = SectorState::kNoData;
  bool deleted = false;       // an F8 data mark
  std::vector<uint8_t> data;  // 128 << sizeCode bytes, empty with kNoData
  uint32_t input = 0;         // which of several reads of the disk it came from, from 0
  // A weak sector's other reads: when its data CRC failed in every read
  // and the data came out otherwise than `data`, each other distinct read
  // of it (as much as kMostWeakCopies allows), in the order read.
  std::vector<std::vector<uint8_t>> weakCopies;

  bool weak() const { return state == SectorState::kDataCrcError && !weakCopies.empty(); }

  bool good() const { return state == SectorState::kGood; }
  bool sameId(const SectorRead& other) const {
    return track == other.track && side == other.side && sector == other.sector &&
           sizeCode == other.sizeCode;
  }
};

// Whether a side's reads found any ID or data mark, whatever its CRC. A
// side read without one is unformatted: it holds no sectors to miss. Noise
// on an unformatted track can pass for one sync byte and a mark; a mark
// counts when kSyncsBeforeMark sync bytes A1 stand right before it (a
// controller wants three, and the converter's framing turns the first of
// the usual three into other flagged bytes), or when its record's CRC holds.
enum class SideMarks : uint8_t {
  kNotRead,  // no read of it at all
  kNone,     // read, and not one mark found
  kSome,
};

inline constexpr size_t kSyncsBeforeMark = 2;

struct SideRead {
  size_t trackBytes = 0;  // the length of the UDI track
  std::vector<SectorRead> sectors;
  SideMarks marks = SideMarks::kNotRead;

  bool unformatted() const { return marks == SideMarks::kNone; }
};

// A weak sector keeps this many distinct reads at most, the first one
// included: enough for a program that checks whether two reads differ,
// and as many as the preservation tools' EDSK images of such disks hold.
// Each costs a sector's bytes in the EDSK's track block.
inline constexpr size_t kMostWeakCopies = 3;

struct DiskRead {
  uint32_t cylinders = 0;
  uint32_t sides = 0;
  std::vector<SideRead> tracks;  // cylinder * sides + side

  SideRead& at(uint32_t cylinder, uint32_t side) { return tracks[size_t{cylinder} * sides + side]; }
  const SideRead& at(uint32_t cylinder, uint32_t side) const {
    return tracks[size_t{cylinder} * sides + side];
  }
};

// What marks `records`, found on `track` by findRecords, show (see SideMarks).
SideMarks marksOf(const UdiTrack& track, const std::vector<UdiRecord>& records);

// Reads one track side as UDI stores it, records as a reader that takes one
// flagged A1 before a mark finds them. `input` is stored in each sector.
SideRead readSide(const UdiTrack& track, uint32_t input);

// Reads every track side of a parsed image, records as a reader that takes
// one flagged A1 before a mark finds them. `input` is stored in each sector.
// Sides the header names but `image` lacks (an image read in part) are
// empty.
DiskRead readDisk(const UdiImage& image, uint32_t input);

// The copy of sector `sector` of size code `sizeCode` on a side that a
// reader would rather have: the first good one, else the first with data,
// else the first at all. Null when the side has none.
const SectorRead* pickSector(const SideRead& side, uint8_t sector, uint8_t sizeCode);

}  // namespace brantor_tools

#endif  // TOOLS_SECTORS_DISK_READS_H_
