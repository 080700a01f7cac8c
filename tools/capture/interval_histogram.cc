#include "capture/interval_histogram.h"

#include <numeric>

namespace brantor_tools {

void IntervalHistogram::add(std::span<const uint8_t> intervals) {
  for (uint8_t ticks : intervals) ++counts[ticks];
}

void IntervalHistogram::add(const IntervalHistogram& other) {
  for (size_t t = 0; t < counts.size(); ++t) counts[t] += other.counts[t];
}

uint64_t IntervalHistogram::total() const {
  return std::accumulate(counts.begin(), counts.end(), uint64_t{0});
}

}  // namespace brantor_tools
