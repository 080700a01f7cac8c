/*
 * Tells the disk families apart by decoding the same revolution as both and counting the sectors
 * each decoder finds. findFamily feeds sides in order into one tally, which sums the counts until
 * they settle the matter or the side limit is reached.
 */
#include "decode/disk_family.h"

#include <memory>

#include "decode/amiga_attempt.h"
#include "decode/side_attempt.h"

namespace brantor_tools {
const char* familyName(DiskFamily family) {
  switch (family) {
    case DiskFamily::kIbm: return "IBM";
    case DiskFamily::kAmiga: return "Amiga";
    case DiskFamily::kNone: break;
  }
  return "unknown";
}

void FamilyTally::add(const SideFlux& side, float window) {
  if (side.reads.empty()) return;
  // Holding this pointer keeps the flux alive through both decodes, which use it by reference.
  const std::shared_ptr<const FluxTrack> read = side.reads[0].get();
  if (!read) return;
  const FluxTrack& flux = *read;
  const Attempt attempt{0, side.captures[0], 1, window, false, false};
  // The size counts sectors with bad or absent data too, not just good ones.
  const size_t ibmHere = decodeAttempt(flux, attempt, false).read.sectors.size();
  const size_t amigaHere = decodeAmigaAttempt(flux, attempt).read.sectors.size();
  ibm += ibmHere;
  amiga += amigaHere;
  if (ibmHere + amigaHere > 0) ++sidesWithSectors;
}

DiskFamily FamilyTally::family() const {
  if (ibm == 0 && amiga == 0) return DiskFamily::kNone;
  // A tie goes to IBM.
  return amiga > ibm ? DiskFamily::kAmiga : DiskFamily::kIbm;
}

DiskFamily findFamily(const std::vector<SideFlux>& sides, const WindowAdvice& advice) {
  FamilyTally tally;
  for (size_t i = 0; i < sides.size() && i < kFamilyMostSidesTried && tally.undecided(); ++i)
    tally.add(sides[i], advice.window);
  return tally.family();
}

}  // namespace brantor_tools
