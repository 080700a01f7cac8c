#include "sectors/disk_merge.h"

#include <algorithm>

namespace brantor_tools {
namespace {

bool holdsSectors(const DiskRead& disk) {
  for (const SideRead& side : disk.tracks)
    if (!side.sectors.empty()) return true;
  return false;
}

bool holdsSectors(const DiskMerge& disk) {
  for (const SideMerge& side : disk.tracks)
    if (!side.side.sectors.empty()) return true;
  return false;
}

// A side new to the merge has been read as often as the others, showing
// nothing each time.
SideMerge unreadSide(const std::vector<std::string>& sources) {
  SideMerge side;
  for (const std::string& source : sources) mergeSideRead(side, SideRead{}, source);
  return side;
}

void grow(DiskMerge& merged, uint32_t cylinders, uint32_t sides) {
  if (cylinders <= merged.cylinders && sides <= merged.sides) return;
  DiskMerge grown;
  grown.cylinders = std::max(cylinders, merged.cylinders);
  grown.sides = std::max(sides, merged.sides);
  grown.sources = merged.sources;
  for (uint32_t c = 0; c < grown.cylinders; ++c)
    for (uint32_t s = 0; s < grown.sides; ++s)
      grown.tracks.push_back(c < merged.cylinders && s < merged.sides
                                 ? std::move(merged.at(c, s))
                                 : unreadSide(merged.sources));
  merged = std::move(grown);
}

}  // namespace

DiskMerge blankMerge(uint32_t cylinders, uint32_t sides) {
  DiskMerge merge;
  merge.cylinders = cylinders;
  merge.sides = sides;
  merge.tracks.resize(size_t{cylinders} * sides);
  return merge;
}

void mergeDiskRead(DiskMerge& merged, DiskRead&& read, const std::string& source) {
  grow(merged, read.cylinders, read.sides);
  for (uint32_t c = 0; c < merged.cylinders; ++c)
    for (uint32_t s = 0; s < merged.sides; ++s) {
      const bool there = c < read.cylinders && s < read.sides;
      mergeSideRead(merged.at(c, s), there ? std::move(read.at(c, s)) : SideRead{}, source);
    }
  merged.sources.push_back(source);
}

void mergeDiskRead(DiskMerge& merged, const DiskRead& read, const std::string& source) {
  mergeDiskRead(merged, DiskRead(read), source);
}

bool couldBeSameDisk(const DiskMerge& merged, const DiskRead& read) {
  if (!holdsSectors(merged) || !holdsSectors(read)) return true;
  for (uint32_t c = 0; c < std::min(merged.cylinders, read.cylinders); ++c)
    for (uint32_t s = 0; s < std::min(merged.sides, read.sides); ++s)
      if (shareASector(merged.at(c, s).side, read.at(c, s))) return true;
  return false;
}

DiskRead mergedSectors(const DiskMerge& merged) {
  DiskRead disk;
  disk.cylinders = merged.cylinders;
  disk.sides = merged.sides;
  disk.tracks.reserve(merged.tracks.size());
  for (const SideMerge& side : merged.tracks) disk.tracks.push_back(side.side);
  return disk;
}

}  // namespace brantor_tools
