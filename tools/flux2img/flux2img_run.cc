#include "flux2img/flux2img_run.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>

#include "base/file_io.h"
#include "flux2img/capture_set.h"
#include "flux2img/disk_recovery.h"
#include "flux2img/recovered_disk.h"
#include "flux2img/window_advice.h"
#include "sectors/edsk_image.h"
#include "sectors/raw_sectors.h"
#include "sectors/sector_geometry.h"
#include "udi/udi_image.h"

namespace brantor_tools {
namespace {

constexpr int kAllGood = 0;
constexpr int kSomeNotGood = 1;
constexpr int kNothingWritten = 2;
// A UDI track's length field is 16 bits.
constexpr size_t kMostUdiTrackBytes = 0xFFFF;

bool fail(const std::string& message) {
  std::cerr << "flux2img: " << message << "\n";
  return false;
}

bool outputIsAnInput(const Flux2ImgOptions& options) {
  for (const std::string& input : options.capturePaths) {
    std::error_code error;
    if (!std::filesystem::equivalent(input, options.outputPath, error) || error) continue;
    fail("the output " + options.outputPath + " is one of the captures");
    return true;
  }
  return false;
}

bool anySector(const DiskRead& disk) {
  for (const SideRead& side : disk.tracks)
    if (!side.sectors.empty()) return true;
  return false;
}

std::vector<uint8_t> udiImage(const DiskOutcome& outcome, const DiskRead& disk,
                              std::ostream& report) {
  std::vector<UdiTrack> tracks(size_t{disk.cylinders} * disk.sides);
  for (size_t i = 0; i < tracks.size(); ++i) {
    tracks[i].cylinder = static_cast<uint8_t>(i / disk.sides);
    tracks[i].side = static_cast<uint8_t>(i % disk.sides);
  }
  for (const SideOutcome& s : outcome.sides) {
    UdiTrack& t = tracks[size_t{s.track} * disk.sides + (disk.sides == 2 ? s.side : 0)];
    if (s.bytes.size() > kMostUdiTrackBytes) {
      report << "track " << s.track << " side " << s.side << ": decodes to " << s.bytes.size()
             << " bytes, more than a UDI track holds; left empty\n";
      continue;
    }
    t.bytes = s.bytes;
    t.sync.assign(t.bytes.size(), 0);
    for (uint16_t mark : s.marks)
      if (mark < t.sync.size()) t.sync[mark] = 1;
  }
  return encodeUdi(tracks, disk.sides == 2, UdiChecksum::kBrantor);
}

struct Written {
  std::vector<uint8_t> bytes;
  std::optional<SectorGeometry> geometry;  // of a TRD or IMG
};

bool buildImage(const Flux2ImgOptions& options, const DiskOutcome& outcome, const DiskRead& disk,
                Written& out, std::ostream& report) {
  const std::optional<SectorGeometry> usual = usualGeometry(disk);
  switch (options.format) {
    case OutputFormat::kUdi:
      out.bytes = udiImage(outcome, disk, report);
      return true;
    case OutputFormat::kDsk:
      return encodeEdsk(disk, out.bytes, report);
    case OutputFormat::kTrd:
      out.geometry = trdosGeometry(usual->tracks, usual->sides);
      if (usual->firstSector != 1 || usual->sectors != 16 || usual->sizeCode != 1)
        return fail("not a TR-DOS disk: its sides hold " + describe(*usual) +
                    " (write a .img or .dsk)");
      break;
    case OutputFormat::kImg:
      if (usual->sizeCode > 3)
        return fail("its sectors have size code " + std::to_string(usual->sizeCode) +
                    ", larger than the sizes read (128 to 1024 bytes)");
      out.geometry = usual;
      break;
  }
  out.bytes = rawSectors(disk, *out.geometry, kMissingSectorFill);
  return true;
}

int summarize(const Flux2ImgOptions& options, const Written& image, const RecoveryTally& tally) {
  std::cout << "flux2img: " << tally.expected() << " sector(s): " << tally.good << " good, "
            << tally.recovered << " recovered, " << tally.bad << " bad, " << tally.missing
            << " missing, " << tally.conflict << " in conflict";
  if (tally.leftOut > 0) std::cout << ", " << tally.leftOut << " left out";
  std::cout << "; " << formatName(options.format);
  if (image.geometry) std::cout << " of " << describe(*image.geometry);
  std::cout << " written to " << options.outputPath << "\n";
  return tally.allGood() ? kAllGood : kSomeNotGood;
}

}  // namespace

int runFlux2Img(const Flux2ImgOptions& options) {
  if (outputIsAnInput(options)) return kNothingWritten;
  CaptureSet captures;
  if (!captures.load(options)) return kNothingWritten;
  const WindowAdvice advice = adviseWindow(captures.sides());
  RecoveryOptions recovery;
  recovery.revolutions = options.revolutions;
  recovery.keepBytes = options.format == OutputFormat::kUdi;
  const DiskOutcome outcome = recoverDisk(captures.sides(), advice, recovery);
  const DiskRead disk = diskOf(outcome);
  if (!anySector(disk)) {
    fail("no sector found in any read at any window (" + advice.reason + "); nothing written");
    return kNothingWritten;
  }
  std::ostringstream report;
  Written image;
  if (!buildImage(options, outcome, disk, image, report)) return kNothingWritten;
  const RecoveryTally tally = tallyRecovery(outcome, image.geometry, report);
  if (!replaceFile(options.outputPath, image.bytes)) return kNothingWritten;
  std::cout << "flux2img: " << advice.reason << "; " << outcome.sides.size() << " track side(s), "
            << outcome.decodes << " revolution(s) decoded\n";
  std::cout << report.str();
  return summarize(options, image, tally);
}

}  // namespace brantor_tools
