// The KryoFlux stream reader over any file: decoded, then put on a VRX
// clock. Nothing crashes, nothing is allocated past what the file holds,
// and a stream that is read is a time line in order, with an index and a
// transition at least, within the span a side may have.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "flux/flux_source.h"
#include "flux/kryoflux_stream.h"
#include "flux/vrx_from_timeline.h"

using namespace brantor_tools;

namespace {

bool ordered(const std::vector<uint64_t>& times) {
  for (size_t i = 1; i < times.size(); ++i)
    if (times[i] < times[i - 1]) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ostringstream sink;  // the messages are not what is tested here
  std::streambuf* saved = std::cerr.rdbuf(sink.rdbuf());
  FluxTimeline t;
  if (decodeKryoFluxStream(std::vector<uint8_t>(data, data + size), "fuzz.raw", t)) {
    if (t.transitions.empty() || t.indexes.empty() || !ordered(t.transitions) ||
        !ordered(t.indexes) || !(t.tickHz > 0) || t.transitions.size() > size ||
        t.indexes.size() > size / 16)
      std::abort();
    if (!checkTimelineSpan(t, "fuzz")) std::abort();
    VrxRecord r;
    VrxFit fit;
    std::string why;
    if (vrxFromTimeline(t, kDefaultVrxRate, r, fit, why)) {
      uint64_t total = r.flux.tailLength;
      for (uint32_t length : r.flux.revolutionLengths) total += length;
      if (total != r.flux.intervals.size()) std::abort();
    } else if (t.indexes.size() >= 2) {
      std::abort();
    }
  }
  std::cerr.rdbuf(saved);
  return 0;
}
