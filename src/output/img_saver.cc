/*
 * Each save ignores its arguments, passes a message to reportFailure and returns that call's
 * result.
 */
#include "output/img_saver.h"

#include "cli/console.h"

bool ADF_Saver::save(const Settings&, const TrackTable&) {
  return reportFailure(kNoPrefix, "ADF saver isn't implemented yet.");
}

bool IMG_Saver::save(const Settings&, const TrackTable&) {
  return reportFailure(kNoPrefix, "IMG saver isn't implemented yet.");
}
