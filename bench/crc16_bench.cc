// Speed of a record's CRC-16 over its data bytes, by each way the processor
// offers, at the sector sizes the decoder meets most.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "mfm/crc16.h"

namespace {

// Arguments: 0 the tables, 1 folding; the number of bytes.
void BM_Crc16(benchmark::State& state) {
  const bool folding = state.range(0) == 1;
  if (folding && !crc16CanFold()) {
    state.SkipWithError("not on this processor");
    return;
  }
  const auto size = static_cast<size_t>(state.range(1));
  std::mt19937 random(5);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  // Each record's CRC starts from the last one's, as the parser's does from
  // its preset: the calls are timed one after another, not overlapped.
  uint16_t crc = 0xE295;
  for (auto _ : state) {
    crc = folding ? crc16ByFolding(crc, bytes.data(), size) : crc16ByTables(crc, bytes.data(), size);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(1));
}
BENCHMARK(BM_Crc16)->ArgsProduct({{0, 1}, {128, 256, 512, 1024}});

}  // namespace
