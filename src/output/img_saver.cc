#include "output/img_saver.h"

#include <iostream>

namespace {

bool notImplemented(const char* line) {
  std::cerr << line << std::endl;
  return false;
}

}  // namespace

bool ADF_Saver::save(const Settings&, const TrackTable&) {
  return notImplemented("ADF saver isn't implemented yet.");
}

bool IMG_Saver::save(const Settings&, const TrackTable&) {
  return notImplemented("IMG saver isn't implemented yet.");
}
