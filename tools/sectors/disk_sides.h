// The sides of a disk as the sector images take them: those of one read,
// or those a merge keeps, seen where they are rather than copied out.
#ifndef TOOLS_SECTORS_DISK_SIDES_H_
#define TOOLS_SECTORS_DISK_SIDES_H_

#include <cstdint>

#include "sectors/disk_merge.h"
#include "sectors/disk_reads.h"

namespace brantor_tools {

// Holds a reference to the read or merge it was made from: use it while
// that lives, as a parameter.
class DiskSides {
 public:
  // Implicit, so that either kind of disk is passed as it is.
  DiskSides(const DiskRead& read) : cylinders(read.cylinders), sides(read.sides), read_(&read) {}
  DiskSides(const DiskMerge& merge)
      : cylinders(merge.cylinders), sides(merge.sides), merge_(&merge) {}

  const SideRead& at(uint32_t cylinder, uint32_t side) const {
    return read_ != nullptr ? read_->at(cylinder, side) : merge_->at(cylinder, side).side;
  }

  const uint32_t cylinders;
  const uint32_t sides;

 private:
  const DiskRead* read_ = nullptr;
  const DiskMerge* merge_ = nullptr;
};

}  // namespace brantor_tools

#endif  // TOOLS_SECTORS_DISK_SIDES_H_
