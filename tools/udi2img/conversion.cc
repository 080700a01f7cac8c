#include "udi2img/conversion.h"

#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/file_io.h"
#include "base/mapped_file.h"
#include "base/path_checks.h"
#include "base/tool_messages.h"
#include "sectors/disk_merge.h"
#include "sectors/sector_image.h"
#include "udi/udi_image.h"

namespace brantor_tools {
namespace {

constexpr int kAllGood = 0;
constexpr int kSomeNotGood = 1;
constexpr int kNothingWritten = 2;

// The track sides the images name, whether read or not.
struct SidesNamed {
  std::set<std::pair<uint32_t, uint32_t>> read;  // cylinder, side
  struct Unread {
    uint32_t cylinder = 0;
    uint32_t side = 0;
    std::string image;
  };
  std::vector<Unread> unread;
};

// `image` holds the image read before, whose buffers are used again. An
// image cut short or damaged in a block gives the sides before the fault;
// the ones after it are noted in `named` as unread.
bool readInput(const std::string& path, UdiImage& image, DiskRead& out, SidesNamed& named) {
  MappedFile file;
  if (!file.open(path, kUdiFile)) return false;
  const UdiRead got = salvageUdi(file.bytes(), image);
  if (got == UdiRead::kUnreadable) return toolFailure(path + " is not a UDI image it can read");
  if (got == UdiRead::kPart)
    ToolLine() << path << ": cut short or damaged; reading the " << image.tracks.size()
               << " of its " << namedTracks(image) << " track side(s) before the fault";
  else if (!image.checksum)
    ToolLine() << path << ": the checksum does not match; reading it anyway";
  out = readDisk(image, 0);
  for (const UdiTrack& t : image.tracks) named.read.insert({t.cylinder, t.side});
  for (size_t i = image.tracks.size(); i < namedTracks(image); ++i)
    named.unread.push_back({static_cast<uint32_t>(i / out.sides),
                            static_cast<uint32_t>(i % out.sides), path});
  return true;
}

// A line for each side an image names but could not give; returns how many
// no image gave at all, whose sectors the output cannot hold.
size_t reportUnreadSides(const SidesNamed& named, std::ostream& report) {
  size_t lost = 0;
  for (const SidesNamed::Unread& u : named.unread) {
    report << "track " << u.cylinder << " side " << u.side << ": named by " << u.image
           << " but could not be read";
    if (named.read.count({u.cylinder, u.side}) != 0) {
      report << "; read from another image\n";
      continue;
    }
    report << "; its sectors are not in the image\n";
    ++lost;
  }
  if (lost > 0)
    report << "udi2img: " << lost << " track side(s) the images name could not be read\n";
  return lost;
}

// Reads of one damaged disk may differ in anything but this: each sector a
// side shows is on the same side in every read that shows it.
bool readAndMerge(const Udi2ImgOptions& options, DiskMerge& merged, SidesNamed& named) {
  UdiImage image;
  for (size_t i = 0; i < options.inputPaths.size(); ++i) {
    const std::string& name = options.inputPaths[i];
    DiskRead next;
    if (!readInput(name, image, next, named)) return false;
    if (!couldBeSameDisk(merged, next))
      return toolFailure(name + " is not the same disk as " +
                  (i == 1 ? options.inputPaths.front() : std::string("the images before it")) +
                  ": no track side shows a sector ID that the same side shows there");
    mergeDiskRead(merged, std::move(next), name);
  }
  return true;
}

}  // namespace

int convertImages(const Udi2ImgOptions& options) {
  DiskMerge merged;
  SidesNamed named;
  if (!inputsCanBeOpened(options.inputPaths) ||
      !outputsCanBeWritten(options.inputPaths, {options.outputPath}) ||
      !readAndMerge(options, merged, named))
    return kNothingWritten;
  std::ostringstream report;
  SectorImage image;
  std::string problem;
  if (!buildSectorImage(merged, options.format, options.layout, image, report, problem)) {
    if (!problem.empty()) toolFailure(problem);
    return kNothingWritten;
  }
  if (!replaceFile(options.outputPath, image.bytes)) return kNothingWritten;
  const size_t lost = reportUnreadSides(named, report);
  std::cout << report.str() << "udi2img: " << describeImage(merged, image, "a later image") << "; "
            << formatName(options.format) << " written to " << options.outputPath << "\n";
  return image.tally.allGood() && lost == 0 ? kAllGood : kSomeNotGood;
}

}  // namespace brantor_tools
