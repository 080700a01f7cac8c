// The state of every sector of a UDI image, track by track and side by
// side, as a reader that looks for one flagged A1 (or three) finds it: what
// a map of the disk shows.
#ifndef TOOLS_SECTORS_SECTOR_MAP_H_
#define TOOLS_SECTORS_SECTOR_MAP_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "udi/udi_image.h"
#include "udi/udi_records.h"

namespace brantor_tools {

// When one sector shows more than one fault, the earlier state wins: a bad
// ID hides everything after it, and a data CRC error matters more than a
// wrong track number or a deleted mark.
enum class SectorState : uint8_t {
  kGood,
  kDataCrc,     // data record with a CRC error (or cut off by the track's end)
  kIdCrc,       // ID record with a CRC error
  kNoData,      // good ID record, no data record after it
  kDeleted,     // good data behind a deleted data mark (F8)
  kWrongTrack,  // the ID carries another track number than the track it is on
  kMissing,     // in the side's usual set of sector numbers, not on this track
};
inline constexpr size_t kSectorStates = 7;

const char* stateName(SectorState state);

struct SideMap {
  uint8_t cylinder = 0;
  uint8_t side = 0;
  bool noData = false;  // not one record found
  std::map<uint8_t, SectorState> sectors;  // by sector number
};

struct DiskMap {
  std::vector<SideMap> sides;  // in the image's order
  uint32_t cylinders = 0;
  uint32_t sideCount = 1;
  // Per side number: the sector numbers found on at least half of the
  // sides of that number with data, and every sector number found at all.
  std::array<std::vector<uint8_t>, 2> usual;
  std::array<std::vector<uint8_t>, 2> rows;
  uint8_t sizeCode = 0;  // of most good ID records
  std::array<size_t, kSectorStates> counts{};
  size_t noDataSides = 0;
};

DiskMap mapDisk(const UdiImage& image, SyncRule rule);

}  // namespace brantor_tools

#endif  // TOOLS_SECTORS_SECTOR_MAP_H_
