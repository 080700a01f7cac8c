// Speed of the MFM decoder on one double-density revolution: 16 sectors of
// 256 bytes with their gaps, about 100,000 cells, captured at 8 MHz with a
// little jitter on every interval.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "input/flux_track.h"
#include "mfm/crc16.h"
#include "mfm/mfm_decoder.h"

namespace {

constexpr uint32_t kSampleRate = 8000000;
constexpr float kBitWindow = 2e-6f;
constexpr int kTicksPerCell = 16;  // 8 MHz x 2 us
constexpr int kJitterTicks = 3;    // well inside half a cell
constexpr uint16_t kSyncA1 = 0x4489;
constexpr uint16_t kSyncC2 = 0x5224;
// A revolution at 300 rpm and 250 kbit/s: 6250 bytes, 100,000 cells.
constexpr size_t kTrackBytes = 6250;

// MFM cells, one per element; a clock cell is 1 between two 0 data bits.
class CellWriter {
 public:
  void byte(uint8_t value, size_t count = 1) {
    for (size_t n = 0; n < count; ++n) {
      for (int bit = 7; bit >= 0; --bit) {
        const bool data = (value >> bit) & 1;
        cells_.push_back(!lastData_ && !data);
        cells_.push_back(data);
        lastData_ = data;
      }
    }
  }
  void sync(uint16_t pattern, int count) {
    for (int n = 0; n < count; ++n) {
      for (int bit = 15; bit >= 0; --bit) cells_.push_back((pattern >> bit) & 1);
    }
    lastData_ = pattern & 1;
  }
  // A record after its syncs: the mark, the bytes and their CRC.
  void record(uint8_t mark, const std::vector<uint8_t>& bytes) {
    uint16_t crc = 0xFFFF;
    for (uint8_t b : {uint8_t{0xA1}, uint8_t{0xA1}, uint8_t{0xA1}, mark}) crc = crcStep(crc, b);
    for (uint8_t b : bytes) crc = crcStep(crc, b);
    sync(kSyncA1, 3);
    byte(mark);
    for (uint8_t b : bytes) byte(b);
    byte(static_cast<uint8_t>(crc >> 8));
    byte(static_cast<uint8_t>(crc));
  }
  size_t bytesWritten() const { return cells_.size() / 16; }
  const std::vector<uint8_t>& cells() const { return cells_; }

 private:
  std::vector<uint8_t> cells_;
  bool lastData_ = false;
};

std::vector<uint8_t> doubleDensityTrackCells() {
  std::mt19937 random(7);
  CellWriter writer;
  writer.byte(0x4E, 80);
  writer.byte(0x00, 12);
  writer.sync(kSyncC2, 3);
  writer.byte(0xFC);
  writer.byte(0x4E, 50);
  for (uint8_t sector = 1; sector <= 16; ++sector) {
    writer.byte(0x00, 12);
    writer.record(0xFE, {5, 0, sector, 1});
    writer.byte(0x4E, 22);
    writer.byte(0x00, 12);
    std::vector<uint8_t> data(256);
    for (uint8_t& b : data) b = static_cast<uint8_t>(random());
    writer.record(0xFB, data);
    writer.byte(0x4E, 54);
  }
  writer.byte(0x4E, kTrackBytes - writer.bytesWritten());
  return writer.cells();
}

// One interval from each 1 cell to the next, with jitter.
FluxTrack captureOf(const std::vector<uint8_t>& cells) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> jitter(-kJitterTicks, kJitterTicks);
  FluxTrack track;
  track.sampleRate = kSampleRate;
  std::vector<uint8_t> intervals;
  int run = 0;
  for (size_t i = 0; i <= cells.size(); ++i) {
    if (i == cells.size() || (cells[i] && i > 0)) {
      intervals.push_back(static_cast<uint8_t>(run * kTicksPerCell + jitter(random)));
      run = 0;
    }
    ++run;
  }
  track.revolutionLengths.push_back(static_cast<uint32_t>(intervals.size()));
  track.intervals = std::move(intervals);
  return track;
}

const FluxTrack& revolution() {
  static const FluxTrack track = captureOf(doubleDensityTrackCells());
  return track;
}

bool decodesAllSectors(MfmDecoder& decoder) {
  const auto track = decoder.decode(1);
  size_t good = 0;
  for (const SectorRecord& record : track->records) good += record.crcOk;
  return good == 32;
}

void BM_ConvertAndDecode(benchmark::State& state) {
  const FluxTrack& track = revolution();
  double cells = 0;
  for (auto _ : state) {
    MfmDecoder decoder;
    decoder.convertFlux(&track, kBitWindow, 1);
    auto decoded = decoder.decode(1);
    benchmark::DoNotOptimize(decoded);
    cells += decoder.revolutionCells[0];
  }
  state.counters["cells"] = benchmark::Counter(cells, benchmark::Counter::kIsRate);
  state.counters["intervals"] = static_cast<double>(track.intervals.size());
  MfmDecoder check;
  check.convertFlux(&track, kBitWindow, 1);
  if (!decodesAllSectors(check)) state.SkipWithError("the revolution did not decode");
}
BENCHMARK(BM_ConvertAndDecode);

void BM_ConvertFlux(benchmark::State& state) {
  const FluxTrack& track = revolution();
  MfmDecoder decoder;
  double cells = 0;
  for (auto _ : state) {
    decoder.convertFlux(&track, kBitWindow, 1);
    benchmark::DoNotOptimize(decoder.cellBytes.data());
    cells += decoder.revolutionCells[0];
  }
  state.counters["cells"] = benchmark::Counter(cells, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConvertFlux);

void BM_Decode(benchmark::State& state) {
  MfmDecoder decoder;
  decoder.convertFlux(&revolution(), kBitWindow, 1);
  double cells = 0;
  for (auto _ : state) {
    auto decoded = decoder.decode(1);
    benchmark::DoNotOptimize(decoded);
    cells += decoder.revolutionCells[0];
  }
  state.counters["cells"] = benchmark::Counter(cells, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Decode);

}  // namespace

BENCHMARK_MAIN();
