#include "vrxsynth/flux_clock.h"

#include <algorithm>
#include <cmath>

namespace brantor_tools {
namespace {

// The first pulse falls on a whole tick, so that only the transitions'
// own times are rounded: a file read back then puts each within half a
// tick of where the VRX record has it.
class Ticker {
 public:
  Ticker(long double tickHz, double leadSeconds)
      : tickHz_(tickHz), offset_(std::ceil(static_cast<long double>(leadSeconds) * tickHz)) {}

  uint64_t round(double seconds) const {
    const long double t = std::floor(static_cast<long double>(seconds) * tickHz_ + 0.5L) + offset_;
    return t < 0.0L ? 0 : static_cast<uint64_t>(t);
  }
  // The next transition's tick, at least one after the last.
  uint64_t next(double seconds) {
    last_ = std::max(round(seconds), last_ + 1);
    return last_;
  }

 private:
  long double tickHz_;
  long double offset_;  // ticks
  uint64_t last_ = 0;
};

}  // namespace

FluxTimeline clockFlux(const FluxTimes& times, const FluxCapture& record,
                       const ClockedFlux& clock) {
  FluxTimeline out;
  out.tickHz = clock.tickHz;
  const bool lead = clock.lead && !times.lead.empty();
  Ticker ticker(clock.tickHz, lead ? -times.lead.front() : 0.0);
  // Where each pulse must fall: after the transition before it and at or
  // before the one after it, counted in the output's transitions.
  std::vector<size_t> firstAfter;
  if (lead)
    for (double t : times.lead) out.transitions.push_back(ticker.next(t));
  size_t at = out.transitions.size();
  size_t taken = 0;
  firstAfter.push_back(at);
  for (uint32_t length : record.revolutionLengths) {
    for (uint32_t i = 0; i < length; ++i) out.transitions.push_back(ticker.next(times.transitions[taken++]));
    at += length;
    firstAfter.push_back(at);
  }
  if (clock.tail)
    for (; taken < times.transitions.size(); ++taken)
      out.transitions.push_back(ticker.next(times.transitions[taken]));
  const std::vector<uint64_t>& t = out.transitions;
  for (size_t k = 0; k < times.indexes.size() && k < firstAfter.size(); ++k) {
    const size_t after = firstAfter[k];
    uint64_t pulse = ticker.round(times.indexes[k]);
    if (after > 0) pulse = std::max(pulse, t[after - 1] + 1);
    if (after < t.size()) pulse = std::min(pulse, t[after]);
    out.indexes.push_back(pulse);
  }
  return out;
}

}  // namespace brantor_tools
