#include "decode/amiga_attempt.h"

#include <memory>
#include <numeric>

#include "decode/across_index.h"
#include "mfm/amiga_sector.h"
#include "mfm/flux_pll.h"
#include "mfm/mfm_decoder.h"

namespace brantor_tools {
namespace {

// A sector counts for a revolution when the sync A1 it follows (the second
// 4489) begins from this many cells after the revolution's index to as
// many after its closing one. A revolution framed from its index frames its
// first sync pattern out of phase, as some other byte: an A1 is framed only
// once a pattern before it, wholly after the index, has put framing in
// phase. 16 cells would do; the rest is room for the odd cell of drift.
constexpr int64_t kSyncPastIndex = 32;

// Framing goes on past the index for that, one sector's cells (544 bytes of
// 16 cells) and a little more: enough for any sector that counts.
constexpr uint64_t kCellsPastIndex = kSyncPastIndex + 544 * 16 + 256;

// Revolution r and what follows it, as a capture of its own that borrows
// the intervals: `lengths` says how they fall into revolutions.
FluxTrack stretchOf(const FluxTrack& flux, size_t begin, std::vector<uint32_t> lengths) {
  FluxTrack out;
  out.sampleRate = flux.sampleRate;
  const size_t n = std::accumulate(lengths.begin(), lengths.end(), size_t{0});
  out.intervals = FluxIntervals(nullptr, flux.intervals.data() + begin, n);
  out.revolutionLengths = std::move(lengths);
  return out;
}

// The cells of `n` intervals at a fixed window, as the decoder counts them.
uint64_t cellsOf(const uint8_t* intervals, size_t n, float window, uint32_t rate) {
  const float scale = MfmDecoder::cellsPerTick(rate, window);
  uint64_t table[256];
  for (unsigned t = 0; t < 256; ++t) table[t] = MfmDecoder::cellCount(scale, static_cast<uint8_t>(t));
  uint64_t cells = 0;
  for (size_t i = 0; i < n; ++i) cells += table[intervals[i]];
  return cells;
}

SectorRead sectorOf(AmigaSector&& s) {
  SectorRead read;
  read.track = static_cast<uint8_t>(s.track / 2);
  read.side = static_cast<uint8_t>(s.track % 2);
  read.sector = s.sector;
  read.sizeCode = 2;
  read.state = s.dataOk() ? SectorState::kGood : SectorState::kDataCrcError;
  read.data = std::move(s.data);
  return read;
}

}  // namespace

AttemptResult decodeAmigaAttempt(const FluxTrack& flux, const Attempt& attempt) {
  AttemptResult result;
  const uint32_t r = attempt.revolution;
  if (r < 1 || r > flux.revolutionLengths.size()) return result;
  size_t begin = 0;
  for (uint32_t i = 0; i + 1 < r; ++i) begin += flux.revolutionLengths[i];
  const uint32_t length = flux.revolutionLengths[r - 1];
  if (begin + length > flux.intervals.size()) return result;
  uint64_t made = 0;
  const uint32_t past = intervalsFor(flux, static_cast<uint8_t>(r), kCellsPastIndex,
                                     MfmDecoder::cellsPerTick(flux.sampleRate, attempt.window),
                                     made);
  MfmDecoder decoder;
  decoder.recordFormat = RecordFormat::kAmiga;
  std::unique_ptr<DecodedTrack> decoded;
  uint64_t indexCell = 0;
  thread_local std::vector<uint8_t> scratch;
  scratch.clear();
  if (attempt.pll) {
    // The clock's cells are counted as it runs: the index falls where the
    // first revolution's cells end.
    const FluxTrack stretch = stretchOf(flux, begin, {length, past});
    decoder.convertFluxWithPll(&stretch, attempt.window, 0, pllSettingsOf(attempt));
    decoded = decoder.decodeInto(0, scratch);
    if (!decoder.revolutionCells.empty()) indexCell = decoder.revolutionCells[0];
  } else {
    const FluxTrack stretch = stretchOf(flux, begin, {length + past});
    decoder.convertFlux(&stretch, attempt.window, 1, MfmDecoder::Keeping::kIntervals);
    decoded = decoder.decodeInto(1, scratch);
    indexCell = cellsOf(flux.intervals.data() + begin, length, attempt.window, flux.sampleRate);
  }
  if (!decoded) return result;
  result.decoded = true;
  // A sector still open where the flux ends, begun before the index: the
  // capture holds nothing more to finish it.
  const bool open = decoder.parserState == SeekAmigaSector || decoder.parserState == ReadAmigaSector;
  const int64_t openAt = decoder.current.cellIndex;
  if (open && made < kCellsPastIndex && openAt >= kSyncPastIndex &&
      openAt < static_cast<int64_t>(indexCell) + kSyncPastIndex) {
    result.cutByIndex = 1;
    result.idsCutByIndex = 1;
  }
  for (const SectorRecord& record : decoded->records) {
    const int64_t at = record.cellIndex;
    if (record.mark != kAmigaSectorMark || at < kSyncPastIndex ||
        at >= static_cast<int64_t>(indexCell) + kSyncPastIndex)
      continue;
    ++result.idRecords;
    AmigaSector s = decodeAmigaSector(record);
    if (!s.headerOk() || s.format != kAmigaFormat) continue;
    result.read.sectors.push_back(sectorOf(std::move(s)));
  }
  for (const SectorRead& s : result.read.sectors) result.good += s.good() ? 1 : 0;
  // A sector's two syncs are its mark: without them the side shows none,
  // and recovery must know which so as to stop once the side is whole.
  result.read.marks = result.idRecords > 0 ? SideMarks::kSome : SideMarks::kNone;
  result.read.trackBytes = scratch.size();
  return result;
}

}  // namespace brantor_tools
