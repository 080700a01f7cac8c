/*
 * Reads a revolution past its closing index by moving that index later. It counts how many
 * following intervals to take in, describes the same interval memory as a second track whose last
 * revolution is that much longer, and runs a fresh decoder on it. When the caller does not know
 * how many bytes lie before the index, a separate decode of the unextended revolution counts them
 * first.
 */
#include "decode/across_index.h"

#include <cmath>
#include <numeric>

#include "mfm/flux_pll.h"

namespace brantor_tools {
namespace {

void convert(MfmDecoder& decoder, const FluxTrack& flux, const Attempt& attempt) {
  if (attempt.pll)
    decoder.convertFluxWithPll(&flux, attempt.window, attempt.revolution, PllSettings{});
  else
    decoder.convertFlux(&flux, attempt.window, attempt.revolution,
                        MfmDecoder::Keeping::kIntervals);
}

size_t bytesOfRevolutionAlone(const FluxTrack& flux, const Attempt& attempt) {
  MfmDecoder decoder;
  decoder.keepRecordData = false;
  convert(decoder, flux, attempt);
  std::vector<uint8_t> bytes;
  return decoder.decodeInto(attempt.revolution, bytes) ? bytes.size() : 0;
}

// Revolutions count from 1, so summing the first `revolution` lengths lands just past it: lengths
// 5 and 7 give 5 for revolution 1 and 12, the start of the tail, for revolution 2. A number above
// the count of lengths would run past their end.
size_t firstIntervalAfter(const FluxTrack& flux, uint8_t revolution) {
  const std::vector<uint32_t>& lengths = flux.revolutionLengths;
  return std::accumulate(lengths.begin(), lengths.begin() + revolution, size_t{0});
}

}  // namespace

uint32_t intervalsFor(const FluxTrack& flux, uint8_t revolution, uint64_t cells,
                      float cellsPerTick, uint64_t& made) {
  const size_t first = firstIntervalAfter(flux, revolution);
  made = 0;
  size_t i = first;
  // A scale that makes no cells would take every interval left for none.
  if (std::isfinite(cellsPerTick) && cellsPerTick > 0) {
    // Whole intervals are taken, so `made` may overshoot: for 10 cells at 4 an interval, three are
    // taken and `made` is 12.
    for (; i < flux.intervals.size() && made < cells; ++i)
      made += MfmDecoder::cellCount(cellsPerTick, flux.intervals[i]);
  }
  return static_cast<uint32_t>(i - first);
}

bool decodeAcrossIndex(const FluxTrack& flux, const Attempt& attempt, uint32_t cellsAfter,
                       std::vector<uint8_t>& bytes, IndexSpan& out, size_t indexByte) {
  const uint8_t r = attempt.revolution;
  if (r == 0 || r > flux.revolutionLengths.size()) return false;
  if (indexByte == kUnknownIndex) indexByte = bytesOfRevolutionAlone(flux, attempt);
  uint64_t made = 0;
  const uint32_t after = intervalsFor(flux, r, cellsAfter,
                                      MfmDecoder::cellsPerTick(flux.sampleRate, attempt.window),
                                      made);
  // The same intervals, with revolution r running on into what follows it;
  // the revolutions before it are as they were, so r's cells are too.
  FluxTrack joined;
  joined.sampleRate = flux.sampleRate;
  // The null owner means the intervals are borrowed, so `joined` must not outlive `flux`.
  joined.intervals = FluxIntervals(std::shared_ptr<const void>(), flux.intervals.data(),
                                   flux.intervals.size());
  joined.revolutionLengths.assign(flux.revolutionLengths.begin(),
                                  flux.revolutionLengths.begin() + r);
  // Lengths 100, 100, 100 and tail 50, with r = 2 and after = 30, become 100, 130 and tail 120:
  // still 350 intervals.
  joined.revolutionLengths.back() += after;
  joined.tailLength = static_cast<uint32_t>(flux.intervals.size() - firstIntervalAfter(flux, r) -
                                            after);
  MfmDecoder decoder;
  convert(decoder, joined, attempt);
  std::unique_ptr<DecodedTrack> decoded = decoder.decodeInto(r, bytes);
  if (!decoded) return false;
  out.decoded = std::move(decoded);
  out.indexByte = indexByte;
  out.intervalsAfter = after;
  out.cellsAfter = made;
  return true;
}

}  // namespace brantor_tools
