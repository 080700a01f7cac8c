// The SCP reader over any file: it is opened, every track side it lists is
// read, and a few are put on a VRX clock. Whatever the header and the
// tables claim, nothing crashes, nothing is allocated past what the file
// holds, and what is read is a time line in order: transitions and indexes
// never going back, each revolution's words between its indexes. A side
// read straight onto a VRX clock gives what its timeline converted gives,
// and the checksum summed as sides are read what the whole file sums to.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "flux/flux_source.h"
#include "flux/scp_file.h"
#include "flux/vrx_from_timeline.h"

using namespace brantor_tools;

namespace {

bool ordered(const std::vector<uint64_t>& times) {
  for (size_t i = 1; i < times.size(); ++i)
    if (times[i] < times[i - 1]) return false;
  return true;
}

void checkRecord(const FluxTimeline& t) {
  VrxRecord r;
  VrxFit fit;
  std::string why;
  if (!vrxFromTimeline(t, kDefaultVrxRate, r, fit, why)) {
    if (t.indexes.size() >= 2) std::abort();
    return;
  }
  uint64_t total = r.flux.tailLength;
  for (uint32_t length : r.flux.revolutionLengths) total += length;
  if (total != r.flux.intervals.size()) std::abort();
}

// The straight way and the long way agree on whether the side reads, and
// on the record, at a binary scale and at another.
void checkStraight(const ScpFile& file, size_t side, bool read, const FluxTimeline& t) {
  for (uint32_t rate : {kDefaultVrxRate, uint32_t{24'000'000}}) {
    VrxSide straight;
    if (file.readSideAsVrx(side, rate, straight) != read) std::abort();
    if (!read) continue;
    VrxRecord r;
    VrxFit fit;
    std::string why;
    const bool converted = vrxFromTimeline(t, rate, r, fit, why);
    if (converted != straight.converted || why != straight.why) std::abort();
    if (!converted) continue;
    const VrxRecord& s = straight.record;
    if (s.flux.intervals != r.flux.intervals || s.flux.revolutionLengths != r.flux.revolutionLengths ||
        s.flux.tailLength != r.flux.tailLength || s.track != r.track || s.side != r.side ||
        straight.fit.splitIntervals != fit.splitIntervals ||
        straight.fit.pushedTransitions != fit.pushedTransitions)
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ostringstream sink;  // the messages are not what is tested here
  std::streambuf* saved = std::cerr.rdbuf(sink.rdbuf());
  ScpFile file;
  if (file.openBytes(std::vector<uint8_t>(data, data + size), "fuzz.scp")) {
    if (file.sides().size() > 168) std::abort();
    size_t sampled = 0;
    for (size_t i = 0; i < file.sides().size(); ++i) {
      FluxTimeline t;
      const bool read = file.readSide(i, t);
      checkStraight(file, i, read, t);
      if (!read) continue;
      if (t.transitions.empty() || t.indexes.empty() || !ordered(t.transitions) ||
          !ordered(t.indexes) || !(t.tickHz > 0) || t.head > 1 ||
          t.transitions.size() > size / 2)
        std::abort();
      if (!checkTimelineSpan(t, "fuzz")) std::abort();  // the reader checked it
      if (sampled++ < 2) checkRecord(t);
    }
  }
  // Summed as the sides are read, the checksum comes to the whole file's.
  ScpFile asRead;
  if (asRead.openBytes(std::vector<uint8_t>(data, data + size), "fuzz.scp", FluxReading::kEverySide)) {
    FluxTimeline t;
    for (size_t i = 0; i < asRead.sides().size(); i += 2) asRead.readSide(i, t);
    asRead.allSidesRead();
    if (asRead.checksumMatches() != file.checksumMatches()) std::abort();
  }
  std::cerr.rdbuf(saved);
  return 0;
}
