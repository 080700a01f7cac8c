/*
 * Builds an SCP image in memory from timelines of index pulses and transitions. A side is first
 * checked against what the builder already holds, then its table entry is pointed at the buffer's
 * end and its track block appended there, so blocks lie in the order of adding, whatever their
 * entries. The header stays zero until the end, since it needs the revolution count, heads and
 * last entry gathered on the way. The footer goes in before the checksum, which covers it.
 */
#include "flux/scp_writer.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

#include "base/byte_order.h"
#include "base/tool_messages.h"

namespace brantor_tools {
namespace {

constexpr size_t kHeaderBytes = 16;
constexpr size_t kTableEntries = 168;
// 16 + 4 * 168 = 688, where the first track block starts. No real offset is 0, so a 0 in the table
// marks a free entry.
constexpr size_t kTrackTableEnd = kHeaderBytes + 4 * kTableEntries;
constexpr long double kBaseHz = 40e6L;  // 25 ns
// Flags: cued at the index (bit 0), 96 tpi (bit 1), footer (bit 5).
constexpr uint8_t kIndexCued = 0x01;
constexpr uint8_t kTpi96 = 0x02;
constexpr uint8_t kFooter = 0x20;
constexpr uint8_t kDiskTypeOther = 0x80;

// Flux words are big-endian, unlike the little-endian offsets, counts and checksum. Bits above the
// low 16 are dropped.
void appendBe16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value & 0xFF));
}

// The flux words from `from` (a pulse or a transition) to each transition
// in [begin, end), moving a transition a tick later where the words cannot
// say its interval: 0 is no interval, and a whole multiple of 65536 would
// end in the 0 that means "65536 more".
class WordWriter {
 public:
  explicit WordWriter(std::vector<uint8_t>& out) : out_(out) {}
  uint32_t write(const std::vector<uint64_t>& t, size_t begin, size_t end) {
    uint32_t words = 0;
    for (size_t i = begin; i < end; ++i) {
      // A second transition on the same tick goes to last_ + 1. Since last_ keeps the time as
      // written, the next interval makes up for the shift and shifts do not add up.
      uint64_t at = std::max(t[i], last_ + 1);
      if ((at - last_) % 65536 == 0) ++at;
      // 70000 ticks become a 0 and 4464, two words; 65536 was made 65537 above, so it becomes a 0
      // and a 1.
      for (uint64_t v = at - last_; v > 0xFFFF; v -= 65536, ++words) appendBe16(out_, 0);
      appendBe16(out_, static_cast<uint32_t>((at - last_) % 65536));
      ++words;
      last_ = at;
    }
    return words;
  }
  void startAt(uint64_t pulse) { last_ = pulse; }

 private:
  std::vector<uint8_t>& out_;
  uint64_t last_ = 0;
};

// A transition at the very time of a pulse counts to the revolution that pulse starts.
size_t firstFrom(const std::vector<uint64_t>& t, uint64_t time) {
  return static_cast<size_t>(std::lower_bound(t.begin(), t.end(), time) - t.begin());
}

// Track data header "TRK", entry number, then per revolution its time,
// its number of words and where they start, counted from "TRK".
void encodeTrack(const FluxTimeline& side, uint8_t entry, size_t revolutions,
                 std::vector<uint8_t>& out) {
  const size_t start = out.size();
  out.insert(out.end(), {'T', 'R', 'K', entry});
  const size_t table = out.size();
  out.resize(table + 12 * revolutions);
  // One writer serves all revolutions: the first interval after a later pulse runs from the last
  // transition before that pulse, not from the pulse.
  WordWriter words(out);
  words.startAt(side.indexes.front());
  size_t at = firstFrom(side.transitions, side.indexes.front());
  for (size_t r = 0; r < revolutions; ++r) {
    const size_t end = firstFrom(side.transitions, side.indexes[r + 1]);
    // With two revolutions the first words start at 4 + 12 * 2 = 28.
    const size_t dataAt = out.size() - start;
    const uint32_t n = words.write(side.transitions, at, end);
    // Taken only after the words are appended, since growing the vector may move its bytes.
    uint8_t* entryAt = &out[table + 12 * r];
    writeLe32(entryAt, static_cast<uint32_t>(side.indexes[r + 1] - side.indexes[r]));
    writeLe32(entryAt + 4, n);
    writeLe32(entryAt + 8, static_cast<uint32_t>(dataAt));
    at = end;
  }
}

void appendFooter(std::vector<uint8_t>& out) {
  const std::string app = "vrxsynth";
  // An offset from the start of the file, to the string's length rather than its text.
  const uint32_t appAt = static_cast<uint32_t>(out.size());
  appendLe16(out, static_cast<uint16_t>(app.size()));
  out.insert(out.end(), app.begin(), app.end());
  out.push_back(0);
  // Drive maker, model, serial, creator, application, comments; creation
  // and modification times (64-bit); application, hardware and firmware
  // versions, format version 2.4; "FPCS".
  for (uint32_t v : {0u, 0u, 0u, 0u, appAt, 0u}) appendLe32(out, v);
  for (int i = 0; i < 4; ++i) appendLe32(out, 0);
  out.insert(out.end(), {0, 0, 0, 0x24, 'F', 'P', 'C', 'S'});
}

bool checkSide(const FluxTimeline& side, long double tickHz, size_t revolutions,
               const std::vector<uint8_t>& out) {
  // While `revolutions` is 0 no side has been added, and the first one sets the count for the
  // rest.
  if (side.indexes.size() < 2 || side.indexes.size() > 256 ||
      (revolutions != 0 && side.indexes.size() != revolutions + 1)) {
    ToolLine() << "every side of an SCP file needs the same number of whole revolutions, 1 to 255";
    return false;
  }
  const size_t entry = size_t{side.cylinder} * 2 + side.head;
  // The range tests come before the table read. Cylinder 83 head 1 is entry 167, the last; a head
  // of 2 would land on the next cylinder's entry.
  if (entry >= kTableEntries || side.head > 1 || readLe32(&out[kHeaderBytes + 4 * entry]) != 0) {
    ToolLine() << "cylinder " << side.cylinder << " head " << side.head
               << " has no entry of its own in the SCP track table";
    return false;
  }
  if (std::fabs(side.tickHz - tickHz) > tickHz * 1e-12L) {
    ToolLine() << "a side counts at " << static_cast<double>(side.tickHz)
               << " Hz, not the SCP file's " << static_cast<double>(tickHz) << " Hz";
    return false;
  }
  return true;
}

}  // namespace

ScpBuilder::ScpBuilder(const ScpWriting& how) : how_(how), out_(kTrackTableEnd, 0) {}

bool ScpBuilder::add(const FluxTimeline& side) {
  // Resolution 1 gives 40 MHz / 2 = 20 MHz. A refused side leaves the builder unchanged.
  if (!checkSide(side, kBaseHz / (how_.resolution + 1), revolutions_, out_)) return false;
  revolutions_ = side.indexes.size() - 1;
  const size_t entry = size_t{side.cylinder} * 2 + side.head;
  heads_[side.head] = true;
  lastEntry_ = std::max(lastEntry_, entry);
  // The size before encodeTrack appends is the offset of "TRK"; it also marks the entry as taken.
  writeLe32(&out_[kHeaderBytes + 4 * entry], static_cast<uint32_t>(out_.size()));
  encodeTrack(side, static_cast<uint8_t>(entry), revolutions_, out_);
  return true;
}

bool ScpBuilder::finish(std::vector<uint8_t>& out) {
  if (revolutions_ == 0) {
    ToolLine() << "no SCP track to write";
    return false;
  }
  if (how_.footer) appendFooter(out_);
  // 0 for both heads, 1 for head 0 alone, 2 for head 1 alone.
  const uint8_t headsByte = heads_[0] && heads_[1] ? 0 : heads_[0] ? 1 : 2;
  const uint8_t header[12] = {'S', 'C', 'P', 0, kDiskTypeOther,
                              static_cast<uint8_t>(revolutions_), 0,
                              static_cast<uint8_t>(lastEntry_),
                              static_cast<uint8_t>(kIndexCued | kTpi96 | (how_.footer ? kFooter : 0)),
                              0, headsByte, how_.resolution};
  std::copy(std::begin(header), std::end(header), out_.begin());
  // Sums every byte from the track table on, modulo 2^32; the 16 header bytes stay out of it.
  uint32_t sum = 0;
  for (size_t i = kHeaderBytes; i < out_.size(); ++i) sum += out_[i];
  writeLe32(&out_[12], sum);
  out = std::move(out_);
  return true;
}

// Stops at the first side refused, leaving `out` untouched.
bool encodeScp(const std::vector<FluxTimeline>& sides, const ScpWriting& how,
               std::vector<uint8_t>& out) {
  ScpBuilder builder(how);
  for (const FluxTimeline& side : sides)
    if (!builder.add(side)) return false;
  return builder.finish(out);
}

}  // namespace brantor_tools
