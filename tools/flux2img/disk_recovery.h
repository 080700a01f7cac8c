// Reading every track side of a disk as well as its flux allows: each side
// first from revolution 1 at the recommended window, then, while a sector
// it or its neighbours show is not good, from the other revolutions, at
// other windows, and with the phase-locked clock, merging the reads sector
// by sector.
#ifndef TOOLS_FLUX2IMG_DISK_RECOVERY_H_
#define TOOLS_FLUX2IMG_DISK_RECOVERY_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "decode/side_attempt.h"
#include "decode/window_advice.h"
#include "flux2img/capture_set.h"
#include "sectors/sector_tally.h"
#include "sectors/side_merge.h"

namespace brantor_tools {

struct SideOutcome {
  uint32_t track = 0;
  uint32_t side = 0;
  std::vector<Attempt> attempts;  // in the order tried; attempt i is read i of the merge
  SideMerge merge;
  // The most ID records one read found, whatever their CRC: the side holds
  // at least that many sectors.
  uint32_t mostIdRecords = 0;
  // For a UDI image: the bytes of the read with the most good sectors.
  std::vector<uint8_t> bytes;
  std::vector<uint16_t> marks;
  size_t bytesGood = 0;
  // Each sector's reads, by whether the decode had to go on past the index
  // to read it: true once it read good that way.
  std::map<SectorKey, bool> readBeforeIndex;
  std::map<SectorKey, bool> readAcrossIndex;
  // Records the index cut with no flux after it in every read (0 or 1), and
  // of those, IDs: sectors no read shows.
  uint32_t cutByIndex = 0;
  uint32_t idsCutByIndex = 0;
};

// The sectors of a side that only the decode past the index read, or read
// good, in key order.
std::vector<SectorKey> onlyAcrossIndex(const SideOutcome& side);

struct RecoveryOptions {
  uint32_t revolutions = 255;  // the most revolutions of a capture tried
  bool keepBytes = false;      // keep track bytes for a UDI image
  bool pll = true;             // try the phase-locked clock last
  bool amiga = false;          // read AmigaDOS sectors, not IBM records
};

struct DiskOutcome {
  std::vector<SideOutcome> sides;  // as the capture set lists them
  bool severalCaptures = false;
  size_t decodes = 0;  // revolutions decoded in all
};

DiskOutcome recoverDisk(const std::vector<SideFlux>& sides, const WindowAdvice& advice,
                        const RecoveryOptions& options);

// The windows tried after the recommended one on a side, nearest first.
std::vector<float> otherWindows(float recommended, double sideCell, float usual);

}  // namespace brantor_tools

#endif  // TOOLS_FLUX2IMG_DISK_RECOVERY_H_
