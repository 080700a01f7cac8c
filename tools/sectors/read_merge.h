// Several reads of one disk (conversions of several revolutions of one
// capture) merged into one: each sector keeps the first copy that read
// well, so a sector that reads well in any revolution is recovered.
#ifndef TOOLS_SECTORS_READ_MERGE_H_
#define TOOLS_SECTORS_READ_MERGE_H_

#include <string>

#include "sectors/disk_reads.h"

namespace brantor_tools {

// Merges `next` into `merged`. A sector of `next` whose ID `merged` lacks
// is taken into its place in the track order; one that `merged` has but
// not good is replaced by a good copy. Returns false, with what differs in
// `difference` and `merged` as it was, when the two cannot be the same
// disk: other cylinders or sides, or a sector that reads well in both with
// other data.
bool mergeRead(DiskRead& merged, const DiskRead& next, std::string& difference);

}  // namespace brantor_tools

#endif  // TOOLS_SECTORS_READ_MERGE_H_
