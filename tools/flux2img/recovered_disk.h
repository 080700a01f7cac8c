// What the reads of a disk add up to: the sectors each track side holds
// for the sector image writers, and the report of how each sector fared.
#ifndef TOOLS_FLUX2IMG_RECOVERED_DISK_H_
#define TOOLS_FLUX2IMG_RECOVERED_DISK_H_

#include <cstddef>
#include <optional>
#include <ostream>

#include "flux2img/disk_recovery.h"
#include "sectors/disk_reads.h"
#include "sectors/sector_geometry.h"

namespace brantor_tools {

struct RecoveryTally {
  size_t good = 0;       // good in the first read of its side
  size_t recovered = 0;  // good in a later read only
  size_t bad = 0;        // found, but never with good data
  size_t missing = 0;    // expected, never found with a good ID
  size_t conflict = 0;   // two good copies with other data (the first kept)
  size_t leftOut = 0;    // good, but outside what the sector image holds

  size_t expected() const { return good + recovered + bad + missing; }
  bool allGood() const { return bad + missing + conflict + leftOut == 0; }
};

// The merged sectors of every side, track by track, a side 1 when any side
// 1 was read (a side 1 read alone makes a one-sided disk).
DiskRead diskOf(const DiskOutcome& outcome);

// Counts every sector expected on each side (those its reads and its
// neighbours show, and with a `geometry` those the image holds there) and
// writes a line to `report` for each one that was not good at first.
RecoveryTally tallyRecovery(const DiskOutcome& outcome,
                            const std::optional<SectorGeometry>& geometry, std::ostream& report);

}  // namespace brantor_tools

#endif  // TOOLS_FLUX2IMG_RECOVERED_DISK_H_
