// Speed of the two whole-buffer sums of a run, by each way the processor
// offers: the thresholds reached by the intervals of the revolutions that
// are only counted, and the image's CRC-32.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "mfm/thresholds_reached.h"
#include "output/udi_crc32.h"

namespace {

// One high-density revolution captured at 25 MHz: about 77,000 intervals.
constexpr uint32_t kRevolutionIntervals = 77000;
// A whole high-density image, 80 x 2 sides of 18 x 512 bytes and marks.
constexpr size_t kImageBytes = 2257520;

std::vector<uint8_t> randomBytes(size_t size) {
  std::mt19937 random(9);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// Arguments: the way (ThresholdSum) and the number of thresholds; 10 is a
// high-density capture at 25 MHz read with a 1 us window.
void BM_ThresholdsReached(benchmark::State& state) {
  const auto way = static_cast<ThresholdSum>(state.range(0));
  const auto count = static_cast<uint32_t>(state.range(1));
  if (!canSumThresholds(way)) {
    state.SkipWithError("not on this processor");
    return;
  }
  const std::vector<uint8_t> intervals = randomBytes(kRevolutionIntervals);
  std::vector<uint8_t> thresholds(count);
  for (uint32_t k = 0; k < count; ++k) thresholds[k] = static_cast<uint8_t>(13 + 25 * k);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        thresholdsReached(way, intervals.data(), kRevolutionIntervals, thresholds.data(), count));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRevolutionIntervals);
}
BENCHMARK(BM_ThresholdsReached)->ArgsProduct({{0, 1, 2, 3}, {5, 10, 16}});

// Argument: 0 the tables, 1 folding.
void BM_Crc32(benchmark::State& state) {
  const bool folding = state.range(0) == 1;
  if (folding && !crc32CanFold()) {
    state.SkipWithError("not on this processor");
    return;
  }
  const std::vector<uint8_t> image = randomBytes(kImageBytes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(folding ? crc32ByFolding(0, image.data(), image.size())
                                     : crc32ByTables(0, image.data(), image.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageBytes);
}
BENCHMARK(BM_Crc32)->Arg(0)->Arg(1);

}  // namespace
