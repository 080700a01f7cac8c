// Speed of the MFM decoder on one double-density revolution: 16 sectors of
// 256 bytes with their gaps, about 100,000 cells, captured at 8 MHz with a
// little jitter on every interval.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "input/flux_track.h"
#include "mfm/flux_pll.h"
#include "mfm/mfm_decoder.h"
#include "mfm/sector_record.h"
#include "support/mfm_writer.h"

namespace {

// Times flux conversion and decoding, together and apart, on one synthesized revolution. The cells
// of a formatted track are written once, turned into jittered intervals, and kept in a static that
// the benchmarks share. Each benchmark converts that capture for revolution 1, with a fixed window
// or a clock that follows the flux, and reports cells per second. Both random generators have
// fixed seeds, so repeated runs of one build time the same input.
constexpr uint32_t kSampleRate = 8000000;
constexpr float kBitWindow = 2e-6f;
constexpr int kTicksPerCell = 16;  // 8 MHz x 2 us
constexpr int kJitterTicks = 3;    // well inside half a cell
// A revolution at 300 rpm and 250 kbit/s: 6250 bytes, 100,000 cells.
constexpr size_t kTrackBytes = 6250;

// Each element of the result is one cell, so a track byte takes 16 of them: a clock cell and a
// data cell for each bit.
std::vector<uint8_t> doubleDensityTrackCells() {
  std::mt19937 random(7);
  mfm_test::MfmWriter writer;
  writer.repeat(0x4E, 80).repeat(0x00, 12).syncC2(3).byte(0xFC).repeat(0x4E, 50);
  for (uint8_t sector = 1; sector <= 16; ++sector) {
    writer.repeat(0x00, 12);
    // The ID bytes are cylinder 5, head 0, the sector number and size code 1. That code means 128
    // << 1 = 256 bytes, so it must agree with the size of the data below.
    mfm_test::writeMarkedRecord(writer, kIdMark, {5, 0, sector, 1});
    writer.repeat(0x4E, 22).repeat(0x00, 12);
    std::vector<uint8_t> data(256);
    for (uint8_t& b : data) b = static_cast<uint8_t>(random());
    mfm_test::writeMarkedRecord(writer, kDataMark, data);
    writer.repeat(0x4E, 54);
  }
  // The last gap fills the turn to kTrackBytes. The subtraction is unsigned, so what is written
  // before it must not exceed 6250 bytes, or the count would wrap to a huge one.
  writer.repeat(0x4E, kTrackBytes - writer.cells().size() / 16);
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
  // Runs one step past the last cell to close the final interval, so the intervals together span
  // every cell. Cells 0 1 0 0 1 give runs of 1, 3 and 1, or 16, 48 and 16 ticks before jitter.
  for (size_t i = 0; i <= cells.size(); ++i) {
    // A 1 in the very first cell ends no interval: its run would be 0 cells, and a negative jitter
    // on it would wrap in the byte.
    if (i == cells.size() || (cells[i] && i > 0)) {
      // A byte has room for a run of 15 cells, 15 x 16 + 3 = 243 ticks at most. MFM's usual runs
      // of 2 to 4 cells come to 29 to 67.
      intervals.push_back(static_cast<uint8_t>(run * kTicksPerCell + jitter(random)));
      run = 0;
    }
    ++run;
  }
  // Counted before the vector is moved from. Every interval belongs to revolution 1, which leaves
  // none for a tail.
  track.revolutionLengths.push_back(static_cast<uint32_t>(intervals.size()));
  track.intervals = std::move(intervals);
  return track;
}

// Built on the first call and kept until exit. The benchmarks call it before their timed loops, so
// building the track is not timed.
const FluxTrack& revolution() {
  static const FluxTrack track = captureOf(doubleDensityTrackCells());
  return track;
}

// Sixteen sectors have an ID record and a data record each, hence 32. The decoder must already
// have converted revolution 1.
bool decodesAllSectors(MfmDecoder& decoder) {
  const auto track = decoder.decode(1);
  size_t good = 0;
  for (const SectorRecord& record : track->records) good += record.crcOk;
  return good == 32;
}

// A new decoder for each iteration puts setting up and releasing its storage in the measured time,
// unlike BM_ConvertFlux, which keeps one throughout.
void BM_ConvertAndDecode(benchmark::State& state) {
  const FluxTrack& track = revolution();
  double cells = 0;
  for (auto _ : state) {
    MfmDecoder decoder;
    decoder.convertFlux(&track, kBitWindow, 1);
    auto decoded = decoder.decode(1);
    benchmark::DoNotOptimize(decoded);
    // Entry 0 is revolution 1. The sum over all iterations becomes a rate when kIsRate divides it
    // by the elapsed time.
    cells += decoder.revolutionCells[0];
  }
  state.counters["cells"] = benchmark::Counter(cells, benchmark::Counter::kIsRate);
  state.counters["intervals"] = static_cast<double>(track.intervals.size());
  // Checked after the timed loop, so a decode that loses records shows as an error without the
  // check adding to the time.
  MfmDecoder check;
  check.convertFlux(&track, kBitWindow, 1);
  if (!decodesAllSectors(check)) state.SkipWithError("the revolution did not decode");
}
BENCHMARK(BM_ConvertAndDecode);

// As the image writer decodes a side: the kept revolution framed straight
// from its intervals, into a buffer, records without their data.
void BM_DecodeFromIntervals(benchmark::State& state) {
  const FluxTrack& track = revolution();
  double cells = 0;
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    MfmDecoder decoder;
    decoder.keepRecordData = false;
    decoder.convertFlux(&track, kBitWindow, 1, MfmDecoder::Keeping::kIntervals);
    // Emptying the vector keeps its capacity, so iterations after the first can reuse the storage.
    bytes.clear();
    auto decoded = decoder.decodeInto(1, bytes);
    benchmark::DoNotOptimize(decoded);
    benchmark::DoNotOptimize(bytes.data());
    cells += decoder.revolutionCells[0];
  }
  state.counters["cells"] = benchmark::Counter(cells, benchmark::Counter::kIsRate);
  // The size left by the last iteration, not a sum or a rate, since the buffer is emptied before
  // each decode.
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_DecodeFromIntervals);

// The same revolution through the clock that follows the flux, as the
// recovery of a damaged side tries it.
void BM_PllConvertAndDecode(benchmark::State& state) {
  const FluxTrack& track = revolution();
  double cells = 0;
  for (auto _ : state) {
    MfmDecoder decoder;
    decoder.convertFluxWithPll(&track, kBitWindow, 1, PllSettings{});
    auto decoded = decoder.decode(1);
    benchmark::DoNotOptimize(decoded);
    cells += decoder.revolutionCells[0];
  }
  state.counters["cells"] = benchmark::Counter(cells, benchmark::Counter::kIsRate);
  MfmDecoder check;
  check.convertFluxWithPll(&track, kBitWindow, 1, PllSettings{});
  if (!decodesAllSectors(check)) state.SkipWithError("the revolution did not decode");
}
BENCHMARK(BM_PllConvertAndDecode);

// Conversion alone, with one decoder reused, so neither decoding nor a fresh decoder is in the
// time.
void BM_PllConvertFlux(benchmark::State& state) {
  const FluxTrack& track = revolution();
  MfmDecoder decoder;
  double cells = 0;
  for (auto _ : state) {
    decoder.convertFluxWithPll(&track, kBitWindow, 1, PllSettings{});
    benchmark::DoNotOptimize(decoder.cellBytes.data());
    cells += decoder.revolutionCells[0];
  }
  state.counters["cells"] = benchmark::Counter(cells, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PllConvertFlux);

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
  // Converted once before the loop, so only decoding is timed; each iteration decodes the same
  // cells again.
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
