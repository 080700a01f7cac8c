#include "udi2img/conversion.h"

#include <iostream>
#include <sstream>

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

// `image` holds the image read before, whose buffers are used again.
bool readInput(const std::string& path, UdiImage& image, DiskRead& out) {
  MappedFile file;
  if (!file.open(path, kUdiFile)) return false;
  if (!parseUdi(file.bytes(), image)) return toolFailure(path + " is not a UDI image it can read");
  if (!image.checksum)
    ToolLine() << path << ": the checksum does not match; reading it anyway";
  out = readDisk(image, 0);
  return true;
}

// Reads of one damaged disk may differ in anything but this: each sector a
// side shows is on the same side in every read that shows it.
bool readAndMerge(const Udi2ImgOptions& options, DiskMerge& merged) {
  UdiImage image;
  for (size_t i = 0; i < options.inputPaths.size(); ++i) {
    const std::string& name = options.inputPaths[i];
    DiskRead next;
    if (!readInput(name, image, next)) return false;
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
  if (!inputsCanBeOpened(options.inputPaths) ||
      !outputsCanBeWritten(options.inputPaths, {options.outputPath}) ||
      !readAndMerge(options, merged))
    return kNothingWritten;
  std::ostringstream report;
  SectorImage image;
  std::string problem;
  if (!buildSectorImage(merged, options.format, options.layout, image, report, problem)) {
    if (!problem.empty()) toolFailure(problem);
    return kNothingWritten;
  }
  if (!replaceFile(options.outputPath, image.bytes)) return kNothingWritten;
  std::cout << report.str() << "udi2img: " << describeImage(merged, image, "a later image") << "; "
            << formatName(options.format) << " written to " << options.outputPath << "\n";
  return image.tally.allGood() ? kAllGood : kSomeNotGood;
}

}  // namespace brantor_tools
