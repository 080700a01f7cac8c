// How often each interval length occurs. A VRX interval is one byte of
// sample-clock ticks, so 256 counters hold any number of them exactly.
#ifndef TOOLS_CAPTURE_INTERVAL_HISTOGRAM_H_
#define TOOLS_CAPTURE_INTERVAL_HISTOGRAM_H_

#include <array>
#include <cstdint>
#include <span>

namespace brantor_tools {

struct IntervalHistogram {
  std::array<uint64_t, 256> counts{};  // indexed by ticks

  void add(std::span<const uint8_t> intervals);
  void add(const IntervalHistogram& other);
  uint64_t total() const;
  // The length of all the intervals together.
  uint64_t ticks() const;
};

}  // namespace brantor_tools

#endif  // TOOLS_CAPTURE_INTERVAL_HISTOGRAM_H_
