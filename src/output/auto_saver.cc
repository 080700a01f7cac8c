#include <memory>
#include <string>

#include "cli/settings.h"
#include "output/img_saver.h"
#include "output/udi_saver.h"

namespace {

// Only the part after the last "." of the whole name counts, directories
// included, and case matters: "disk.UDI" falls through to the default.
std::unique_ptr<ImgSaver> saverForName(const std::string& fileName) {
  size_t dot = fileName.rfind('.');
  if (dot != std::string::npos) {
    std::string extension = fileName.substr(dot + 1);
    if (extension == "adf") return std::make_unique<ADF_Saver>();
    if (extension == "img") return std::make_unique<IMG_Saver>();
  }
  return std::make_unique<UDI_Saver>();
}

}  // namespace

bool Auto_Saver::save(const Settings& settings, const TrackTable& tracks) {
  return saverForName(settings.outputFileName)->save(settings, tracks);
}
