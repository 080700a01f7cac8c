/*
 * Reads just enough of the file to recognise its format, then closes it and passes on the path, so
 * the chosen loader starts from byte 0.
 */
#include "input/auto_loader.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "cli/console.h"
#include "input/vrx_loader.h"

namespace {

constexpr std::string_view kPrefix = "Auto loader: ";

}  // namespace

bool Auto_Loader::loadFile(const std::string& path, const Settings& settings,
                           TrackTable& tracks) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char signature[4];
  bool complete = readExact(file, signature, sizeof signature);
  std::fclose(file);
  // A file shorter than four bytes leaves the signature partly unset, so complete is tested before
  // memcmp.
  if (complete && std::memcmp(signature, "VRX0", 4) == 0) {
    return VRX_Loader().loadFile(path, settings, tracks);
  }
  return reportFailure(kPrefix, "Unknown file format " + path);
}
