/*
 * Tries out a tool's input and output paths before the work starts, stopping at the first problem,
 * which it prints. Inputs are really opened and closed again, so the system itself judges
 * permissions. Outputs are first compared with the inputs and with one another, and only then
 * tried one by one for writing. The answers hold for the moment of the check, so later opens and
 * writes still need their own error handling.
 */
#include "base/path_checks.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "base/tool_messages.h"
#include "output/file_identity.h"
#include "output/output_file.h"

namespace brantor_tools {
namespace {

// 0 when `path` opens, else the system's reason.
int openingError(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return errno;
  if (S_ISDIR(status.st_mode)) {
    // Listing a directory needs read permission on it, which stat does not test.
    DIR* listing = ::opendir(path.c_str());
    if (listing == nullptr) return errno;
    ::closedir(listing);
    return 0;
  }
  // Not blocking: a FIFO with no writer is for its reader to refuse.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return errno;
  ::close(descriptor);
  return 0;
}

std::string clashText(const OutputClash& clash) {
  switch (clash.with) {
    case OutputClash::With::kInput:
      return "the output " + clash.output + " is one of the input files; nothing written";
    case OutputClash::With::kInputsEntry:
      return "the output " + clash.output + " is one of the input files, in " + clash.other +
             "; nothing written";
    // Leaves the switch for the return below, where `other` is the second output rather than an
    // input.
    case OutputClash::With::kOutput:
      break;
  }
  return "the outputs " + clash.other + " and " + clash.output + " are the same file; nothing written";
}

}  // namespace

// An empty list passes.
bool inputsCanBeOpened(const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs) {
    const int error = openingError(input);
    if (error != 0) return systemFailure("cannot open", input, error);
  }
  return true;
}

bool outputsCanBeWritten(const std::vector<std::string>& inputs,
                         const std::vector<std::string>& outputs, const ReadsEntry& readsEntry) {
  if (const std::optional<OutputClash> clash = findOutputClash(inputs, outputs, readsEntry))
    return toolFailure(clashText(*clash));
  for (const std::string& output : outputs) {
    int error = 0;
    if (!outputCanBeWritten(output, error)) return systemFailure("cannot write", output, error);
  }
  return true;
}

}  // namespace brantor_tools
