// The reads of one track side merged sector by sector: several revolutions,
// windows or decoders, or several images of one disk. Sectors are matched by
// their ID as read (track, head, sector, size) on the physical side they
// were read from, whatever head their IDs name, and each keeps its first
// good copy. A sector no read has read well keeps its other reads' data
// too, where they differ: it may be weak.
#ifndef TOOLS_SECTORS_SIDE_MERGE_H_
#define TOOLS_SECTORS_SIDE_MERGE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "sectors/disk_reads.h"

namespace brantor_tools {

// A sector read well twice with other data (or another data mark).
struct SectorConflict {
  SectorRead kept;          // the first good copy, the one the merge keeps
  uint32_t otherInput = 0;  // the read whose good copy differs
};

struct SideMerge {
  // Every sector any read showed, in track order. Each holds its first good
  // copy; else its first copy with data; else its first copy. A sector that
  // shows twice on a track (two IDs alike) is matched copy by copy.
  SideRead side;
  // Where each read merged came from ("r2.udi", "revolution 3", "PLL"), in
  // the order merged: SectorRead::input indexes it, and read 0 is the one a
  // sector is "good at first" in.
  std::vector<std::string> sources;
  std::vector<SectorConflict> conflicts;  // in the order found
};

// Merges one more read of the side, labelled `source`. Its sectors are taken
// in as read number merged.sources.size() (their `input` is set to it); a
// read with no sectors still takes its number. The side's marks are those
// of its most telling read. A sector the merge lacks goes
// after the one before it in `read`, so that track order stays as read.
// `read`'s sectors are moved in where they are kept.
// Without `turnOfTheDisk` the read is not taken for another turn of the
// disk (the same flux at another window, say): its bad data then add no
// weak copy.
void mergeSideRead(SideMerge& merged, SideRead&& read, const std::string& source,
                   bool turnOfTheDisk = true);
void mergeSideRead(SideMerge& merged, const SideRead& read, const std::string& source);

// True when both show a sector with the same ID.
bool shareASector(const SideRead& a, const SideRead& b);

}  // namespace brantor_tools

#endif  // TOOLS_SECTORS_SIDE_MERGE_H_
