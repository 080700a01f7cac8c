#include "udi2img/conversion.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>

#include "base/file_io.h"
#include "sectors/edsk_image.h"
#include "sectors/raw_sectors.h"
#include "sectors/disk_merge.h"
#include "sectors/disk_tally.h"
#include "sectors/sector_geometry.h"
#include "udi/udi_image.h"

namespace brantor_tools {
namespace {

constexpr int kAllGood = 0;
constexpr int kSomeNotGood = 1;
constexpr int kNothingWritten = 2;

bool fail(const std::string& message) {
  std::cerr << "udi2img: " << message << "\n";
  return false;
}

bool outputIsAnInput(const Udi2ImgOptions& options) {
  for (const std::string& input : options.inputPaths) {
    std::error_code error;
    if (!std::filesystem::equivalent(input, options.outputPath, error) || error) continue;
    fail("the output " + options.outputPath + " is one of the input images");
    return true;
  }
  return false;
}

bool readInput(const std::string& path, DiskRead& out) {
  std::vector<uint8_t> file;
  UdiImage image;
  if (!readFile(path, file)) return false;
  if (!parseUdi(file, image)) return fail(path + " is not a UDI image it can read");
  if (!image.checksum)
    std::cerr << "udi2img: " << path << ": the checksum does not match; reading it anyway\n";
  out = readDisk(image, 0);
  return true;
}

// Reads of one damaged disk may differ in anything but this: each sector a
// side shows is on the same side in every read that shows it.
bool readAndMerge(const Udi2ImgOptions& options, DiskMerge& merged) {
  for (size_t i = 0; i < options.inputPaths.size(); ++i) {
    const std::string& name = options.inputPaths[i];
    DiskRead next;
    if (!readInput(name, next)) return false;
    if (!couldBeSameDisk(merged, next))
      return fail(name + " is not the same disk as " +
                  (i == 1 ? options.inputPaths.front() : std::string("the images before it")) +
                  ": no track side shows a sector ID that the same side shows there");
    mergeDiskRead(merged, next, name);
  }
  return true;
}

// Reads of one disk have sides of one shape, whatever each of them lost.
bool sameShape(const std::optional<SectorGeometry>& a, const std::optional<SectorGeometry>& b) {
  if (!a || !b) return true;
  return a->firstSector == b->firstSector && a->sectors == b->sectors &&
         a->sizeCode == b->sizeCode;
}

std::string shapeText(const std::optional<SectorGeometry>& g) {
  return std::to_string(g->sectors) + " x " + std::to_string(g->sectorBytes()) +
         "-byte sectors from sector " + std::to_string(g->firstSector);
}

// The layout names no first sector: the disk's own, or 1.
SectorGeometry fromLayout(const Layout& l, const std::optional<SectorGeometry>& held) {
  return SectorGeometry{l.tracks, l.sides, held ? held->firstSector : 1, l.sectors,
                        sizeCode(l.sectorSize)};
}

bool trdGeometry(const Udi2ImgOptions& options, const DiskRead& disk, SectorGeometry& out) {
  if (options.layout) {
    const Layout& l = *options.layout;
    if (l.sectors != 16 || l.sectorSize != 256)
      return fail("a TRD image holds 16 sectors of 256 bytes on each track side");
    out = trdosGeometry(l.tracks, l.sides);
    return true;
  }
  const std::optional<SectorGeometry> usual = usualGeometry(disk);
  if (!usual) return fail("no sector found on the disk; nothing to write");
  out = trdosGeometry(usual->tracks, usual->sides);
  if (sameShape(usual, out)) return true;
  return fail("not a TR-DOS disk: its sides hold " + shapeText(usual) +
              " (write a .img or .dsk)");
}

bool imgGeometry(const Udi2ImgOptions& options, const DiskRead& disk, SectorGeometry& out) {
  const std::optional<SectorGeometry> held = heldGeometry(disk);
  if (options.layout) {
    out = fromLayout(*options.layout, held);
    return true;
  }
  if (!held) return fail("no sector found on the disk; give its geometry with --layout");
  if (held->sizeCode > 3)
    return fail("its sectors have size code " + std::to_string(held->sizeCode) +
                ", larger than the sizes read (128 to 1024 bytes)");
  out = *held;
  return true;
}

struct Written {
  std::vector<uint8_t> bytes;
  std::optional<SectorGeometry> geometry;  // a raw image's
  SectorTally tally;
};

bool buildImage(const Udi2ImgOptions& options, const DiskMerge& merged, Written& out,
                std::ostream& report) {
  const DiskRead disk = mergedSectors(merged);
  SectorGeometry g;
  switch (options.format) {
    case ImageFormat::kTrd:
      if (!trdGeometry(options, disk, g)) return false;
      break;
    case ImageFormat::kImg:
      if (!imgGeometry(options, disk, g)) return false;
      break;
    case ImageFormat::kDsk:
      out.tally = tallyAsRead(merged, ImageKind::kEdsk, report);
      return encodeEdsk(disk, out.bytes, report);
  }
  // A TRD's places are all expected, and so are those of a layout given.
  const bool everyPlace = options.format == ImageFormat::kTrd || options.layout.has_value();
  out.tally = tallyRawImage(merged, g, everyPlace, report);
  out.geometry = g;
  out.bytes = rawSectors(disk, g, kMissingSectorFill);
  return true;
}

void printCounts(const SectorTally& t) {
  std::cout << t.good << " good, " << t.recovered << " recovered from a later image, " << t.bad
            << " bad, " << t.missing << " missing";
  if (t.conflicts > 0) std::cout << ", " << t.conflicts << " in conflict";
  if (t.leftOut > 0) std::cout << ", " << t.leftOut << " left out";
  if (t.otherTrack > 0) std::cout << ", " << t.otherTrack << " held in another track's place";
}

int summarize(const Udi2ImgOptions& options, const DiskMerge& disk, const Written& image) {
  const SectorTally& t = image.tally;
  std::cout << "udi2img: ";
  if (image.geometry)
    std::cout << t.expected() << " sector(s) of " << describe(*image.geometry) << ": ";
  else if (t.expected() > 0)
    std::cout << t.expected() << " sector(s) on " << disk.cylinders << " x " << disk.sides
              << " track sides, each as read: ";
  if (image.geometry || t.expected() > 0) printCounts(t);
  else std::cout << "no sector found";
  if (t.emptyPlaces > 0)
    std::cout << "; " << t.emptyPlaces << " place(s) no side shows a sector for, filled with 00";
  std::cout << "; " << formatName(options.format) << " written to " << options.outputPath
            << "\n";
  return t.allGood() ? kAllGood : kSomeNotGood;
}

}  // namespace

int convertImages(const Udi2ImgOptions& options) {
  DiskMerge merged;
  if (outputIsAnInput(options) || !readAndMerge(options, merged)) return kNothingWritten;
  std::ostringstream report;
  Written image;
  if (!buildImage(options, merged, image, report)) return kNothingWritten;
  if (!replaceFile(options.outputPath, image.bytes)) return kNothingWritten;
  std::cout << report.str();
  return summarize(options, merged, image);
}

}  // namespace brantor_tools
