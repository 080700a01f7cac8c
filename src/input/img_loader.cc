/*
 * Expands the input paths into a flat list of regular files, then gives each file to the concrete
 * loader's loadFile. loadAll drives both steps and keeps only one fact across files: whether at
 * least one of them loaded. The three loaders defined here load nothing; they report that and
 * leave the tracks alone.
 */
#include "input/img_loader.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string_view>

#include "cli/console.h"
#include "cli/settings.h"
#include "input/exact_read.h"
#include "input/flux_track.h"

namespace {

// Only regular files are handed to loaders: a FIFO or a device could block
// a read or never end.
bool isRegularFile(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// One level deep, in the order the listing gives; no sorting.
void appendDirectoryFiles(const std::string& directory, std::vector<std::string>& files) {
  DIR* listing = ::opendir(directory.c_str());
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing)) {
    // The name is copied into `path` at once, because the next readdir may overwrite the entry.
    // "." and ".." are listed too, but are directories and so fail the check below.
    std::string path = directory + "/" + entry->d_name;
    if (isRegularFile(path)) files.push_back(path);
  }
  ::closedir(listing);
}

constexpr std::string_view kPrefix = "Image loader: ";

}  // namespace

bool ImgLoader::loadAll(const Settings& settings, TrackTable& tracks) {
  std::vector<std::string> files;
  expandInputs(settings.inputPaths, files);
  if (files.empty()) {
    return reportFailure(kPrefix, "No input files found.");
  }
  bool anyLoaded = false;
  for (const std::string& file : files) {
    // A file that fails does not stop the loop, so the files after it still get their turn.
    if (loadFile(file, settings, tracks)) anyLoaded = true;
  }
  if (!anyLoaded) reportLine(kPrefix, "No tracks loaded.");
  return anyLoaded;
}

void ImgLoader::expandInputs(const std::vector<std::string>& inputPaths,
                             std::vector<std::string>& files) {
  for (const std::string& path : inputPaths) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
      // A missing path is reported and skipped; the paths after it are still expanded.
      reportLine(kPrefix, "File/dir " + path + " not found.");
    } else if (S_ISREG(status.st_mode)) {
      files.push_back(path);
    } else if (S_ISDIR(status.st_mode)) {
      appendDirectoryFiles(path, files);
    }
  }
}

bool ImgLoader::readExact(std::FILE* file, void* buffer, size_t n) {
  return readExactly(file, buffer, n);
}

bool ADF_Loader::loadFile(const std::string&, const Settings&, TrackTable&) {
  return reportFailure(kNoPrefix, "ADF loader isn't implemented yet.");
}

bool MFM_Loader::loadFile(const std::string&, const Settings&, TrackTable&) {
  return reportFailure(kNoPrefix, "MFM loader isn't implemented yet.");
}

bool RAW_Loader::loadFile(const std::string&, const Settings&, TrackTable&) {
  return reportFailure(kNoPrefix, "RAW loader isn't implemented yet.");
}
