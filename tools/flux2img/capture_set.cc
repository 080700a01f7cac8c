#include "flux2img/capture_set.h"

#include <filesystem>
#include <iostream>
#include <string>

#include "cli/settings.h"
#include "input/vrx_loader.h"

namespace brantor_tools {
namespace {

bool fail(const std::string& message) {
  std::cerr << "flux2img: " << message << "\n";
  return false;
}

// The image track a capture's cylinder becomes, or -1 when it is not one.
int imageTrack(uint32_t cylinder, const Flux2ImgOptions& options) {
  if (options.doubleStep && cylinder % 2 != 0) return -1;
  const uint32_t track = options.doubleStep ? cylinder / 2 : cylinder;
  if (options.tracks && options.tracks->count(track) == 0) return -1;
  return static_cast<int>(track);
}

bool sideWanted(uint32_t side, const Flux2ImgOptions& options) {
  return !options.side || *options.side == side;
}

Settings selection(const Flux2ImgOptions& options) {
  Settings settings;
  for (uint32_t cylinder = 0; cylinder < 256; ++cylinder)
    for (uint32_t side = 0; side < 2; ++side)
      if (imageTrack(cylinder, options) >= 0 && sideWanted(side, options))
        settings.trackSelection[trackSlot(static_cast<uint8_t>(cylinder),
                                          static_cast<uint8_t>(side))] = 1;
  return settings;
}

// A device or a directory would be read until memory runs out or fail
// with a message about something else; only a regular file can be a capture.
bool readableFile(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return fail(path + ": no such file");
  if (std::filesystem::is_directory(status))
    return fail(path + ": a directory, where a capture file is wanted");
  if (!std::filesystem::is_regular_file(status))
    return fail(path + ": not a regular file, where a capture file is wanted");
  return true;
}

}  // namespace

bool CaptureSet::load(const Flux2ImgOptions& options) {
  const Settings settings = selection(options);
  for (const std::string& path : options.capturePaths) {
    if (!readableFile(path)) return false;
    auto table = std::make_unique<TrackTable>();
    VRX_Loader loader;
    if (!loader.loadFile(path, settings, *table))
      return fail(path + ": not a capture it can read (a VRX file, whole)");
    tables_.push_back(std::move(table));
  }
  for (uint32_t cylinder = 0; cylinder < 256; ++cylinder) {
    const int track = imageTrack(cylinder, options);
    if (track < 0) continue;
    for (uint32_t side = 0; side < 2; ++side) {
      SideFlux flux{static_cast<uint32_t>(track), side, {}, {}};
      for (uint32_t c = 0; c < tables_.size(); ++c) {
        const FluxTrack* read =
            tables_[c]->find(static_cast<uint8_t>(cylinder), static_cast<uint8_t>(side));
        if (read == nullptr || read->revolutionLengths.empty()) continue;
        flux.reads.push_back(read);
        flux.captures.push_back(c);
      }
      if (!flux.reads.empty()) sides_.push_back(std::move(flux));
    }
  }
  if (sides_.empty()) return fail("no capture holds a whole revolution of a track side asked for");
  return true;
}

}  // namespace brantor_tools
