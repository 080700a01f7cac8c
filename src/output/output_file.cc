#include "output/output_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/settings.h"

namespace {

namespace fs = std::filesystem;

bool sameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error) && !error;
}

bool directoryHolds(const fs::path& directory, const fs::path& file) {
  std::error_code error;
  fs::directory_iterator entries(directory, error);
  if (error) return false;
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    if (sameFile(entries->path(), file)) return true;
  }
  return false;
}

bool isRegularFile(std::FILE* file) {
  struct stat status;
  return fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

bool outputIsAnInput(const Settings& settings) {
  const fs::path output(settings.outputFileName);
  std::error_code error;
  // Only a file the loader could have read is worth guarding; a directory
  // as output fails to open like any other name that cannot be created.
  if (!fs::is_regular_file(output, error)) return false;
  for (const std::string& input : settings.inputPaths) {
    if (sameFile(input, output)) return true;
    if (fs::is_directory(input, error) && directoryHolds(input, output)) return true;
  }
  return false;
}

WriteResult writeWholeFile(const std::string& fileName, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(fileName.c_str(), "wb");
  if (file == nullptr) return WriteResult::kCannotCreate;
  // A device or pipe is not ours to remove; a regular file left half written
  // would pass for an image.
  const bool removable = isRegularFile(file);
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = std::fflush(file) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  if (ok) return WriteResult::kWritten;
  if (removable) std::remove(fileName.c_str());
  return WriteResult::kWriteFailed;
}
