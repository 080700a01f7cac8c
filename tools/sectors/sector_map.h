// The state of every sector of a UDI image, track by track and side by
// side, as a reader that looks for one flagged A1 (or three) finds it: what
// a map of the disk shows. A disk may hold tracks of several formats; each
// track side is judged by its own.
#ifndef TOOLS_SECTORS_SECTOR_MAP_H_
#define TOOLS_SECTORS_SECTOR_MAP_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "udi/udi_image.h"
#include "udi/udi_records.h"

namespace brantor_tools {

// When one sector shows more than one fault, the earlier state wins: a bad
// ID hides everything after it, and a data CRC error matters more than a
// wrong track number or a deleted mark.
enum class MapState : uint8_t {
  kGood,
  kDataCrc,     // data record with a CRC error (or cut off by the track's end)
  kIdCrc,       // ID record with a CRC error
  kNoData,      // good ID record, no data record after it
  kDeleted,     // good data behind a deleted data mark (F8)
  kWrongTrack,  // the ID carries another track number than the track it is on
  kMissing,     // expected by its side's format, not on this track
};
inline constexpr size_t kSectorStates = 7;

const char* stateName(MapState state);

// One sector of a side as its ID gives it.
struct MapSector {
  MapState state = MapState::kGood;
  uint8_t sizeCode = 0;
  uint8_t idTrack = 0;
  uint8_t idHead = 0;  // the side for a missing sector
  // Of a merge of several reads: read well by a later read only, and read
  // well twice with other data.
  bool recovered = false;
  bool conflict = false;
};

// The sectors a group of alike track sides hold: their size and the
// numbers found on at least half of them.
struct MapFormat {
  uint8_t sizeCode = 0;
  std::vector<uint8_t> sectors;
  size_t sides = 0;  // how many sides have it
  bool hexNumbers = false;  // numbered from 32 up, as formats that count in hex are
};

inline constexpr size_t kNoFormat = ~size_t{0};

struct SideMap {
  uint8_t cylinder = 0;
  uint8_t side = 0;
  bool noData = false;  // not one sector to show
  // Not one ID or data mark found in any read: a side that holds no
  // sectors to miss. It shows no data too.
  bool unformatted = false;
  std::map<uint8_t, MapSector> sectors;  // by sector number
  size_t format = kNoFormat;             // into DiskMap::formats
};

struct DiskMap {
  std::vector<SideMap> sides;  // in the image's order
  uint32_t cylinders = 0;
  uint32_t sideCount = 1;
  std::vector<MapFormat> formats;  // the most common first
  // Per side number: every sector number found or expected on such a side.
  std::array<std::vector<uint8_t>, 2> rows;
  std::array<size_t, kSectorStates> counts{};
  size_t noDataSides = 0;       // sides with no data, the unformatted left out
  size_t unformattedSides = 0;
  // A map of several reads merged marks the sectors recovered or in
  // conflict, and its caption gives the merge's own counts.
  bool merged = false;
  std::string caption;  // said instead of countsLine when not empty
};

// Records as findRecords gives them, one list per track of the image.
DiskMap mapDisk(const UdiImage& image, const std::vector<std::vector<UdiRecord>>& records);
DiskMap mapDisk(const UdiImage& image, SyncRule rule);

// Once `map.sides` holds every side's sectors: groups the sides into
// formats, marks as missing what a side's format holds and the side lacks
// (with `fillMissing`), and finds the rows, the counts and the cylinders.
void settleMap(DiskMap& map, bool fillMissing);

// A sector number as the disk's users know it: "9", or "C1h" where the
// formats that hold it count in hexadecimal.
std::string sectorLabel(const DiskMap& map, uint8_t sector);

// "2880 sectors: 2878 good, 2 data CRC error; 0 side(s) with no data": only
// the states that occur, then "; 4 side(s) unformatted" where any are.
std::string countsLine(const DiskMap& map);

// "9 x 512 (sectors 1-9) on 158 sides, 5 x 1024 (sectors 1-5) on 2 sides"
std::string formatsLine(const DiskMap& map);

}  // namespace brantor_tools

#endif  // TOOLS_SECTORS_SECTOR_MAP_H_
