// Any bytes read as a UDI image (whole, or the part before a fault), then
// every step udi2img takes with it: the sectors of each track side, the
// merge with a second read of the same image, the geometry, the tally and
// each writer. It finds crashes, leaks and unbounded allocations, and checks
// what must hold for any image: a read merges with itself, a raw image has
// the size its geometry gives and an EDSK image is whole 256-byte blocks.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sectors/disk_merge.h"
#include "sectors/disk_reads.h"
#include "sectors/disk_tally.h"
#include "sectors/edsk_image.h"
#include "sectors/raw_sectors.h"
#include "sectors/sector_geometry.h"
#include "udi/udi_image.h"

using namespace brantor_tools;

namespace {

// A raw image this large could come from a few bytes of IDs claiming
// sectors numbered 1 to 255 of 1 KiB on 256 tracks: room the tool may take,
// but not the fuzzer.
constexpr size_t kLargestRawImage = size_t{8} << 20;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

void writeRaw(const DiskMerge& merged, const DiskRead& disk, const SectorGeometry& g,
              std::ostream& report) {
  if (g.sizeCode > 3 || g.imageBytes() > kLargestRawImage) return;
  check(rawSectors(disk, g, kMissingSectorFill).size() == g.imageBytes());
  // Every place is expected, or lies on an unformatted side, or (when only
  // what the sides show is expected) is empty.
  const SectorTally every = tallyRawImage(merged, g, true, report);
  const size_t places = size_t{g.tracks} * g.sides * g.sectors;
  check(every.expected() + every.unformattedPlaces == places);
  const SectorTally shown = tallyRawImage(merged, g, false, report);
  check(shown.expected() + shown.emptyPlaces + shown.unformattedPlaces == places);
  check(shown.unformattedPlaces == every.unformattedPlaces);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::ostringstream* quiet = [] {
    auto* sink = new std::ostringstream;
    std::cerr.rdbuf(sink->rdbuf());
    return sink;
  }();
  quiet->str("");
  UdiImage image;
  const std::vector<uint8_t> bytes(data, data + size);
  // What udi2img reads of an image cut short or damaged, as of a whole one.
  const UdiRead got = salvageUdi(bytes, image);
  if (got == UdiRead::kUnreadable) return 0;
  check(image.tracks.size() <= namedTracks(image));
  UdiImage strict;
  check((got == UdiRead::kWhole) == parseUdi(bytes, strict));
  const DiskRead once = readDisk(image, 0);
  check(once.tracks.size() == size_t{once.cylinders} * once.sides);
  DiskMerge merged;
  mergeDiskRead(merged, once, "first");
  check(couldBeSameDisk(merged, once));
  mergeDiskRead(merged, once, "second");
  const DiskRead disk = mergedSectors(merged);
  std::ostringstream report;
  const SectorTally asRead = tallyAsRead(merged, ImageKind::kEdsk, report);
  // A read merged with itself recovers nothing and conflicts with nothing.
  check(asRead.recovered == 0 && asRead.conflicts == 0);
  if (const std::optional<SectorGeometry> g = heldGeometry(disk)) {
    writeRaw(merged, disk, *g, report);
    writeRaw(merged, disk, trdosGeometry(g->tracks, g->sides), report);
  }
  std::vector<uint8_t> edsk;
  if (encodeEdsk(disk, edsk, report)) check(edsk.size() % kEdskBlockUnit == 0);
  return 0;
}
