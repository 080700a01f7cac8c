#include "output/output_is_an_input.h"

#include <sys/stat.h>

#include <string>

#include "cli/settings.h"
#include "output/file_identity.h"

bool outputIsAnInput(const Settings& settings) {
  const std::string& output = settings.outputFileName;
  // Only a file the loader could have read is worth guarding; a directory
  // as output fails to open like any other name that cannot be created.
  struct stat status;
  if (::stat(output.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  for (const std::string& input : settings.inputPaths) {
    if (sameFile(input, output)) return true;
    struct stat inputStatus;
    if (::stat(input.c_str(), &inputStatus) == 0 && S_ISDIR(inputStatus.st_mode) &&
        directoryHolds(input, output))
      return true;
  }
  return false;
}
