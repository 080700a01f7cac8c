/*
 * Turns a merged disk into the bytes of a TRD, IMG or EDSK image, together with the tally of what
 * went in. The raw formats first settle one geometry, from the layout given or from the disk's own
 * IDs, and then tally and fill the image by that same geometry. An EDSK skips that step and is
 * tallied and encoded side by side as read. Refusals travel back as false with the reason in a
 * shared string, and describeImage later words the finished result.
 */
#include "sectors/sector_image.h"

#include "sectors/disk_tally.h"
#include "sectors/edsk_image.h"
#include "sectors/raw_sectors.h"

namespace brantor_tools {
namespace {

// Gives back false so that a caller can record the reason and fail in one return statement.
bool refuse(std::string& problem, const std::string& why) {
  problem = why;
  return false;
}

// Reads of one disk have sides of one shape, whatever each of them lost.
bool sameShape(const SectorGeometry& a, const SectorGeometry& b) {
  // Tracks and sides are left out on purpose: a read that lost its last tracks still has the same
  // shape.
  return a.firstSector == b.firstSector && a.sectors == b.sectors && a.sizeCode == b.sizeCode;
}

std::string shapeText(const SectorGeometry& g) {
  return std::to_string(g.sectors) + " x " + std::to_string(g.sectorBytes()) +
         "-byte sectors from sector " + std::to_string(g.firstSector);
}

// The layout names no first sector: the disk's own, or 1.
SectorGeometry fromLayout(const Layout& l, const std::optional<SectorGeometry>& held) {
  // Only the first sector comes from the disk. A layout of 9 sectors on a disk numbered from 193
  // thus covers 193 to 201, where starting at 1 would match none of them.
  return SectorGeometry{l.tracks, l.sides, held ? held->firstSector : 1, l.sectors,
                        sizeCode(l.sectorSize)};
}

// TR-DOS formats every track side alike, so its image has no room for
// anything else.
constexpr const char* kTrdHolds = "a TRD image holds only 16 x 256-byte sectors on each track side";

// A layout is checked by its own figures alone, without comparing it to the disk. With none, the
// commonest side shape decides, so a few odd tracks do not cause a refusal.
bool trdGeometry(const std::optional<Layout>& layout, const DiskSides& disk, SectorGeometry& out,
                 std::string& problem) {
  if (layout) {
    if (layout->sectors != 16 || layout->sectorSize != 256)
      return refuse(problem, std::string(kTrdHolds) + " (write a .img or .dsk)");
    out = trdosGeometry(layout->tracks, layout->sides);
    return true;
  }
  const std::optional<SectorGeometry> usual = usualGeometry(disk);
  if (!usual) return refuse(problem, "no sector found on the disk; nothing to write");
  out = trdosGeometry(usual->tracks, usual->sides);
  if (sameShape(*usual, out)) return true;
  return refuse(problem, "not a TR-DOS disk: its sides hold " + shapeText(*usual) + ", and " +
                             kTrdHolds + " (write a .img or .dsk)");
}

bool imgGeometry(const std::optional<Layout>& layout, const DiskSides& disk, SectorGeometry& out,
                 std::string& problem) {
  // Worked out even when a layout is given, as the layout needs the disk's first sector number.
  const std::optional<SectorGeometry> held = heldGeometry(disk);
  if (layout) {
    out = fromLayout(*layout, held);
    return true;
  }
  if (!held) return refuse(problem, "no sector found on the disk; give its geometry with --layout");
  // Size code 3 is 128 << 3 = 1024 bytes. The limit applies to a geometry taken from the disk, not
  // to a layout.
  if (held->sizeCode > 3)
    return refuse(problem, "its sectors have size code " + std::to_string(held->sizeCode) +
                               ", larger than the sizes read (128 to 1024 bytes)");
  out = *held;
  return true;
}

}  // namespace

const char* formatName(ImageFormat format) {
  switch (format) {
    case ImageFormat::kTrd: return "TRD";
    case ImageFormat::kImg: return "IMG";
    case ImageFormat::kDsk: return "EDSK";
  }
  return "";
}

bool buildSectorImage(const DiskMerge& merged, ImageFormat format, const std::optional<Layout>& layout,
                      SectorImage& out, std::ostream& report, std::string& problem) {
  // Cleared up front, so a failure in encodeEdsk leaves it empty and no reason from an earlier
  // call lingers.
  problem.clear();
  const DiskSides disk(merged);
  SectorGeometry g;
  switch (format) {
    case ImageFormat::kTrd:
      if (!trdGeometry(layout, disk, g, problem)) return false;
      break;
    case ImageFormat::kImg:
      if (!imgGeometry(layout, disk, g, problem)) return false;
      break;
    case ImageFormat::kDsk:
      // The tally must be assigned before encoding: the encoder gets a pointer to its leftOut, and
      // a later assignment would wipe what it wrote there.
      out.tally = tallyAsRead(merged, ImageKind::kEdsk, report);
      return encodeEdsk(disk, out.bytes, report, &out.tally.leftOut);
  }
  // A TRD's places are all expected, and so are those of a layout given.
  const bool everyPlace = format == ImageFormat::kTrd || layout.has_value();
  // False only for an IMG whose geometry was derived from the disk, where a place may have no
  // sector behind it.
  out.tally = tallyRawImage(merged, g, everyPlace, report);
  out.geometry = g;
  out.bytes = rawSectors(disk, g, kMissingSectorFill);
  return true;
}

std::string describeImage(const DiskMerge& merged, const SectorImage& image,
                          const std::string& laterRead) {
  const SectorTally& t = image.tally;
  std::string text;
  if (image.geometry)
    text = std::to_string(t.expected()) + " sector(s) of " + describe(*image.geometry) + ": ";
  else if (t.expected() > 0)
    text = std::to_string(t.expected()) + " sector(s) on " + std::to_string(merged.cylinders) +
           " x " + std::to_string(merged.sides) + " track sides, each as read: ";
  // A raw image gets its counts even when nothing was expected; only an EDSK with no sectors falls
  // to the other branch.
  if (image.geometry || t.expected() > 0) text += describeCounts(t, laterRead);
  else text += "no sector found";
  if (t.emptyPlaces > 0)
    text += "; " + std::to_string(t.emptyPlaces) +
            " place(s) no side shows a sector for, filled with 00";
  return text;
}

}  // namespace brantor_tools
