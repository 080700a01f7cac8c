/*
 * Reads the first sides at the given window, tallies the sectors found for each disk family and
 * prints one verdict, with a conversion command for Amiga disks.
 */
#include "vrxinspect/family_report.h"

#include "decode/disk_family.h"
#include "decode/side_flux.h"

namespace brantor_tools {

void reportFamily(const std::vector<SideSurvey>& sides, double window, const FluxFetch& fetch,
                  const std::string& capturePath, std::ostream& out) {
  if (window <= 0.0) return;
  FamilyTally tally;
  // Stops as soon as the tally is decided. A side that cannot be fetched or has no revolutions is
  // skipped but still uses up one of the tries.
  for (size_t i = 0; i < sides.size() && i < kFamilyMostSidesTried && tally.undecided(); ++i) {
    FluxTrack flux;
    if (!fetch(i, flux) || flux.revolutionLengths.empty()) continue;
    // The read points at this round's local flux, which lives only until the round ends.
    tally.add(SideFlux{sides[i].track, sides[i].side, {FluxRead(&flux)}, {0}},
              static_cast<float>(window));
  }
  switch (tally.family()) {
    case DiskFamily::kIbm:
      out << "family: IBM (ID and data records), judged by " << tally.ibm
          << " sector(s) of the first side(s) read\n";
      break;
    case DiskFamily::kAmiga:
      out << "family: Amiga (AmigaDOS tracks), judged by " << tally.amiga
          << " sector(s) of the first side(s) read; brantor writes no ADF:\n"
          << "  convert with: flux2img -o disk.adf " << capturePath << "\n";
      break;
    case DiskFamily::kNone:
      out << "family: unknown, no sector of an IBM or an Amiga disk on the first "
          << kFamilyMostSidesTried << " sides\n";
      break;
  }
}

}  // namespace brantor_tools
