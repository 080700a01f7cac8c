// What the synthesizer writes on each track side: the sectors in the order
// they pass the head, with their data and any faults asked for.
#ifndef TOOLS_SYNTH_DISK_PLAN_H_
#define TOOLS_SYNTH_DISK_PLAN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "sectors/layout.h"
#include "synth/track_bytes.h"
#include "synth/track_formats.h"

namespace brantor_tools {

struct SectorAddress {
  uint32_t track = 0;
  uint32_t side = 0;
  uint32_t sector = 0;
};

struct WrongTrack {
  SectorAddress at;
  uint32_t idTrack = 0;  // the track number the ID record claims
};

// A CRC fault that shows in some revolutions only, as a weak sector reads
// badly in one revolution and well in the next.
struct WeakSector {
  SectorAddress at;
  bool idRecord = false;              // the ID record's CRC fails, else the data's
  std::vector<uint32_t> revolutions;  // counted from 1
};

struct Faults {
  std::vector<SectorAddress> badIdCrc;
  std::vector<SectorAddress> badDataCrc;
  std::vector<SectorAddress> missing;
  std::vector<SectorAddress> extra;  // a sector with this number added after the others
  std::vector<SectorAddress> deleted;
  std::vector<WrongTrack> wrongTrack;
  std::vector<WeakSector> weak;
  // Weak data: a stretch of the sector's data reads otherwise on every
  // revolution, and its data CRC fails in every one.
  std::vector<SectorAddress> weakData;
};

// The bytes of a weak-data sector that change from revolution to
// revolution, from this offset in its data on.
inline constexpr size_t kWeakStretchBytes = 16;
size_t weakStretchStart(size_t sectorBytes);

// "T:S:R", or "T:S:R:C" for a wrong track number. Given `revolutions`,
// "T:S:R@N,M,..." is taken too and N, M, ... go there. Prints what is wrong.
bool parseAddress(const std::string& text, SectorAddress& out,
                  std::vector<uint32_t>* revolutions = nullptr);
bool parseWrongTrack(const std::string& text, WrongTrack& out);

// Prints a message and returns false for a fault outside the layout (a
// sector its track side does not hold) or in a revolution past `revolutions`.
bool checkFaults(const DiskFormats& formats, const Faults& faults, uint32_t revolutions);

// False when this track side has a weak sector or weak data.
bool readsAlikeEveryRevolution(const Faults& faults, uint32_t track, uint32_t side);

// A raw sector image filled from a seed.
std::vector<uint8_t> seededSectors(const Layout& layout, uint64_t seed);
std::vector<uint8_t> seededSectors(const DiskFormats& formats, uint64_t seed);

// The sectors of one track side as `revolution` (counted from 1) reads
// them; revolution 0 leaves the weak sectors out, and gives weak data as
// the image holds it, though with its CRC failed.
// `sectors` is the raw image; the data of an extra sector, and the stretch
// of weak data, come from `seed`. An extra sector with the number of one
// the side holds is as large as that one: two sectors with one ID.
std::vector<SectorPlan> planTrackSide(const Layout& layout, const std::vector<uint8_t>& sectors,
                                      const Faults& faults, uint64_t seed, uint32_t track,
                                      uint32_t side, uint32_t revolution = 0);
std::vector<SectorPlan> planTrackSide(const DiskFormats& formats,
                                      const std::vector<uint8_t>& sectors, const Faults& faults,
                                      uint64_t seed, uint32_t track, uint32_t side,
                                      uint32_t revolution = 0);

}  // namespace brantor_tools

#endif  // TOOLS_SYNTH_DISK_PLAN_H_
