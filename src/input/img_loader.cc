#include "input/img_loader.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <iostream>

#include "cli/settings.h"
#include "input/flux_track.h"
#include "input/vrx_loader.h"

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
    std::string path = directory + "/" + entry->d_name;
    if (isRegularFile(path)) files.push_back(path);
  }
  ::closedir(listing);
}

bool notImplemented(const char* line) {
  std::cerr << line << std::endl;
  return false;
}

}  // namespace

bool ImgLoader::loadAll(const Settings& settings, TrackTable& tracks) {
  std::vector<std::string> files;
  expandInputs(settings.inputPaths, files);
  if (files.empty()) {
    std::cerr << "Image loader: No input files found." << std::endl;
    return false;
  }
  bool anyLoaded = false;
  for (const std::string& file : files) {
    if (loadFile(file, settings, tracks)) anyLoaded = true;
  }
  if (!anyLoaded) std::cerr << "Image loader: No tracks loaded." << std::endl;
  return anyLoaded;
}

void ImgLoader::expandInputs(const std::vector<std::string>& inputPaths,
                             std::vector<std::string>& files) {
  for (const std::string& path : inputPaths) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
      std::cerr << "Image loader: File/dir " << path << " not found." << std::endl;
    } else if (S_ISREG(status.st_mode)) {
      files.push_back(path);
    } else if (S_ISDIR(status.st_mode)) {
      appendDirectoryFiles(path, files);
    }
  }
}

bool ImgLoader::readExact(std::FILE* file, void* buffer, size_t n) {
  return n == 0 || std::fread(buffer, 1, n, file) == n;
}

bool Auto_Loader::loadFile(const std::string& path, const Settings& settings,
                           TrackTable& tracks) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char signature[4];
  bool complete = readExact(file, signature, sizeof signature);
  std::fclose(file);
  if (complete && std::memcmp(signature, "VRX0", 4) == 0) {
    return VRX_Loader().loadFile(path, settings, tracks);
  }
  std::cerr << "Auto loader: Unknown file format " << path << std::endl;
  return false;
}

bool ADF_Loader::loadFile(const std::string&, const Settings&, TrackTable&) {
  return notImplemented("ADF loader isn't implemented yet.");
}

bool MFM_Loader::loadFile(const std::string&, const Settings&, TrackTable&) {
  return notImplemented("MFM loader isn't implemented yet.");
}

bool RAW_Loader::loadFile(const std::string&, const Settings&, TrackTable&) {
  return notImplemented("RAW loader isn't implemented yet.");
}
