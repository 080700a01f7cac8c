#include "flux/kryoflux_stream.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iostream>
#include <string_view>

#include "base/byte_order.h"
#include "base/capture_clock.h"
#include "base/guarded_main.h"
#include "base/reader_messages.h"
#include "flux/flux_source.h"

namespace brantor_tools {
namespace {

constexpr uint8_t kFlux2Last = 0x07;
constexpr uint8_t kNop1 = 0x08, kNop2 = 0x09, kNop3 = 0x0A;
constexpr uint8_t kOvl16 = 0x0B;
constexpr uint8_t kFlux3 = 0x0C;
constexpr uint8_t kOutOfBand = 0x0D;
constexpr uint8_t kStreamInfo = 1, kIndex = 2, kStreamEnd = 3, kKfInfo = 4, kEof = 0x0D;
constexpr uint64_t kOverflow = 0x10000;
constexpr size_t kOutOfBandHeader = 1 + 1 + 2;  // 0x0D, type, size
constexpr uint16_t kPositionBlockBytes = 4 + 4;        // StreamInfo, StreamEnd
constexpr uint16_t kIndexBlockBytes = 4 + 4 + 4;       // position, samples, index clock
// The index clock divides the sample clock down.
constexpr long double kLowestIndexClockHz = 1e3L;

struct Block {
  enum Kind { kFlux, kOverflowBlock, kNop, kOutOfBandBlock, kEnd, kCut } kind = kCut;
  size_t bytes = 0;     // in the file
  uint32_t value = 0;   // flux ticks
  uint8_t type = 0;     // out-of-band type
  size_t payload = 0;   // out-of-band: where its bytes start
  uint16_t size = 0;    // out-of-band: its size field
};

// The block at `at`; kCut when it runs past the end of the file.
Block blockAt(const std::vector<uint8_t>& s, size_t at) {
  const size_t left = s.size() - at;
  const uint8_t op = s[at];
  Block b;
  auto need = [&](size_t n) {
    b.bytes = n;
    if (left < n) b.kind = Block::kCut;
    return left >= n;
  };
  if (op <= kFlux2Last) {
    if (need(2)) b = {Block::kFlux, 2, uint32_t{op} << 8 | s[at + 1]};
  } else if (op >= kNop1 && op <= kNop3) {
    if (need(op - kNop1 + 1u)) b.kind = Block::kNop;
  } else if (op == kOvl16) {
    b = {Block::kOverflowBlock, 1};
  } else if (op == kFlux3) {
    if (need(3)) b = {Block::kFlux, 3, uint32_t{s[at + 1]} << 8 | s[at + 2]};
  } else if (op == kOutOfBand) {
    if (!need(kOutOfBandHeader)) return b;
    b.type = s[at + 1];
    b.size = readLe16(&s[at + 2]);
    b.payload = at + kOutOfBandHeader;
    if (b.type == kEof) return {Block::kEnd, left};
    if (need(kOutOfBandHeader + b.size)) b.kind = Block::kOutOfBandBlock;
  } else {
    b = {Block::kFlux, 1, op};
  }
  return b;
}

// How many Flux1 blocks, one byte each and nearly all of a stream, follow
// one another from the block at `at`, counted eight at a time: a multiple
// of 8, stopping before eight bytes of which one starts another kind.
size_t flux1Run(const std::vector<uint8_t>& s, size_t at) {
  constexpr uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
  constexpr uint64_t kFlux1First = kOutOfBand + 1;
  size_t n = 0;
  for (; at + n + 8 <= s.size(); n += 8) {
    uint64_t block = 0;
    std::memcpy(&block, &s[at + n], 8);
    // Nonzero exactly when a byte is below kFlux1First (at most 128).
    if (((block - kOnes * kFlux1First) & ~block & kHighs) != 0) break;
  }
  return n;
}

struct IndexMark {
  uint32_t position = 0;
  uint32_t samples = 0;
};

// What the out-of-band blocks say, gathered in a first pass: the board
// sends an index block when it can, which may be after flux that came
// later than the index.
struct StreamFacts {
  std::vector<IndexMark> indexes;
  uint64_t transitions = 0;
  uint32_t endPosition = 0;
  long double sampleHz = kKryoFluxSampleHz;
  long double indexHz = kKryoFluxIndexHz;
  bool indexOneFluxLate = false;  // written by Greaseweazle (see placeFlux)
};

class Reader {
 public:
  Reader(const std::vector<uint8_t>& s, const std::string& name) : s_(s), name_(name) {}

  bool gatherFacts(StreamFacts& facts);
  void placeFlux(const StreamFacts& facts, FluxTimeline& out) const;

 private:
  bool fail(const std::string& what) const {
    readerMessages() << toolPrefix() << name_ << ": " << what << "\n";
    return false;
  }
  bool outOfBand(const Block& b, uint64_t position, bool& ended, StreamFacts& facts) const;
  bool info(const Block& b, StreamFacts& facts) const;
  bool clock(std::string_view name, std::string_view value, long double lowest,
             long double& out) const;

  const std::vector<uint8_t>& s_;
  const std::string& name_;
};

bool Reader::gatherFacts(StreamFacts& facts) {
  uint64_t position = 0;
  bool ended = false;
  for (size_t at = 0; at < s_.size();) {
    if (!ended) {
      const size_t run = flux1Run(s_, at);
      position += run;
      facts.transitions += run;
      at += run;
      if (at >= s_.size()) break;
    }
    const Block b = blockAt(s_, at);
    if (b.kind == Block::kCut) return fail("damaged stream: cut short inside a block at byte " +
                                           std::to_string(at));
    if (b.kind == Block::kEnd) break;
    if (b.kind == Block::kOutOfBandBlock) {
      if (!outOfBand(b, position, ended, facts)) return false;
    } else {
      if (ended) return fail("damaged stream: flux after StreamEnd, at byte " + std::to_string(at));
      position += b.bytes;
      if (b.kind == Block::kFlux) ++facts.transitions;
    }
    at += b.bytes;
  }
  if (!ended) return fail("damaged stream: no StreamEnd block; the file is cut short");
  facts.endPosition = static_cast<uint32_t>(position);
  if (facts.indexes.empty())
    return fail("no index pulse in the stream: no revolution to cut (no disk, or the drive's "
                "index sensor)");
  for (size_t i = 0; i < facts.indexes.size(); ++i) {
    const uint32_t p = facts.indexes[i].position;
    if (p > facts.endPosition)
      return fail("damaged stream: index " + std::to_string(i + 1) + " at stream position " +
                  std::to_string(p) + ", past the stream's end at " +
                  std::to_string(facts.endPosition));
    if (i > 0 && p <= facts.indexes[i - 1].position)
      return fail("damaged stream: index " + std::to_string(i + 1) + " at stream position " +
                  std::to_string(p) + ", not after the one before it at " +
                  std::to_string(facts.indexes[i - 1].position));
  }
  if (facts.transitions == 0) return fail("no flux transition in the stream");
  return true;
}

bool Reader::outOfBand(const Block& b, uint64_t position, bool& ended,
                       StreamFacts& facts) const {
  const uint8_t* p = &s_[b.payload];
  auto tooShort = [&](const char* what, uint16_t bytes) {
    return fail("damaged stream: " + std::string(what) + " block of " + std::to_string(b.size) +
                " bytes; " + std::to_string(bytes) + " expected");
  };
  switch (b.type) {
    case kStreamInfo:
    case kStreamEnd: {
      const char* what = b.type == kStreamInfo ? "StreamInfo" : "StreamEnd";
      if (b.size < kPositionBlockBytes) return tooShort(what, kPositionBlockBytes);
      if (readLe32(p) != position)
        return fail("damaged stream: " + std::string(what) + " says stream position " +
                    std::to_string(readLe32(p)) + " where the flux reached " +
                    std::to_string(position) + "; bytes were lost in transfer");
      if (b.type == kStreamEnd) {
        const uint32_t result = readLe32(p + 4);
        if (result != 0)
          return fail("damaged stream: StreamEnd reports error " + std::to_string(result) +
                      (result == 1 ? " (the board's buffer overflowed)"
                       : result == 2 ? " (no index signal)"
                                     : ""));
        ended = true;
      }
      return true;
    }
    case kIndex:
      if (b.size < kIndexBlockBytes) return tooShort("Index", kIndexBlockBytes);
      facts.indexes.push_back({readLe32(p), readLe32(p + 4)});
      return true;
    case kKfInfo:
      return info(b, facts);
    default:  // blocks of later boards: their size says how far to skip
      return true;
  }
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool Reader::info(const Block& b, StreamFacts& facts) const {
  std::string_view text(reinterpret_cast<const char*>(&s_[b.payload]), b.size);
  text = text.substr(0, text.find('\0'));
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view pair = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const size_t equals = pair.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = trimmed(pair.substr(0, equals));
    const std::string_view value = trimmed(pair.substr(equals + 1));
    if (key == "name" && value == "Greaseweazle") facts.indexOneFluxLate = true;
    if (key == "sck" && !clock("sck", value, kSlowestCaptureHz, facts.sampleHz)) return false;
    if (key == "ick" && !clock("ick", value, kLowestIndexClockHz, facts.indexHz)) return false;
  }
  return true;
}

bool Reader::clock(std::string_view key, std::string_view value, long double lowest,
                   long double& out) const {
  double hz = 0.0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), hz);
  if (error != std::errc() || end != value.data() + value.size() || !std::isfinite(hz) ||
      hz < lowest || hz > kFastestCaptureHz)
    return fail("KFInfo gives " + std::string(key) + "=" + std::string(value) +
                ", not a clock a board runs at");
  out = hz;
  return true;
}

// The board sends an index block naming the position of the flux the index
// fell in, with the samples counted since the flux (or overflow) before it:
// the index goes at the time the stream had reached at that position plus
// the samples, after the transition before the position and no later than
// the first transition at or after it. Greaseweazle writes its blocks one
// flux late: the position after the flux the index fell in, the samples
// counted from the start of that flux; it is read as written.
void Reader::placeFlux(const StreamFacts& facts, FluxTimeline& out) const {
  out.transitions.clear();
  out.indexes.clear();
  // Room for an eighth more when it must grow: a reader that decodes side
  // after side into one timeline then seldom moves it to fresh pages.
  if (out.transitions.capacity() < facts.transitions)
    out.transitions.reserve(facts.transitions + facts.transitions / 8);
  std::vector<uint64_t>& t = out.transitions;
  // Within [lowest, highest], and never before the index before it.
  auto place = [&out](uint64_t wanted, uint64_t lowest, uint64_t highest) {
    uint64_t at = std::min(std::max(wanted, lowest), highest);
    if (!out.indexes.empty()) at = std::max(at, out.indexes.back());
    out.indexes.push_back(at);
  };
  auto afterLast = [&t](size_t back) { return t.size() > back ? t[t.size() - 1 - back] + 1 : 0; };
  // Greaseweazle's index inside the last flux's cell; at its very end it
  // counts that flux as before the index, as Greaseweazle reads it back.
  auto placeLate = [&](uint64_t wanted) {
    if (wanted >= t.back()) place(t.back() + 1, 0, UINT64_MAX);
    else place(wanted, afterLast(1), t.back());
  };
  uint64_t clock = 0, position = 0;
  uint64_t blockStart = 0;     // the clock before the last flux or overflow block
  bool lastWasFlux = false;    // that block was a flux
  size_t nextIndex = 0;
  std::vector<uint64_t> pending;  // wanted times of indexes waiting for the next transition
  for (size_t at = 0; at < s_.size();) {
    // A run of Flux1 blocks before the next index's position, with no index
    // waiting to be placed, is only its fluxes.
    if (pending.empty()) {
      uint64_t run = flux1Run(s_, at);
      if (nextIndex < facts.indexes.size()) {
        const uint64_t next = facts.indexes[nextIndex].position;
        run = next > position ? std::min(run, next - position) : 0;
      }
      if (run > 0) {
        for (size_t k = 0; k < run; ++k) {
          blockStart = clock;
          clock += s_[at + k];
          t.push_back(clock);
        }
        lastWasFlux = true;
        at += run;
        position += run;
        continue;
      }
    }
    const Block b = blockAt(s_, at);
    if (b.kind == Block::kEnd || b.kind == Block::kCut) break;
    at += b.bytes;
    if (b.kind == Block::kOutOfBandBlock) continue;
    for (; nextIndex < facts.indexes.size() && facts.indexes[nextIndex].position <= position;
         ++nextIndex) {
      const uint64_t samples = facts.indexes[nextIndex].samples;
      if (!facts.indexOneFluxLate)
        pending.push_back(clock + samples);
      else if (lastWasFlux)
        placeLate(blockStart + samples);
      else
        pending.push_back(blockStart + samples);
    }
    position += b.bytes;
    if (b.kind == Block::kNop) continue;
    blockStart = clock;
    lastWasFlux = b.kind == Block::kFlux;
    clock += b.kind == Block::kFlux ? b.value : kOverflow;
    if (!lastWasFlux) continue;
    for (uint64_t wanted : pending) place(wanted, afterLast(0), clock);
    pending.clear();
    t.push_back(clock);
  }
  // Indexes at the stream's end: the last ends the last revolution. Their
  // samples reach at most one counter round past the stream.
  for (; nextIndex < facts.indexes.size(); ++nextIndex) {
    const uint64_t samples = std::min<uint64_t>(facts.indexes[nextIndex].samples, kOverflow);
    if (facts.indexOneFluxLate && lastWasFlux)
      placeLate(blockStart + samples);
    else
      pending.push_back((facts.indexOneFluxLate ? blockStart : clock) + samples);
  }
  for (uint64_t wanted : pending) place(wanted, afterLast(0), UINT64_MAX);
}

}  // namespace

bool decodeKryoFluxStream(const std::vector<uint8_t>& bytes, const std::string& name,
                          FluxTimeline& out) {
  Reader reader(bytes, name);
  StreamFacts facts;
  if (!reader.gatherFacts(facts)) return false;
  out.tickHz = facts.sampleHz;
  reader.placeFlux(facts, out);
  return checkTimelineSpan(out, name);
}

}  // namespace brantor_tools
