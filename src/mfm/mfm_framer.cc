// Cells to MFM bytes: framing by 16 cells, re-aligned at every sync pattern.

#include <array>
#include <bit>
#include <cstdint>
#include <memory>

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

// The data cells of a byte of cells (bits 6, 4, 2, 0) as four bits.
constexpr auto kDataCells = [] {
  std::array<uint8_t, 256> table{};
  for (unsigned cells = 0; cells < 256; ++cells) {
    for (int bit = 3; bit >= 0; --bit) {
      table[cells] = static_cast<uint8_t>(table[cells] << 1 | ((cells >> (2 * bit)) & 1));
    }
  }
  return table;
}();

// The data cells of a frame (bits 14, 12, ... 0) as a byte, earliest first.
uint8_t dataCellsOf(uint16_t frame) {
  return static_cast<uint8_t>(kDataCells[frame >> 8] << 4 | kDataCells[frame & 0xFF]);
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
  IntervalCells(const uint8_t* intervals, uint32_t count, const uint8_t* cellsOf,
                uint32_t longest, uint32_t carriedRegister, uint32_t carriedCells)
      : next_(intervals),
        end_(intervals + count),
        sizes_{cellsOf, static_cast<int32_t>(longest), static_cast<int32_t>(kStep * longest)},
        register_(carriedCells == 0 ? 0 : uint64_t{carriedRegister} << (64 - carriedCells)),
        free_(63 - static_cast<int32_t>(carriedCells)) {}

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
    const uint8_t* next = next_;
    uint64_t cells = register_;
    int32_t free = free_;
    uint16_t frame = 0;
    for (uint32_t k = 0; k < n; ++k) {
      if (free > kLastFreeForFrame) refill(next, end_, sizes_, cells, free);
      frame = static_cast<uint16_t>(cells >> 48);
      cells <<= kFrame;
      free += kFrame;
      out[k] = dataCellsOf(frame);
    }
    next_ = next;
    register_ = cells;
    free_ = free;
    return frame;
  }

 private:
  static constexpr int32_t kFrame = 16;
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

  const uint8_t* next_;
  const uint8_t* end_;
  Sizes sizes_;
  uint64_t register_;
  int32_t free_;
};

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

}  // namespace

std::unique_ptr<DecodedTrack> MfmDecoder::decode(uint8_t revolution) {
  parserState = SeekSync;
  bytesLeft = 0;
  KeptStretch stretch;
  if (!keptStretchOf(revolution, stretch)) return nullptr;
  auto out = std::make_unique<DecodedTrack>();
  if (stretch.intervals != nullptr && IntervalCells<4>::takes(intervalLongest_)) {
    IntervalCells<4> cells(stretch.intervals, stretch.intervalCount, intervalCells_,
                           intervalLongest_, stretch.carriedRegister, stretch.carriedCells);
    frameStretch(cells, stretch.cells, *out);
  } else if (stretch.intervals != nullptr) {
    IntervalCells<2> cells(stretch.intervals, stretch.intervalCount, intervalCells_,
                           intervalLongest_, stretch.carriedRegister, stretch.carriedCells);
    frameStretch(cells, stretch.cells, *out);
  } else {
    PackedCells cells(cellBytes.data() + stretch.firstByte, stretch.cells / 8);
    frameStretch(cells, stretch.cells / 8 * 8, *out);
  }
  return out;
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
  uint32_t next = 0;           // the next cell to read
  uint16_t syncWindow = 0;     // the last 16 cells read, the newest in bit 0
  uint32_t frameCells = 0;     // cells read since the last byte
  uint8_t dataByte = 0;        // the last 8 data cells read
  int32_t recordBytesLeft = 0;

  bool atWholeFrame() const { return frameCells == 0 && next + kCellsPerFrame <= cellCount; }
};

template <class Cells>
void MfmDecoder::frameStretch(Cells& cells, uint32_t cellCount, DecodedTrack& out) {
  Framer framer{cellCount};
  // Room for a whole track of bytes and marks up front: growing the arrays
  // would touch fresh memory twice.
  out.bytes.reserve(framer.cellCount / kCellsPerFrame + 1);
  while (framer.next < framer.cellCount) {
    // Whole frames where no sync can end in them: what frameCell would do
    // cell by cell, in a few operations.
    if (framer.atWholeFrame() && (frameRecordData(cells, framer, out) ||
                                  frameGap(cells, framer, out) || frameWhole(cells, framer, out))) {
      continue;
    }
    frameCell(cells, framer, out);
  }
}

// Inside a record's data no sync counts and no byte but the last two
// changes the parser's state: those bytes are framed and taken in bulk.
template <class Cells>
bool MfmDecoder::frameRecordData(Cells& cells, Framer& framer, DecodedTrack& out) {
  const uint32_t dataBytes =
      recordDataAhead((framer.cellCount - framer.next) / kCellsPerFrame);
  if (dataBytes < 2) return false;
  const size_t first = out.bytes.size();
  out.bytes.resize(first + dataBytes);
  framer.syncWindow = cells.takeDataBytes(framer.next, dataBytes, &out.bytes[first]);
  framer.next += dataBytes * kCellsPerFrame;
  framer.dataByte = out.bytes.back();
  framer.recordBytesLeft -= static_cast<int32_t>(dataBytes);
  readDataBytes(&out.bytes[first], dataBytes);
  return true;
}

// Between records, while the parser waits for a sync, a byte that is not
// one changes nothing but the bytes: whole frames up to the next one that a
// sync can end in are taken without the parser.
template <class Cells>
bool MfmDecoder::frameGap(Cells& cells, Framer& framer, DecodedTrack& out) {
  if (framer.recordBytesLeft != 0 || !waitingForSync()) return false;
  const uint32_t first = framer.next;
  while (framer.next + kCellsPerFrame <= framer.cellCount) {
    const uint16_t frame = cells.peekFrame(framer.next);
    if (syncEndsIn(framer.syncWindow, frame)) break;
    cells.takeFrame(framer.next);
    framer.syncWindow = frame;
    framer.dataByte = dataCellsOf(frame);
    out.bytes.push_back(framer.dataByte);
    framer.next += kCellsPerFrame;
  }
  return framer.next != first;
}

// One whole frame, unless a sync can end inside it.
template <class Cells>
bool MfmDecoder::frameWhole(Cells& cells, Framer& framer, DecodedTrack& out) {
  const uint16_t frame = cells.peekFrame(framer.next);
  if (framer.recordBytesLeft <= 0 && syncEndsIn(framer.syncWindow, frame)) return false;
  cells.takeFrame(framer.next);
  framer.syncWindow = frame;
  framer.dataByte = dataCellsOf(frame);
  emitByte(framer.dataByte, false, framer.recordBytesLeft, static_cast<int32_t>(framer.next), out);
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
  if (atSync) out.markOffsets.push_back(static_cast<uint16_t>(out.bytes.size()));
  emitByte(framer.dataByte, atSync, framer.recordBytesLeft, static_cast<int32_t>(c) - kWindowLag,
           out);
  framer.frameCells = 0;
}

void MfmDecoder::emitByte(uint8_t byte, bool atSync, int32_t& recordBytesLeft,
                          int32_t windowStart, DecodedTrack& out) {
  out.bytes.push_back(byte);
  if (recordBytesLeft > 0) --recordBytesLeft;
  const SectorRecord* record = parseByte(byte, atSync, recordBytesLeft, windowStart,
                                         static_cast<uint32_t>(out.bytes.size()));
  if (record != nullptr) out.records.push_back(*record);
}
