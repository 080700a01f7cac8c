#include "output/file_identity.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

bool statusOf(const std::string& path, struct stat& status) {
  return ::stat(path.c_str(), &status) == 0;
}

bool sameIdentity(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The path made absolute, with links and dots resolved as far as it exists.
std::string resolved(const std::string& path) {
  std::error_code error;
  const fs::path full = fs::weakly_canonical(fs::absolute(path, error), error);
  return error ? path : full.string();
}

bool holds(const std::string& directory, const struct stat& file,
           const ReadsEntry& readsEntry = nullptr) {
  std::error_code error;
  fs::directory_iterator entries(directory, error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    if (readsEntry && !readsEntry(entries->path().filename().string())) continue;
    struct stat entry;
    if (statusOf(entries->path().string(), entry) && sameIdentity(entry, file)) return true;
  }
  return false;
}

// Whether two outputs are one file: the same existing file, or the same
// path once resolved for one that is still to be made.
bool sameOutput(const std::string& a, const std::string& b) {
  return sameFile(a, b) || resolved(a) == resolved(b);
}

std::optional<OutputClash> clashWithInputs(const std::string& output,
                                           const std::vector<std::string>& inputs,
                                           const ReadsEntry& readsEntry) {
  struct stat file;
  if (!statusOf(output, file)) return std::nullopt;  // nothing there to read
  for (const std::string& input : inputs) {
    struct stat status;
    if (!statusOf(input, status)) continue;
    if (sameIdentity(status, file)) return OutputClash{output, input, OutputClash::With::kInput};
    if (S_ISDIR(status.st_mode) && holds(input, file, readsEntry))
      return OutputClash{output, input, OutputClash::With::kInputsEntry};
  }
  return std::nullopt;
}

// A device or FIFO is written where it is: two outputs may both be
// /dev/null, and nothing is lost by writing it. A directory is not written
// at all: that is for the check that it can be.
bool writtenInPlace(const std::string& output) {
  struct stat status;
  return statusOf(output, status) && !S_ISREG(status.st_mode);
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  return statusOf(a, first) && statusOf(b, second) && sameIdentity(first, second);
}

bool directoryHolds(const std::string& directory, const std::string& file) {
  struct stat status;
  return statusOf(file, status) && holds(directory, status);
}

std::optional<OutputClash> findOutputClash(const std::vector<std::string>& inputs,
                                           const std::vector<std::string>& outputs,
                                           const ReadsEntry& readsEntry) {
  for (size_t i = 0; i < outputs.size(); ++i) {
    const std::string& output = outputs[i];
    if (writtenInPlace(output)) continue;
    if (std::optional<OutputClash> clash = clashWithInputs(output, inputs, readsEntry)) return clash;
    for (size_t before = 0; before < i; ++before) {
      if (sameOutput(outputs[before], output))
        return OutputClash{output, outputs[before], OutputClash::With::kOutput};
    }
  }
  return std::nullopt;
}
