// Cells to MFM bytes: framing by 16 cells, re-aligned at every sync pattern.

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "mfm/data_cells.h"
#include "mfm/interval_steps.h"
#include "mfm/mfm_decoder.h"

namespace {

// Cells 0100 0100 1000 1001: data bits A1 (1010 0001) with the clock cell
// between data bits 3 and 2, both 0, missing; written before ID and data
// marks. Data written in MFM never leaves that clock out, but read across
// byte boundaries it can still form either pattern (a CRC byte running into
// a 4E gap, for one); such a false sync is framed like a true one.
constexpr uint16_t kSyncA1 = 0x4489;
// Cells 0101 0010 0010 0100: data bits C2 (1100 0010) with the clock cell
// between data bits 4 and 3 missing; written before the index mark.
constexpr uint16_t kSyncC2 = 0x5224;

// A byte is 8 clock and 8 data cells.
constexpr uint32_t kCellsPerFrame = 16;
// windowStart trails the cell being read by the width of the window less one.
constexpr int32_t kWindowLag = 15;

// Eight bytes, the highest first.
inline void storeHighFirst(uint64_t value, uint8_t* out) {
  if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
  std::memcpy(out, &value, sizeof value);
}

// Where a sync pattern can end in a frame, as a set of the 16 end cells (bit
// e for the frame's cell e), judged from one byte of cells: a window ending
// at cell 0 to 7 holds all of the last byte before the frame, one ending at
// cell 8 to 15 all of the frame's first byte, each at a place fixed by e.
// kEndsBefore[b]: the ends 0 to 7 at which the byte before the frame, b,
// lies where a pattern has it; kEndsInFrame[b]: the same for ends 8 to 15
// and the frame's first byte.
struct SyncEnds {
  std::array<uint16_t, 256> before{};
  std::array<uint16_t, 256> inFrame{};
};
constexpr SyncEnds kSyncEnds = [] {
  SyncEnds ends;
  for (uint16_t pattern : {kSyncA1, kSyncC2}) {
    // The window's cell i (0 the earliest) is bit 15 - i of the pattern.
    for (int e = 0; e < 8; ++e) {
      // The byte before the frame is window cells 7 - e to 14 - e.
      ends.before[(pattern >> (e + 1)) & 0xFF] |= static_cast<uint16_t>(1u << e);
    }
    for (int e = 8; e < 16; ++e) {
      // The frame's first byte is window cells 15 - e to 22 - e.
      ends.inFrame[(pattern >> (e - 7)) & 0xFF] |= static_cast<uint16_t>(1u << e);
    }
  }
  return ends;
}();

// Whether a sync pattern ends at one of the 16 cells of `frame`, given the
// 16 cells before it: the ends the two bytes allow, checked whole.
bool syncEndsIn(uint16_t before, uint16_t frame) {
  uint32_t ends = kSyncEnds.before[before & 0xFF] | kSyncEnds.inFrame[frame >> 8];
  if (ends == 0) return false;
  const uint32_t cells = uint32_t{before} << 16 | frame;
  for (; ends != 0; ends &= ends - 1) {
    const int end = std::countr_zero(ends);
    const uint16_t window = static_cast<uint16_t>(cells >> (15 - end));
    if (window == kSyncA1 || window == kSyncC2) return true;
  }
  return false;
}

// The cells of a stretch packed eight to a byte, the earliest in bit 7.
class PackedCells {
 public:
  PackedCells(const uint8_t* cells, uint32_t byteCount) : cells_(cells), byteCount_(byteCount) {}

  // The 16 cells from cell `c` on, the earliest in bit 15.
  // REQUIRES: c + 16 <= 8 * byteCount.
  uint16_t peekFrame(uint32_t c) const {
    const uint32_t at = c >> 3;
    const uint32_t third = at + 2 < byteCount_ ? cells_[at + 2] : 0u;
    const uint32_t bits = uint32_t{cells_[at]} << 16 | uint32_t{cells_[at + 1]} << 8 | third;
    return static_cast<uint16_t>(bits >> (8 - (c & 7)));
  }
  uint16_t takeFrame(uint32_t c) { return peekFrame(c); }
  uint32_t takeCell(uint32_t c) { return (cells_[c >> 3] >> (7 - (c & 7))) & 1u; }

  // The data cells of the `n` frames from cell `c` on, into `out`; returns
  // the last frame.
  uint16_t takeDataBytes(uint32_t c, uint32_t n, uint8_t* out) {
    uint16_t frame = 0;
    for (uint32_t k = 0; k < n; ++k, c += 16) {
      frame = peekFrame(c);
      out[k] = dataCellsOf(frame);
    }
    return frame;
  }

  // The data cells of the frames from cell `c` on, at most `n`, up to the
  // first one that a sync can end in, into `out`; returns how many were
  // taken. `window` holds the 16 cells before the first, and is left
  // holding the last frame taken.
  uint32_t takeGapBytes(uint32_t c, uint32_t n, uint16_t& window, uint8_t* out) {
    uint32_t k = 0;
    for (; k < n; ++k, c += 16) {
      const uint16_t frame = peekFrame(c);
      if (syncEndsIn(window, frame)) break;
      window = frame;
      out[k] = dataCellsOf(frame);
    }
    return k;
  }

 private:
  const uint8_t* cells_;
  uint32_t byteCount_;
};

// The cells of a stretch kept as intervals, built as they are framed: each
// interval of n cells is a 1 and n - 1 zeros. The cells not yet framed fill
// a 64-bit register from bit 63 down, the earliest highest, and every bit
// below them is 0; `free_` is the bit the next cell goes to, so an interval
// is one bit set there and `free_` moved down by its count. An interval of
// 0 cells sets the bit its successor's first cell sets anyway, and no cell
// past the last interval is ever framed. The position arguments are those
// of PackedCells and go unused: the cells are taken in order. Intervals are
// taken kStep at a time (2 or 4), each of at most kLongest cells.
template <uint32_t kStep>
class IntervalCells {
 public:
  static_assert(kStep == 2 || kStep == 4);
  static constexpr int32_t kLongest = kStep == 2 ? MfmDecoder::kMostCellsFromIntervals : 12;

  // Whether intervals of `longest` cells can be taken kStep at a time.
  static constexpr bool takes(uint32_t longest) { return longest <= uint32_t{kLongest}; }

  // `cellsOf`: an interval's cells by its length in ticks, at most
  // `longest` (REQUIRES: takes(longest)). The carried cells (0 to 7, the
  // newest in bit 0 of `carriedRegister`) come first.
  // `stepsAhead`: whether steps are worked out ahead (see interval_steps.h);
  // only for four intervals a step, where canBuildIntervalSteps().
  IntervalCells(const uint8_t* intervals, uint32_t count, const uint8_t* cellsOf,
                uint32_t longest, uint32_t carriedRegister, uint32_t carriedCells,
                bool stepsAhead)
      : begin_(intervals),
        next_(intervals),
        end_(intervals + count),
        sizes_{cellsOf, static_cast<int32_t>(longest), static_cast<int32_t>(kStep * longest)},
        register_(carriedCells == 0 ? 0 : uint64_t{carriedRegister} << (64 - carriedCells)),
        free_(63 - static_cast<int32_t>(carriedCells)),
        stepsAhead_(stepsAhead && kStep == kIntervalsPerStep) {
    for (unsigned ticks = 0; ticks < 256; ++ticks) {
      withNext_[ticks] = kTopCell | kTopCell >> cellsOf[ticks];
    }
  }

  // REQUIRES, like PackedCells: the stretch holds the cells asked for.
  uint16_t peekFrame(uint32_t) {
    if (free_ > kLastFreeForFrame) refill();
    return static_cast<uint16_t>(register_ >> 48);
  }
  uint16_t takeFrame(uint32_t c) {
    const uint16_t frame = peekFrame(c);
    register_ <<= kFrame;
    free_ += kFrame;
    return frame;
  }
  uint32_t takeCell(uint32_t) {
    if (free_ == 63) refill();
    const uint32_t cell = static_cast<uint32_t>(register_ >> 63);
    register_ <<= 1;
    ++free_;
    return cell;
  }

  // As PackedCells::takeDataBytes. The state is worked on in locals: the
  // byte stores could otherwise alias it and force it out of registers.
  uint16_t takeDataBytes(uint32_t, uint32_t n, uint8_t* out) {
    State state{next_, register_, free_, 0};
    uint32_t k = takeBatches<false>(state, n, out);
    for (; k < n; ++k) out[k] = dataCellsOf(takeFrame(state));
    keep(state);
    return state.lastFrame;
  }

  // As PackedCells::takeGapBytes.
  uint32_t takeGapBytes(uint32_t, uint32_t n, uint16_t& window, uint8_t* out) {
    State state{next_, register_, free_, window};
    uint32_t k = takeBatches<true>(state, n, out);
    for (; k < n; ++k) {
      if (state.free > kLastFreeForFrame) refill(state.next, end_, sizes_, state.cells, state.free);
      const uint16_t frame = static_cast<uint16_t>(state.cells >> 48);
      if (syncEndsIn(state.lastFrame, frame)) break;
      out[k] = dataCellsOf(takeFrame(state));
    }
    keep(state);
    window = state.lastFrame;
    return k;
  }

 private:
  static constexpr int32_t kFrame = 16;
  static constexpr uint64_t kTopCell = uint64_t{1} << 63;
  // A frame is ready while the free bit is at most this.
  static constexpr int32_t kLastFreeForFrame = 63 - kFrame;
  // A step is taken while the free bit is at least kStep times the longest
  // count: every bit it sets is then at or above the longest count, and its
  // last interval's cells end at or above bit 0. A refill that stops for
  // want of room leaves a frame ready.
  static_assert(kStep * kLongest - 1 <= kLastFreeForFrame);

  struct Sizes {
    const uint8_t* cellsOf;
    int32_t longest;
    int32_t roomForStep;
  };

  // The framing state in locals, and the last frame taken.
  struct State {
    const uint8_t* next;
    uint64_t cells;
    int32_t free;
    uint16_t lastFrame;
  };

  void keep(const State& state) {
    next_ = state.next;
    register_ = state.cells;
    free_ = state.free;
  }

  uint16_t takeFrame(State& state) {
    if (state.free > kLastFreeForFrame) refill(state.next, end_, sizes_, state.cells, state.free);
    state.lastFrame = static_cast<uint16_t>(state.cells >> 48);
    state.cells <<= kFrame;
    state.free += kFrame;
    return state.lastFrame;
  }

  // Frames in batches, with no branch that depends on the cells: each batch
  // adds one step of intervals, whatever room there is, and takes every
  // whole frame the register then holds. That is safe while no more than 15
  // cells are held before a step: a step adds at most kStep * kLongest
  // cells, so at most 63 are held after it, at most three whole frames. The
  // register's four frames are stored as they stand, whole or not, the ones
  // not whole to be overwritten by the next batch; their data cells are
  // pressed out afterwards, a chunk at a time. Stops at least four bytes
  // short of `n`, a step short of the intervals' end, and (kCheckSync)
  // before a batch whose whole frames a sync can end in, its intervals
  // held. Returns the bytes taken.
  template <bool kCheckSync>
  uint32_t takeBatches(State& state, uint32_t n, uint8_t* out) {
    uint32_t k = 0;
    // Frames already whole go first, one by one.
    for (; k < n && state.free <= kLastFreeForFrame; ++k) {
      const uint16_t frame = static_cast<uint16_t>(state.cells >> 48);
      if (kCheckSync && syncEndsIn(state.lastFrame, frame)) return k;
      out[k] = dataCellsOf(takeFrame(state));
    }
    uint8_t frames[2 * kChunk];  // whole frames, each high byte first
    while (n - k >= 4 && state.next + kStep <= end_) {
      const uint32_t chunk = std::min(n - k, kChunk);
      bool synced = false;
      const uint32_t taken = takeChunk<kCheckSync>(state, chunk, frames, synced);
      pressDataCells(frames, taken, out + k);
      k += taken;
      if (taken != 0) state.lastFrame = static_cast<uint16_t>(frames[2 * taken - 2] << 8 | frames[2 * taken - 1]);
      if (synced || chunk - taken >= 4) break;
    }
    return k;
  }

  static constexpr uint32_t kChunk = 256;

  // Up to `n` whole frames into `frames` in batches; see takeBatches. Sets
  // `synced` when it stops for a sync.
  template <bool kCheckSync>
  uint32_t takeChunk(State& state, uint32_t n, uint8_t* frames, bool& synced) {
    return stepsAhead_ ? takeChunkBy<kCheckSync, true>(state, n, frames, synced)
                       : takeChunkBy<kCheckSync, false>(state, n, frames, synced);
  }

  template <bool kCheckSync, bool kStepsAhead>
  uint32_t takeChunkBy(State& state, uint32_t n, uint8_t* frames, bool& synced) {
    // In locals: the stores could otherwise alias the members.
    const uint8_t* next = state.next;
    const uint8_t* const last = end_ - kStep;
    const uint8_t* const cellsOf = sizes_.cellsOf;
    uint64_t cells = state.cells;
    // Counted as the cells held rather than the free bit: a step then adds
    // to it, and taking the whole frames leaves its remainder modulo 16.
    uint32_t held = static_cast<uint32_t>(63 - state.free);  // at most 15
    uint64_t before = state.lastFrame;  // the last frame taken, in the low 16 bits
    uint32_t k = 0;
    // Steps lie at whole multiples of kStep from the first interval while a
    // whole step is left: every taking of intervals but the very last is a
    // step.
    uint32_t stepIndex = static_cast<uint32_t>((next - begin_) / kStep);
    assert(next > last || (next - begin_) % kStep == 0);
    while (n - k >= 4 && next <= last) {
      // The step's cells from bit 63 down, then put below those held.
      uint64_t step = 0;
      uint32_t sum = 0;
      if constexpr (kStepsAhead) {
        if (stepIndex - stepsFrom_ >= stepsTo_ - stepsFrom_) workStepsOut(stepIndex);
        step = stepCells_[stepIndex - stepsFrom_];
        sum = stepCounts_[stepIndex - stepsFrom_];
        ++stepIndex;
      } else {
        // Two intervals at a time: the first's cell and the second's.
        for (uint32_t i = 0; i < kStep; i += 2) {
          step |= withNext_[next[i]] >> sum;
          sum += cellsOf[next[i]] + cellsOf[next[i + 1]];
        }
      }
      next += kStep;
      cells |= step >> held;
      held += sum;
      const uint32_t whole = held >> 4;
      const uint32_t shift = held & ~15u;  // the whole frames' cells, at most 48
      if constexpr (kCheckSync) {
        if (syncMayEndInBatch(static_cast<uint16_t>(before), cells, whole) &&
            syncInBatch(static_cast<uint16_t>(before), cells, whole)) {
          synced = true;
          break;
        }
        // The last whole frame, or (with none) the one before, without a
        // branch: the number of whole frames is no pattern to predict.
        before = (before << shift) | (cells >> (63 - shift) >> 1);
      }
      storeHighFirst(cells, frames + 2 * k);
      cells <<= shift;
      held &= 15;
      k += whole;
    }
    state.next = next;
    state.cells = cells;
    state.free = 63 - static_cast<int32_t>(held);
    return k;
  }

  // The steps from `first` on, as many as the buffer holds or are left.
  void workStepsOut(uint32_t first) {
    const uint32_t whole = static_cast<uint32_t>((end_ - begin_) / kStep);
    stepsFrom_ = first;
    stepsTo_ = first + std::min(whole - first, kStepsWorkedOut);
    buildIntervalSteps(begin_ + size_t{first} * kStep, stepsTo_ - first, sizes_.cellsOf,
                       stepCells_, stepCounts_);
  }

  // A sync can end in a batch's first or second whole frame only. Each
  // sync pattern holds five 1s, and a window that ends in the third frame
  // (cell 32 or later) lies wholly past the at most 15 cells held before
  // the step: all five would be cells the step brought, one per interval,
  // and it brings at most four.
  static_assert(kStep <= 4);

  // Whether the bytes around the whole frames among the first two of
  // `cells` allow a sync to end in one of them (see syncEndsIn), without a
  // branch on how many are whole. Within a gap they seldom do.
  static bool syncMayEndInBatch(uint16_t before, uint64_t cells, uint32_t whole) {
    const auto frame = [&](int k) { return static_cast<uint16_t>(cells >> (48 - 16 * k)); };
    const uint32_t first = uint32_t{kSyncEnds.before[before & 0xFF]} | kSyncEnds.inFrame[frame(0) >> 8];
    const uint32_t second =
        uint32_t{kSyncEnds.before[frame(0) & 0xFF]} | kSyncEnds.inFrame[frame(1) >> 8];
    return ((first & (0u - (whole > 0))) | (second & (0u - (whole > 1)))) != 0;
  }

  // Whether a sync ends in one of the first `whole` frames of `cells`,
  // `before` being the 16 cells before them.
  static bool syncInBatch(uint16_t before, uint64_t cells, uint32_t whole) {
    const uint16_t first = static_cast<uint16_t>(cells >> 48);
    const uint16_t second = static_cast<uint16_t>(cells >> 32);
    return (whole > 0 && syncEndsIn(before, first)) || (whole > 1 && syncEndsIn(first, second));
  }

  // In locals, as in takeDataBytes: the loads of interval bytes could
  // otherwise alias the members.
  void refill() {
    const uint8_t* next = next_;
    uint64_t cells = register_;
    int32_t free = free_;
    refill(next, end_, sizes_, cells, free);
    next_ = next;
    register_ = cells;
    free_ = free;
  }

  static void refill(const uint8_t*& next, const uint8_t* end, Sizes sizes, uint64_t& cells,
                     int32_t& free) {
    while (free >= sizes.roomForStep && end - next >= kStep) {
      for (uint32_t k = 0; k < kStep; ++k) {
        cells |= uint64_t{1} << free;
        free -= sizes.cellsOf[next[k]];
      }
      next += kStep;
    }
    // The last intervals, fewer than a step.
    if (end - next >= kStep) return;
    while (free >= sizes.longest && next != end) {
      cells |= uint64_t{1} << free;
      free -= sizes.cellsOf[*next++];
    }
  }

  const uint8_t* begin_;
  const uint8_t* next_;
  const uint8_t* end_;
  Sizes sizes_;
  uint64_t register_;
  int32_t free_;
  // Steps worked out ahead: those from stepsFrom_ to before stepsTo_,
  // counted from the first interval.
  static constexpr uint32_t kStepsWorkedOut = 128;
  bool stepsAhead_;
  uint32_t stepsFrom_ = 0;
  uint32_t stepsTo_ = 0;
  uint64_t stepCells_[kStepsWorkedOut];
  uint8_t stepCounts_[kStepsWorkedOut];
  // For each interval length, the cells that an interval of that length
  // and the next one begin with, from bit 63 down.
  uint64_t withNext_[256];
};

}  // namespace

std::unique_ptr<DecodedTrack> MfmDecoder::decode(uint8_t revolution) {
  auto out = std::make_unique<DecodedTrack>();
  if (!decodeInto(revolution, out->bytes, *out)) return nullptr;
  return out;
}

std::unique_ptr<DecodedTrack> MfmDecoder::decodeInto(uint8_t revolution,
                                                     std::vector<uint8_t>& bytes) {
  auto out = std::make_unique<DecodedTrack>();
  if (!decodeInto(revolution, bytes, *out)) return nullptr;
  return out;
}

bool MfmDecoder::decodeInto(uint8_t revolution, std::vector<uint8_t>& bytes, DecodedTrack& out) {
  parserState = SeekSync;
  bytesLeft = 0;
  KeptStretch stretch;
  if (!keptStretchOf(revolution, stretch)) return false;
  if (stretch.intervals != nullptr && IntervalCells<4>::takes(intervalLongest_)) {
    IntervalCells<4> cells(stretch.intervals, stretch.intervalCount, intervalCells_,
                           intervalLongest_, stretch.carriedRegister, stretch.carriedCells,
                           workStepsAhead && canBuildIntervalSteps());
    frameStretch(cells, stretch.cells, bytes, out);
  } else if (stretch.intervals != nullptr) {
    IntervalCells<2> cells(stretch.intervals, stretch.intervalCount, intervalCells_,
                           intervalLongest_, stretch.carriedRegister, stretch.carriedCells,
                           false);
    frameStretch(cells, stretch.cells, bytes, out);
  } else {
    PackedCells cells(cellBytes.data() + stretch.firstByte, stretch.cells / 8);
    frameStretch(cells, stretch.cells / 8 * 8, bytes, out);
  }
  return true;
}

// The stored cells that `revolution` frames; false when they were not kept.
bool MfmDecoder::keptStretchOf(uint8_t revolution, KeptStretch& stretch) const {
  if (keepRevolution_ != 0 && revolution != keepRevolution_) return false;
  if (revolution > 0) {
    // kept_ is checked too: the counts are public and may say more.
    if (revolution > revolutionCells.size() || revolution > kept_.size()) return false;
    stretch = kept_[revolution - 1u];
    return true;
  }
  // The whole stream, but no further than the first stretch that lost
  // cells: what follows it would be framed against a gap.
  stretch = KeptStretch{};
  for (size_t i = 0; i < kept_.size(); ++i) {
    stretch.cells += kept_[i].cells;
    const uint32_t counted = i < revolutionCells.size() ? revolutionCells[i] : tailCells;
    if (kept_[i].cells < counted) break;
  }
  return true;
}

// Where framing stands in a stretch of cells.
struct MfmDecoder::Framer {
  uint32_t cellCount;
  std::vector<uint8_t>& bytes;  // the framed bytes, from `base` on
  size_t base;
  uint32_t framed = 0;          // bytes framed so far
  uint32_t next = 0;            // the next cell to read
  uint16_t syncWindow = 0;      // the last 16 cells read, the newest in bit 0
  uint32_t frameCells = 0;      // cells read since the last byte
  uint8_t dataByte = 0;         // the last 8 data cells read
  int32_t recordBytesLeft = 0;

  bool atWholeFrame() const { return frameCells == 0 && next + kCellsPerFrame <= cellCount; }
  uint32_t wholeFramesLeft() const { return (cellCount - next) / kCellsPerFrame; }

  // Where the next `n` bytes go. The room is made ahead for the whole
  // stretch; only a stretch with many syncs out of phase needs more.
  uint8_t* room(uint32_t n) {
    const size_t end = base + framed;
    if (bytes.size() - end < n) bytes.resize(end + std::max<size_t>(n, framed + 64u));
    return bytes.data() + end;
  }
};

template <class Cells>
void MfmDecoder::frameStretch(Cells& cells, uint32_t cellCount, std::vector<uint8_t>& bytes,
                              DecodedTrack& out) {
  Framer framer{cellCount, bytes, bytes.size()};
  // Room for a whole track of bytes up front, and a little for the syncs
  // out of phase, each of which can add a byte: growing the array would
  // touch fresh memory twice.
  bytes.resize(framer.base + framedBytesRoom(cellCount));
  while (framer.next < framer.cellCount) {
    // Whole frames where no sync can end in them: what frameCell would do
    // cell by cell, in a few operations.
    if (framer.atWholeFrame() && (frameRecordData(cells, framer, out) ||
                                  frameGap(cells, framer, out) || frameWhole(cells, framer, out))) {
      continue;
    }
    frameCell(cells, framer, out);
  }
  bytes.resize(framer.base + framer.framed);
}

// Inside a record's data no sync counts and no byte but the last two
// changes the parser's state: those bytes are framed and taken in bulk.
template <class Cells>
bool MfmDecoder::frameRecordData(Cells& cells, Framer& framer, DecodedTrack&) {
  const uint32_t dataBytes = recordDataAhead(framer.wholeFramesLeft());
  if (dataBytes < 2) return false;
  uint8_t* at = framer.room(dataBytes);
  framer.syncWindow = cells.takeDataBytes(framer.next, dataBytes, at);
  framer.next += dataBytes * kCellsPerFrame;
  framer.framed += dataBytes;
  framer.dataByte = at[dataBytes - 1];
  framer.recordBytesLeft -= static_cast<int32_t>(dataBytes);
  readDataBytes(at, dataBytes);
  return true;
}

// Between records, while the parser waits for a sync, a byte that is not
// one changes nothing but the bytes: whole frames up to the next one that a
// sync can end in are taken without the parser.
template <class Cells>
bool MfmDecoder::frameGap(Cells& cells, Framer& framer, DecodedTrack&) {
  if (framer.recordBytesLeft != 0 || !waitingForSync()) return false;
  const uint32_t limit = framer.wholeFramesLeft();
  uint8_t* at = framer.room(limit);
  const uint32_t taken = cells.takeGapBytes(framer.next, limit, framer.syncWindow, at);
  if (taken == 0) return false;
  framer.next += taken * kCellsPerFrame;
  framer.framed += taken;
  framer.dataByte = at[taken - 1];
  return true;
}

// One whole frame, unless a sync can end inside it.
template <class Cells>
bool MfmDecoder::frameWhole(Cells& cells, Framer& framer, DecodedTrack& out) {
  const uint16_t frame = cells.peekFrame(framer.next);
  if (framer.recordBytesLeft <= 0 && syncEndsIn(framer.syncWindow, frame)) return false;
  cells.takeFrame(framer.next);
  framer.syncWindow = frame;
  framer.dataByte = dataCellsOf(frame);
  emitByte(framer.dataByte, false, framer, static_cast<int32_t>(framer.next), out);
  framer.next += kCellsPerFrame;
  return true;
}

template <class Cells>
void MfmDecoder::frameCell(Cells& cells, Framer& framer, DecodedTrack& out) {
  const uint32_t c = framer.next++;
  const uint32_t cell = cells.takeCell(c);
  framer.syncWindow = static_cast<uint16_t>((framer.syncWindow << 1) | cell);
  // Clock and data cells alternate; the frame's 2nd, 4th, ... 16th are data.
  if (framer.frameCells & 1u) framer.dataByte = static_cast<uint8_t>((framer.dataByte << 1) | cell);
  ++framer.frameCells;
  const bool atSync = framer.recordBytesLeft == 0 &&
                      (framer.syncWindow == kSyncA1 || framer.syncWindow == kSyncC2);
  if (!atSync && framer.frameCells != kCellsPerFrame) return;
  if (atSync) out.markOffsets.push_back(static_cast<uint16_t>(framer.framed));
  emitByte(framer.dataByte, atSync, framer, static_cast<int32_t>(c) - kWindowLag, out);
  framer.frameCells = 0;
}

void MfmDecoder::emitByte(uint8_t byte, bool atSync, Framer& framer, int32_t windowStart,
                          DecodedTrack& out) {
  *framer.room(1) = byte;
  ++framer.framed;
  if (framer.recordBytesLeft > 0) --framer.recordBytesLeft;
  const SectorRecord* record =
      parseByte(byte, atSync, framer.recordBytesLeft, windowStart, framer.framed);
  if (record != nullptr) out.records.push_back(*record);
}
