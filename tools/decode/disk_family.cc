#include "decode/disk_family.h"

#include "decode/amiga_attempt.h"
#include "decode/side_attempt.h"

namespace brantor_tools {
namespace {

// Sides that show sectors judged, and sides tried in all: a disk whose
// first tracks are blank or copy-protected is judged further in.
constexpr size_t kSidesJudged = 2;
constexpr size_t kMostSidesTried = 24;

}  // namespace

const char* familyName(DiskFamily family) {
  switch (family) {
    case DiskFamily::kIbm: return "IBM";
    case DiskFamily::kAmiga: return "Amiga";
    case DiskFamily::kNone: break;
  }
  return "unknown";
}

DiskFamily findFamily(const std::vector<SideFlux>& sides, const WindowAdvice& advice) {
  size_t ibm = 0, amiga = 0, judged = 0;
  for (size_t i = 0; i < sides.size() && i < kMostSidesTried && judged < kSidesJudged; ++i) {
    if (sides[i].reads.empty()) continue;
    const FluxTrack& flux = *sides[i].reads[0];
    const Attempt attempt{0, sides[i].captures[0], 1, advice.window, false, false};
    const size_t ibmHere = decodeAttempt(flux, attempt, false).read.sectors.size();
    const size_t amigaHere = decodeAmigaAttempt(flux, attempt).read.sectors.size();
    ibm += ibmHere;
    amiga += amigaHere;
    if (ibmHere + amigaHere > 0) ++judged;
  }
  if (ibm == 0 && amiga == 0) return DiskFamily::kNone;
  return amiga > ibm ? DiskFamily::kAmiga : DiskFamily::kIbm;
}

}  // namespace brantor_tools
