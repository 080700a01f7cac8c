// udiinspect: checks a UDI image and lists, compares or rewrites it.
#include <algorithm>
#include <iostream>
#include <span>

#include "base/file_io.h"
#include "base/guarded_main.h"
#include "base/mapped_file.h"
#include "base/path_checks.h"
#include "base/tool_messages.h"
#include "sectors/sector_compare.h"
#include "udi/strict_copy.h"
#include "sectors/map_svg.h"
#include "udiinspect/inspect_options.h"
#include "udiinspect/inspect_report.h"

using namespace brantor_tools;

namespace {

bool isUdiSignature(std::span<const uint8_t> file) {
  static constexpr uint8_t kSignature[] = {'U', 'D', 'I', '!'};
  return file.size() >= sizeof kSignature && std::equal(kSignature, kSignature + 4, file.begin());
}

// Returns the number of problems found, or -1 when the sector image cannot
// be used.
int compare(const InspectOptions& options, const UdiImage& image, SyncRule rule) {
  std::vector<uint8_t> sectors;
  if (!readFile(options.comparePath, sectors, kSectorImageFile)) return -1;
  if (sectors.size() != imageBytes(options.layout)) {
    ToolLine() << options.comparePath << " holds " << sectors.size()
              << " bytes; the layout needs " << imageBytes(options.layout);
    return -1;
  }
  const CompareResult result = compareSectors(image, options.layout, sectors, rule, std::cout);
  std::cout << "compare: " << result.matching << " of " << result.expected
            << " sectors match, " << result.differences << " difference(s)\n";
  return result.differences == 0 ? 0 : 1;
}

bool writeStrictCopy(const InspectOptions& options, std::span<const uint8_t> file,
                     const UdiImage& image) {
  if (!image.checksum) {
    ToolLine() << "the checksum does not match; no strict copy written";
    return false;
  }
  StrictRepair repair;
  const std::vector<uint8_t> original(file.begin(), file.end());
  if (!writeFile(options.strictCopyPath, makeStrictCopy(original, image, repair))) return false;
  std::cout << "strict copy: " << repair.marks << " marks, " << repair.syncRuns
            << " sync runs rewritten, " << repair.noRoom << " without room for them, "
            << repair.gaps << " gaps rewritten, written to " << options.strictCopyPath << "\n";
  return true;
}

// Every path is checked before anything is read or written: a picture or
// copy written over the image would replace what it reports on.
bool pathsUsable(const InspectOptions& options) {
  std::vector<std::string> inputs{options.imagePath};
  if (!options.comparePath.empty()) inputs.push_back(options.comparePath);
  std::vector<std::string> outputs;
  if (!options.strictCopyPath.empty()) outputs.push_back(options.strictCopyPath);
  if (!options.mapPath.empty()) outputs.push_back(options.mapPath);
  return inputsCanBeOpened(inputs) && outputsCanBeWritten(inputs, outputs);
}

int inspect(const InspectOptions& options) {
  if (!pathsUsable(options)) return 2;
  MappedFile file;
  if (!file.open(options.imagePath, kUdiFile)) return 2;
  UdiImage image;
  // A damaged UDI image fails a check; a file that is no UDI image at all
  // is a file that cannot be used.
  if (!parseUdi(file.bytes(), image)) return isUdiSignature(file.bytes()) ? 1 : 2;
  const SyncRule rule = options.strict ? SyncRule::kThreeA1 : SyncRule::kOneA1;
  int problems = reportHeaderAndChecksum(image, options.strict, std::cout) ? 0 : 1;
  // Each track is read once: the report and the map tell of the same records.
  std::vector<std::vector<UdiRecord>> records;
  records.reserve(image.tracks.size());
  for (const UdiTrack& track : image.tracks)
    records.push_back(findRecords(track, rule, RecordData::kSkip));
  reportTracks(image, records, options.listRecords, std::cout);
  const DiskMap map = mapDisk(image, records);
  std::cout << "formats: " << formatsLine(map) << "\n";
  std::cout << countsLine(map) << "\n";
  if (!options.comparePath.empty()) {
    const int differences = compare(options, image, rule);
    if (differences < 0) return 2;
    problems += differences;
  }
  if (!options.strictCopyPath.empty() && !writeStrictCopy(options, file.bytes(), image)) ++problems;
  if (!options.mapPath.empty() && !writeDiskMap(options.mapPath, options.imagePath, map))
    ++problems;
  return problems == 0 ? 0 : 1;
}

int runUdiInspect(int argc, char** argv) {
  InspectOptions options;
  switch (parseInspectOptions(argc, argv, options)) {
    case InspectParse::kHelp:
      printInspectUsage();
      return 0;
    case InspectParse::kError:
      return 2;
    case InspectParse::kRun:
      break;
  }
  return inspect(options);
}

}  // namespace

int main(int argc, char** argv) { return runGuarded("udiinspect", runUdiInspect, argc, argv); }
