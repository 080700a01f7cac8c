#include "capture/interval_histogram.h"

#include <algorithm>
#include <numeric>

namespace brantor_tools {
namespace {

// Intervals come in long runs of one length (a gap's 4E bytes, a sector of
// zeros), and one counter bumped again and again waits on its own last
// store each time. Four sets of counters, taken in turn, let four bumps be
// under way at once; their sum is the same.
constexpr size_t kLanes = 4;
// A piece's counts fit the narrow counters of the lanes.
constexpr size_t kPieceBytes = size_t{1} << 30;

}  // namespace

void IntervalHistogram::add(std::span<const uint8_t> intervals) {
  while (!intervals.empty()) {
    const std::span<const uint8_t> piece = intervals.first(std::min(intervals.size(), kPieceBytes));
    std::array<std::array<uint32_t, 256>, kLanes> lanes{};
    size_t i = 0;
    for (; i + kLanes <= piece.size(); i += kLanes)
      for (size_t lane = 0; lane < kLanes; ++lane) ++lanes[lane][piece[i + lane]];
    for (; i < piece.size(); ++i) ++lanes[0][piece[i]];
    for (size_t t = 0; t < counts.size(); ++t)
      for (const std::array<uint32_t, 256>& lane : lanes) counts[t] += lane[t];
    intervals = intervals.subspan(piece.size());
  }
}

void IntervalHistogram::add(const IntervalHistogram& other) {
  for (size_t t = 0; t < counts.size(); ++t) counts[t] += other.counts[t];
}

uint64_t IntervalHistogram::total() const {
  return std::accumulate(counts.begin(), counts.end(), uint64_t{0});
}

uint64_t IntervalHistogram::ticks() const {
  uint64_t sum = 0;
  for (size_t t = 0; t < counts.size(); ++t) sum += counts[t] * t;
  return sum;
}

}  // namespace brantor_tools
