// The reads of a whole disk merged track side by track side.
#ifndef TOOLS_SECTORS_DISK_MERGE_H_
#define TOOLS_SECTORS_DISK_MERGE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sectors/disk_reads.h"
#include "sectors/side_merge.h"

namespace brantor_tools {

struct DiskMerge {
  uint32_t cylinders = 0;
  uint32_t sides = 0;
  std::vector<SideMerge> tracks;     // cylinder * sides + side
  std::vector<std::string> sources;  // the whole-disk reads merged by mergeDiskRead

  SideMerge& at(uint32_t cylinder, uint32_t side) {
    return tracks[size_t{cylinder} * sides + side];
  }
  const SideMerge& at(uint32_t cylinder, uint32_t side) const {
    return tracks[size_t{cylinder} * sides + side];
  }
};

// A merge of `cylinders` x `sides` track sides with nothing merged yet, for
// a caller that merges reads one side at a time with mergeSideRead.
DiskMerge blankMerge(uint32_t cylinders, uint32_t sides);

// Merges a read of every side of the disk, labelled `source`. The merge grows
// to the cylinders and sides of either; a side one of them lacks counts as a
// read of it that showed nothing, so that on every side read number i is
// merged.sources[i].
void mergeDiskRead(DiskMerge& merged, DiskRead&& read, const std::string& source);
void mergeDiskRead(DiskMerge& merged, const DiskRead& read, const std::string& source);

// False only when both hold sectors and no track side of one shows a sector
// ID that the same side of the other shows: then they cannot be one disk.
bool couldBeSameDisk(const DiskMerge& merged, const DiskRead& read);

// The merged sectors of every side, as the image writers take them.
DiskRead mergedSectors(const DiskMerge& merged);

}  // namespace brantor_tools

#endif  // TOOLS_SECTORS_DISK_MERGE_H_
