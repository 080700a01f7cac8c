/*
 * Turns loaded flux captures into a disk image, an optional SVG map and a printed report, and
 * works out the exit status. The advised window and the family found decide first whether the
 * chosen format can take the disk. After recoverDisk, ADF output leaves by writeAdf, while the
 * other formats report lost IDs, merge the sides into one disk and go through buildImage. Both
 * paths gather their report lines in a string stream and print them once the image has replaced
 * the output file. The tally carried in Written feeds the summary, the status and the map's
 * caption.
 */
#include "flux2img/flux2img_run.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>

#include "base/file_io.h"
#include "base/heap_tuning.h"
#include "base/path_checks.h"
#include "base/tool_messages.h"
#include "decode/disk_family.h"
#include "decode/window_advice.h"
#include "flux/kryoflux_set.h"
#include "flux2img/capture_set.h"
#include "flux2img/disk_recovery.h"
#include "flux2img/merge_map.h"
#include "flux2img/recovered_disk.h"
#include "sectors/adf_image.h"
#include "sectors/disk_merge.h"
#include "sectors/disk_tally.h"
#include "sectors/sector_image.h"
#include "sectors/sector_geometry.h"
#include "sectors/map_svg.h"
#include "udi/udi_image.h"

namespace brantor_tools {
namespace {

constexpr int kAllGood = 0;
constexpr int kSomeNotGood = 1;
constexpr int kNothingWritten = 2;
// The image is already in place when this is returned, so it shares a number with kNothingWritten
// but not its meaning.
constexpr int kMapNotWritten = 2;
// A UDI track's length field is 16 bits.
constexpr size_t kMostUdiTrackBytes = 0xFFFF;

// Checked before any capture is read: were an output one of the inputs,
// the capture itself would be gone once the image is written.
bool pathsUsable(const Flux2ImgOptions& options) {
  std::vector<std::string> outputs{options.outputPath};
  if (!options.mapPath.empty()) outputs.push_back(options.mapPath);
  return inputsCanBeOpened(options.capturePaths) &&
         outputsCanBeWritten(options.capturePaths, outputs, isKryoFluxStreamName);
}

bool anySector(const DiskMerge& disk) {
  for (const SideMerge& side : disk.tracks)
    if (!side.side.sectors.empty()) return true;
  return false;
}

// Lays the tracks out cylinder by cylinder, so with two sides entry 5 is cylinder 2 side 1. Each
// place gets an entry, and a side with no outcome, or with too many bytes, keeps its empty one.
// The merge gives only the disk's shape; the bytes come from the outcome.
std::vector<uint8_t> udiImage(const DiskOutcome& outcome, const DiskMerge& merged,
                              std::ostream& report) {
  const uint32_t sides = merged.sides;
  std::vector<UdiTrack> tracks(size_t{merged.cylinders} * sides);
  for (size_t i = 0; i < tracks.size(); ++i) {
    tracks[i].cylinder = static_cast<uint8_t>(i / sides);
    tracks[i].side = static_cast<uint8_t>(i % sides);
  }
  for (const SideOutcome& s : outcome.sides) {
    // On a one-sided disk s.side may still be 1, when only side 1 was read. diskMergeOf puts such
    // a side at 0, and doing the same here keeps the index inside tracks.
    UdiTrack& t = tracks[size_t{s.track} * sides + (sides == 2 ? s.side : 0)];
    if (s.bytes.size() > kMostUdiTrackBytes) {
      report << "track " << s.track << " side " << s.side << ": decodes to " << s.bytes.size()
             << " bytes, more than a UDI track holds; left empty\n";
      continue;
    }
    t.bytes = s.bytes;
    // One flag for each byte of the track, 1 where a mark stands. A mark at or past the end is
    // dropped rather than written outside the vector.
    t.sync.assign(t.bytes.size(), 0);
    for (uint16_t mark : s.marks)
      if (mark < t.sync.size()) t.sync[mark] = 1;
  }
  return encodeUdi(tracks, sides == 2, UdiChecksum::kBrantor);
}

// What summarize and writeMap need of an image, whichever path built it. A UDI leaves geometry
// unset; writeAdf sets geometry and tally but leaves bytes empty, as it writes the file from the
// AdfImage.
struct Written {
  std::vector<uint8_t> bytes;
  std::optional<SectorGeometry> geometry;  // of a TRD or IMG
  SectorTally tally;
};

// In this program's flow the default means IMG alone: buildImage deals with UDI before calling
// this, and ADF goes to writeAdf.
ImageFormat sectorImageFormat(OutputFormat format) {
  switch (format) {
    case OutputFormat::kTrd: return ImageFormat::kTrd;
    case OutputFormat::kDsk: return ImageFormat::kDsk;
    default: return ImageFormat::kImg;
  }
}

// REQUIRES: the disk holds a sector. The sector images are built as udi2img
// builds them, from the same merge.
bool buildImage(const Flux2ImgOptions& options, const DiskOutcome& outcome,
                const DiskMerge& merged, Written& out, std::ostream& report) {
  if (options.format == OutputFormat::kUdi) {
    out.tally = tallyAsRead(merged, ImageKind::kTrackBytes, report);
    out.bytes = udiImage(outcome, merged, report);
    return true;
  }
  SectorImage image;
  std::string problem;
  if (!buildSectorImage(merged, sectorImageFormat(options.format), std::nullopt, image, report,
                        problem)) {
    // A failure may come without a problem text; the run ends with kNothingWritten either way.
    if (!problem.empty()) toolFailure(problem);
    return false;
  }
  out.bytes = std::move(image.bytes);
  out.geometry = image.geometry;
  out.tally = image.tally;
  return true;
}

// The five main counts are printed even when 0, the rest only when there is something to tell. The
// status returned rests on the tally alone.
int summarize(const Flux2ImgOptions& options, const Written& image) {
  const SectorTally& t = image.tally;
  std::cout << "flux2img: " << t.expected() << " sector(s): " << t.good << " good, "
            << t.recovered << " recovered, " << t.bad << " bad, " << t.missing << " missing, "
            << t.conflicts << " in conflict";
  if (t.leftOut > 0) std::cout << ", " << t.leftOut << " left out";
  if (t.otherTrack > 0) std::cout << ", " << t.otherTrack << " held in another track's place";
  if (t.weak > 0) std::cout << ", " << t.weak << " weak";
  if (t.unformatted > 0) std::cout << "; " << t.unformatted << " track side(s) unformatted";
  if (t.emptyPlaces > 0)
    std::cout << "; " << t.emptyPlaces << " place(s) no side shows a sector for, filled with 00";
  std::cout << "; " << formatName(options.format);
  if (image.geometry) std::cout << " of " << describe(*image.geometry);
  std::cout << " written to " << options.outputPath << "\n";
  return t.allGood() ? kAllGood : kSomeNotGood;
}

// The map of the image written, named by it; a map that fails leaves it in place.
bool writeMap(const Flux2ImgOptions& options, const DiskMerge& merged, const Written& image) {
  const std::string name = std::filesystem::path(options.outputPath).filename().string();
  // A TRD expects every place of its geometry, whatever the disk shows.
  const bool everyPlace =
      options.format == OutputFormat::kTrd || options.format == OutputFormat::kAdf;
  // An IMG can carry a geometry too, but its map keeps to what expectedSectors gives, so the
  // geometry is passed on only for the formats that expect every place.
  const std::string svg =
      mapSvg(name, mapOfMerge(merged, image.tally, everyPlace ? image.geometry : std::nullopt));
  if (replaceFile(options.mapPath, std::vector<uint8_t>(svg.begin(), svg.end()))) return true;
  return toolFailure("cannot write the map " + options.mapPath + "; the image " + options.outputPath +
              " is written");
}

bool held(const CaptureSet& captures, const UnreadSide& side) {
  for (const SideFlux& s : captures.sides())
    if (s.track == side.track && s.side == side.side) return true;
  return false;
}

// A line for each side a capture names but could not give, and for each
// capture read only in part; returns how many sides no capture gave at all,
// whose sectors the image cannot hold, and captures read in part.
size_t reportUnreadSides(const CaptureSet& captures, std::ostream& report) {
  size_t lost = 0;
  for (const UnreadSide& u : captures.unread()) {
    report << "track " << u.track << " side " << u.side << ": named by " << u.capture
           << " but could not be read";
    // When another capture gave the same side nothing is lost, so it gets its line but is not
    // counted.
    if (held(captures, u)) {
      report << "; read from another capture\n";
      continue;
    }
    report << "; its sectors are not in the image\n";
    ++lost;
  }
  if (lost > 0)
    report << "flux2img: " << lost << " track side(s) the captures name could not be read\n";
  for (const std::string& path : captures.readInPart())
    report << "flux2img: " << path << " is cut short or damaged: the sides after its fault are "
           << "not in the image\n";
  // Two sides lost and one capture read in part give 3. The callers only test whether this is
  // above 0.
  return lost + captures.readInPart().size();
}

// An ADF holds an Amiga disk and nothing else; the other images, IBM ones.
bool familyFits(OutputFormat format, DiskFamily found) {
  const DiskFamily wanted = format == OutputFormat::kAdf ? DiskFamily::kAmiga : DiskFamily::kIbm;
  // A disk of no known family passes here, and the search for sectors decides later: a run that
  // finds none ends with nothing written.
  if (found == DiskFamily::kNone || found == wanted) return true;
  // The hint names the formats for the family found, so an Amiga disk aimed at a TRD is pointed to
  // .adf.
  const char* fits = found == DiskFamily::kAmiga ? ".adf" : ".udi, .trd, .img or .dsk";
  return toolFailure(std::string("the capture holds an ") + familyName(found) + " disk, not an " +
                     familyName(wanted) + " one as " + formatName(format) + " needs; write it as " + fits);
}

// The family first: it says which images the disk can go to.
void firstLine(const Flux2ImgOptions& options, const WindowAdvice& advice,
               const DiskOutcome& outcome) {
  // The family can be taken from the format, since familyFits let through only a disk of that
  // family or one where none was found.
  const DiskFamily family =
      options.format == OutputFormat::kAdf ? DiskFamily::kAmiga : DiskFamily::kIbm;
  std::cout << "flux2img: " << familyName(family) << " disk; " << advice.reason << "; "
            << outcome.sides.size() << " track side(s), " << outcome.decodes
            << " revolution(s) decoded\n";
}

// Takes the recovered sides of an Amiga disk to the exit status. The outcome is not const because
// making the map moves the merges out of it.
int writeAdf(const Flux2ImgOptions& options, const WindowAdvice& advice, DiskOutcome& outcome,
             const CaptureSet& captures) {
  std::vector<AdfSide> sides;
  bool anything = false;
  for (const SideOutcome& s : outcome.sides) {
    // The pointer leads into outcome, so the merges must stay where they are until buildAdfImage
    // is done; diskMergeOf, which moves them out, is called only after that.
    sides.push_back(AdfSide{s.track, s.side, &s.merge, s.cutByIndex > 0});
    anything |= !s.merge.side.sectors.empty();
  }
  if (!anything) {
    toolFailure("no Amiga sector found in any read at any window (" + advice.reason +
         "); nothing written");
    return kNothingWritten;
  }
  std::ostringstream report;
  AdfImage adf = buildAdfImage(sides, report);
  const size_t unreadable = reportUnreadSides(captures, report);
  if (!replaceFile(options.outputPath, adf.bytes)) return kNothingWritten;
  firstLine(options, advice, outcome);
  std::cout << report.str();
  Written image;
  image.geometry = adf.geometry;
  image.tally = adf.tally;
  // A tally that is all good still ends with status 1 when a side or part of a capture could not
  // be read.
  const int status = std::max(summarize(options, image), unreadable > 0 ? kSomeNotGood : kAllGood);
  if (!options.mapPath.empty() && !writeMap(options, diskMergeOf(outcome), image))
    return kMapNotWritten;
  return status;
}


}  // namespace

int runFlux2Img(const Flux2ImgOptions& options) {
  if (!pathsUsable(options)) return kNothingWritten;
  keepFreedHeap();
  CaptureSet captures;
  if (!captures.load(options)) return kNothingWritten;
  const WindowAdvice advice = adviseWindow(captures.sides());
  // Settled before recoverDisk, so a disk the format cannot take is refused without recovering its
  // sides first.
  if (!familyFits(options.format, findFamily(captures.sides(), advice))) return kNothingWritten;
  RecoveryOptions recovery;
  recovery.revolutions = options.revolutions;
  // Of the writers here only udiImage uses the decoded track bytes, so they are asked for only
  // then.
  recovery.keepBytes = options.format == OutputFormat::kUdi;
  recovery.amiga = options.format == OutputFormat::kAdf;
  DiskOutcome outcome = recoverDisk(captures.sides(), advice, recovery);
  if (recovery.amiga) return writeAdf(options, advice, outcome, captures);
  std::ostringstream unread;
  SideCounts lostIds;
  // This reads each side's merge, and the report after it hands whole sides to onlyAcrossIndex, so
  // both run before diskMergeOf moves the merges out. Their text waits in unread, to follow what
  // buildImage reports.
  reportUnreadIds(outcome, unread, lostIds);
  reportIndexCrossings(outcome, unread, lostIds);
  const DiskMerge merged = diskMergeOf(outcome);
  // buildImage requires at least one sector, so a disk with none stops here, before the output
  // file is touched.
  if (!anySector(merged)) {
    toolFailure("no sector found in any read at any window (" + advice.reason + "); nothing written");
    return kNothingWritten;
  }
  std::ostringstream report;
  Written image;
  if (!buildImage(options, outcome, merged, image, report)) return kNothingWritten;
  // Added before the summary and the map are made, so that both count these sectors. Taking only
  // those beyond the known missing avoids counting a sector twice: 3 lost IDs on a side with 2
  // missing add 1.
  image.tally.missing += lostBeyondMissing(lostIds, image.tally);
  report << unread.str();
  const size_t unreadable = reportUnreadSides(captures, report);
  // On failure the gathered report is dropped, so nothing on standard output describes an image
  // that was not written.
  if (!replaceFile(options.outputPath, image.bytes)) return kNothingWritten;
  firstLine(options, advice, outcome);
  std::cout << report.str();
  const int status = std::max(summarize(options, image), unreadable > 0 ? kSomeNotGood : kAllGood);
  if (!options.mapPath.empty() && !writeMap(options, merged, image)) return kMapNotWritten;
  return status;
}

}  // namespace brantor_tools
