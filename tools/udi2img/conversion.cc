#include "udi2img/conversion.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>

#include "sectors/edsk_image.h"
#include "base/file_io.h"
#include "base/mapped_file.h"
#include "sectors/raw_sectors.h"
#include "sectors/read_merge.h"
#include "sectors/sector_geometry.h"
#include "sectors/sector_tally.h"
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

bool readInput(const std::string& path, uint32_t input, DiskRead& out) {
  MappedFile file;
  UdiImage image;
  if (!file.open(path, kUdiFile)) return false;
  if (!parseUdi(file.bytes(), image)) return fail(path + " is not a UDI image it can read");
  if (!image.checksum)
    std::cerr << "udi2img: " << path << ": the checksum does not match; reading it anyway\n";
  out = readDisk(image, input);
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

bool readAndMerge(const Udi2ImgOptions& options, DiskRead& merged) {
  if (!readInput(options.inputPaths.front(), 0, merged)) return false;
  const std::optional<SectorGeometry> first = usualGeometry(merged);
  const std::string& firstName = options.inputPaths.front();
  for (uint32_t i = 1; i < options.inputPaths.size(); ++i) {
    const std::string& name = options.inputPaths[i];
    DiskRead next;
    if (!readInput(name, i, next)) return false;
    const std::optional<SectorGeometry> shape = usualGeometry(next);
    if (!sameShape(first, shape))
      return fail(name + " is not the same disk as " + firstName + ": its sides hold " +
                  shapeText(shape) + ", those of " + firstName + " " + shapeText(first));
    std::string difference;
    if (!mergeRead(merged, next, difference))
      return fail(name + " is not the same disk as " + firstName + ": " + difference);
  }
  return true;
}

// The layout names no first sector: the disk's own, or 1.
SectorGeometry fromLayout(const Layout& l, const std::optional<SectorGeometry>& usual) {
  return SectorGeometry{l.tracks, l.sides, usual ? usual->firstSector : 1, l.sectors,
                        sizeCode(l.sectorSize)};
}

// TR-DOS formats every track side alike, so its image has no room for
// anything else.
constexpr const char* kTrdHolds = "a TRD image holds only 16 x 256-byte sectors on each track side";

bool trdGeometry(const Udi2ImgOptions& options, const std::optional<SectorGeometry>& usual,
                 SectorGeometry& out) {
  if (options.layout) {
    const Layout& l = *options.layout;
    if (l.sectors != 16 || l.sectorSize != 256)
      return fail(std::string(kTrdHolds) + " (write a .img or .dsk)");
    out = trdosGeometry(l.tracks, l.sides);
    return true;
  }
  if (!usual) return fail("no sector found on the disk; nothing to write");
  out = trdosGeometry(usual->tracks, usual->sides);
  if (sameShape(usual, out)) return true;
  return fail("not a TR-DOS disk: its sides hold " + shapeText(usual) + ", and " + kTrdHolds +
              " (write a .img or .dsk)");
}

bool imgGeometry(const Udi2ImgOptions& options, const std::optional<SectorGeometry>& usual,
                 SectorGeometry& out) {
  if (options.layout) {
    out = fromLayout(*options.layout, usual);
    return true;
  }
  if (!usual) return fail("no sector found on the disk; give its geometry with --layout");
  if (usual->sizeCode > 3)
    return fail("its sectors have size code " + std::to_string(usual->sizeCode) +
                ", larger than the sizes read (128 to 1024 bytes)");
  out = *usual;
  return true;
}

struct Written {
  std::vector<uint8_t> bytes;
  std::optional<SectorGeometry> geometry;  // what the tally counts against
};

bool buildImage(const Udi2ImgOptions& options, const DiskRead& disk, Written& out,
                std::ostream& report) {
  const std::optional<SectorGeometry> usual = usualGeometry(disk);
  SectorGeometry g;
  switch (options.format) {
    case ImageFormat::kTrd:
      if (!trdGeometry(options, usual, g)) return false;
      break;
    case ImageFormat::kImg:
      if (!imgGeometry(options, usual, g)) return false;
      break;
    case ImageFormat::kDsk:
      out.geometry = usual;
      return encodeEdsk(disk, out.bytes, report);
  }
  out.geometry = g;
  out.bytes = rawSectors(disk, g, kMissingSectorFill);
  return true;
}

int summarize(const Udi2ImgOptions& options, const Written& image, const SectorTally& tally) {
  std::cout << "udi2img: ";
  if (image.geometry)
    std::cout << tally.expected() << " sector(s) of " << describe(*image.geometry) << ": "
              << tally.good << " good, " << tally.recovered << " recovered from a later image, "
              << tally.bad << " bad, " << tally.missing << " missing";
  else
    std::cout << "no sector found";
  std::cout << "; " << formatName(options.format) << " written to " << options.outputPath
            << "\n";
  return tally.bad + tally.missing == 0 ? kAllGood : kSomeNotGood;
}

}  // namespace

int convertImages(const Udi2ImgOptions& options) {
  DiskRead disk;
  if (outputIsAnInput(options) || !readAndMerge(options, disk)) return kNothingWritten;
  std::ostringstream report;
  Written image;
  if (!buildImage(options, disk, image, report)) return kNothingWritten;
  // An EDSK image flags what a raw one fills.
  const std::optional<uint8_t> fill =
      options.format == ImageFormat::kDsk ? std::nullopt : std::optional<uint8_t>(kMissingSectorFill);
  const SectorTally tally =
      image.geometry ? tallySectors(disk, *image.geometry, fill, report) : SectorTally{};
  if (!replaceFile(options.outputPath, image.bytes)) return kNothingWritten;
  std::cout << report.str();
  return summarize(options, image, tally);
}

}  // namespace brantor_tools
