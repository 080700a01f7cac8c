#include "flux/scp_file.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "base/byte_order.h"
#include "base/capture_clock.h"
#include "base/guarded_main.h"
#include "base/reader_messages.h"
#include "flux/wide_flux_runs.h"

namespace brantor_tools {
namespace {

// "SCP", version, disk type, revolutions, first track, last track, flags,
// cell width, heads, resolution, checksum.
constexpr uint64_t kHeaderBytes = 3 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 4;
constexpr uint32_t kTrackEntries = 168;
constexpr uint64_t kTableEnd = kHeaderBytes + 4 * kTrackEntries;  // 0x2B0
constexpr uint64_t kTrackHeaderBytes = 3 + 1;                     // "TRK", entry number
constexpr uint64_t kRevolutionBytes = 4 + 4 + 4;  // index time, words, data offset
constexpr uint8_t kFlagIndexCued = 1 << 0;
constexpr uint8_t kFlagExtended = 1 << 6;
// The one clock every SCP file counts from: 25 ns.
constexpr long double kBaseHz = 40e6L;
// A revolution at 300 rpm is 8M ticks of 25 ns; even noise at a word every
// 10 ticks, quicker than any drive's read channel, fills 800k words, and 20
// such revolutions 16M. A track side that claims more is not a capture.
constexpr uint64_t kMaxTrackWords = uint64_t{16} << 20;

std::string entryText(uint32_t entry) {
  return "track entry " + std::to_string(entry);
}

// True when one of the four 16-bit words in `block` is 0, whatever the
// order of their bytes.
bool holdsZeroWord(uint64_t block) {
  constexpr uint64_t kLow = 0x0001000100010001, kHigh = 0x8000800080008000;
  return ((block - kLow) & ~block & kHigh) != 0;
}

// Words [from, to) of `words` as appendTransitions puts them, eight at a
// time where no carry is among them. Returns `to`.
size_t appendSomeTransitions(const uint8_t* words, size_t from, size_t to, uint64_t& time,
                             uint64_t*& out) {
  constexpr size_t kRun = 8;
  uint64_t t = time;
  size_t i = from;
  for (; i + kRun <= to; i += kRun) {
    const uint8_t* const run = words + 2 * i;
    uint64_t first = 0, second = 0;
    std::memcpy(&first, run, 8);
    std::memcpy(&second, run + 8, 8);
    if (holdsZeroWord(first) || holdsZeroWord(second)) [[unlikely]] {
      for (size_t k = 0; k < kRun; ++k) {
        const uint64_t word = uint64_t{run[2 * k]} << 8 | run[2 * k + 1];
        t += word + (uint64_t{word == 0} << 16);
        *out = t;
        out += word != 0;
      }
      continue;
    }
    for (size_t k = 0; k < kRun; ++k) {
      t += uint64_t{run[2 * k]} << 8 | run[2 * k + 1];
      out[k] = t;
    }
    out += kRun;
  }
  for (; i < to; ++i) {
    const uint64_t word = uint64_t{words[2 * i]} << 8 | words[2 * i + 1];
    t += word + (uint64_t{word == 0} << 16);
    *out = t;
    out += word != 0;
  }
  time = t;
  return to;
}

// Puts the times of `data`'s words from `out` on and returns the end.
// A word of 0 carries 65536 ticks on to the next word, a carry that runs on
// across revolutions as the words lie one after another. Every word's time
// is stored and the pointer moves past transitions only, so that a carry's
// is written over: no branch on what is, to a drive, noise. A carry is rare
// on any real track, so runs without one go the short way: every word a
// transition, the pointer moved once for the whole run.
uint64_t* appendTransitions(const uint8_t* words, size_t count, uint64_t& time, uint64_t* out) {
  uint64_t t = time;
  size_t i = 0;
  const bool wide = canRunWideFlux();
  while (i < count) {
    // The wide loop stops at a block of sixteen with a carry in it; that
    // block goes the short or the long way below, then the wide loop
    // takes over again.
    size_t end = count;
    if (wide) {
      const size_t done = scpTimesWide(words + 2 * i, count - i, t, out);
      i += done;
      out += done;
      end = std::min(count, i + 16);
    }
    i = appendSomeTransitions(words, i, end, t, out);
  }
  time = t;
  return out;
}

}  // namespace

bool ScpFile::open(const std::string& path, FluxReading reading) {
  if (!file_.open(path, kScpFile)) return false;
  summingAsRead_ = reading == FluxReading::kEverySide;
  return readHeader() && listTracks();
}

bool ScpFile::openBytes(std::vector<uint8_t> bytes, const std::string& name, FluxReading reading) {
  file_.assign(std::move(bytes), name);
  summingAsRead_ = reading == FluxReading::kEverySide;
  return readHeader() && listTracks();
}

bool ScpFile::readHeader() {
  const std::string& n = file_.name();
  std::vector<uint8_t> h;
  if (file_.size() < kHeaderBytes || !file_.read(0, kHeaderBytes, h) ||
      std::memcmp(h.data(), "SCP", 3) != 0) {
    readerMessages() << toolPrefix() << n << ": not an SCP file (no \"SCP\" header)\n";
    return false;
  }
  revolutions_ = h[5];
  const uint8_t flags = h[8], cellWidth = h[9];
  heads_ = h[10];
  resolution_ = h[11];
  if (flags & kFlagExtended) {
    readerMessages() << toolPrefix() << n << ": extended-mode SCP (flag bit 6), made for media other than floppy "
                 "disks; not read\n";
    return false;
  }
  if (cellWidth != 0 && cellWidth != 16) {
    readerMessages() << toolPrefix() << n << ": flux words of " << unsigned{cellWidth}
              << " bits; only 16-bit words are read\n";
    return false;
  }
  if (heads_ > 2) {
    readerMessages() << toolPrefix() << n << ": heads field " << unsigned{heads_} << "; 0, 1 or 2 expected\n";
    return false;
  }
  if (revolutions_ == 0) {
    readerMessages() << toolPrefix() << n << ": the header claims no revolutions\n";
    return false;
  }
  // A file that did not wait for the index has no index before its first
  // revolution; with one revolution it cannot have cued it anywhere else.
  indexCued_ = (flags & kFlagIndexCued) != 0 || revolutions_ == 1;
  tickHz_ = kBaseHz / (resolution_ + 1);
  if (!isCaptureClock(tickHz_)) {
    readerMessages() << toolPrefix() << n << ": resolution " << unsigned{resolution_} << ", ticks of "
                     << 25 * (resolution_ + 1) << " ns, slower than any capture device counts\n";
    return false;
  }
  statedChecksum_ = readLe32(&h[12]);
  return summingAsRead_ || sumWholeFile();
}

bool ScpFile::listTracks() {
  const std::string& n = file_.name();
  std::vector<uint8_t> table;
  const uint64_t present = std::min(file_.size(), kTableEnd) - kHeaderBytes;
  if (!file_.read(kHeaderBytes, present, table)) return false;
  // Some writers make the table short and start the first track right
  // after it: an offset inside the table's 168 entries ends it there.
  tableEntries_ = kTrackEntries;
  offsets_.clear();
  for (uint32_t e = 0; e < tableEntries_; ++e) {
    if (4u * e + 4 > table.size()) {
      readerMessages() << toolPrefix() << n << ": cut short in its track table\n";
      return false;
    }
    const uint32_t offset = readLe32(&table[4u * e]);
    if (offset != 0 && offset < kTableEnd) {
      const uint64_t entries = offset < kHeaderBytes ? 0 : (offset - kHeaderBytes) / 4;
      if (entries <= e) {
        readerMessages() << toolPrefix() << n << ": " << entryText(e) << " points at " << offset
                  << ", inside the file's header\n";
        return false;
      }
      tableEntries_ = static_cast<uint32_t>(entries);
    }
    offsets_.push_back(offset);
  }
  offsets_.resize(tableEntries_);
  mapSides();
  findSharedFlux();
  return !summingAsRead_ || planChecksum();
}

// Reads the revolution table of the track at `entry`, without its trailing
// empty revolutions (some writers pad to the header's count). Returns what
// is wrong with it, or nothing.
std::string ScpFile::readRevolutions(uint32_t entry, std::vector<Revolution>& out,
                                     uint8_t& number) const {
  out.clear();
  const uint64_t at = offsets_[entry];
  const uint64_t bytes = kTrackHeaderBytes + kRevolutionBytes * revolutions_;
  if (at > file_.size() || bytes > file_.size() - at)
    return "its header at " + std::to_string(at) + " runs past the end of the file";
  std::vector<uint8_t> h;
  if (!file_.read(at, bytes, h)) return "cannot be read";
  if (std::memcmp(h.data(), "TRK", 3) != 0)
    return "no \"TRK\" at offset " + std::to_string(at);
  number = h[3];
  for (uint32_t r = 0; r < revolutions_; ++r) {
    const uint8_t* p = &h[kTrackHeaderBytes + kRevolutionBytes * r];
    out.push_back({readLe32(p), readLe32(p + 4), readLe32(p + 8)});
  }
  while (!out.empty() && (out.back().words == 0 || out.back().indexTime == 0)) out.pop_back();
  return "";
}

void ScpFile::mapSides() {
  // Entries worth listing: a track with flux, or one whose header is broken
  // (reading it will say why). Tracks of empty revolutions only are the
  // placeholders some writers leave for unformatted cylinders.
  std::vector<uint32_t> entries;
  std::vector<Revolution> revolutions;
  uint8_t number = 0;
  bool onOddEntry = false, onEvenEntry = false;
  for (uint32_t e = 0; e < tableEntries_; ++e) {
    if (offsets_[e] == 0) continue;
    if (readRevolutions(e, revolutions, number).empty() && revolutions.empty()) continue;
    entries.push_back(e);
    (e & 1 ? onOddEntry : onEvenEntry) = true;
  }
  // A file of one side keeps its tracks at entries cylinder * 2 (+ 1), or,
  // from some writers, at consecutive entries: a track on the entry of the
  // other side can only mean the latter.
  const bool packed = (heads_ == 1 && onOddEntry) || (heads_ == 2 && onEvenEntry);
  sides_.clear();
  entryOfSide_.clear();
  for (uint32_t e : entries) {
    sides_.push_back(packed ? FluxSide{e, heads_ - 1u} : FluxSide{e >> 1, e & 1u});
    entryOfSide_.push_back(e);
  }
}

// Sorted by where they start, the revolutions' flux overlaps only where
// one starts before the furthest end of those before it. Flux that runs
// past the file is left to prepareSide, which refuses it anyway.
void ScpFile::findSharedFlux() {
  struct Claim {
    uint64_t at = 0;
    uint64_t end = 0;
    uint32_t side = 0;
    uint32_t revolution = 0;
  };
  std::vector<Claim> claims;
  std::vector<Revolution> revolutions;
  uint8_t number = 0;
  for (size_t s = 0; s < sides_.size(); ++s) {
    const uint32_t entry = entryOfSide_[s];
    if (!readRevolutions(entry, revolutions, number).empty()) continue;
    for (size_t r = 0; r < revolutions.size(); ++r) {
      const uint64_t at = uint64_t{offsets_[entry]} + revolutions[r].dataOffset;
      const uint64_t bytes = 2 * uint64_t{revolutions[r].words};
      if (bytes == 0 || at > file_.size() || bytes > file_.size() - at) continue;
      claims.push_back({at, at + bytes, static_cast<uint32_t>(s), static_cast<uint32_t>(r)});
    }
  }
  // Ties kept in file order, so that a message names the first of the others.
  std::stable_sort(claims.begin(), claims.end(),
                   [](const Claim& a, const Claim& b) { return a.at < b.at; });
  sharedOfSide_.assign(sides_.size(), {});
  const auto mark = [this](const Claim& claim, const Claim& other, uint64_t at) {
    SharedFlux& shared = sharedOfSide_[claim.side];
    if (shared.shared) return;
    shared = {true, claim.revolution, entryOfSide_[other.side], other.revolution, at};
  };
  size_t furthest = 0;  // of the claims before this one, the one that ends last
  for (size_t i = 1; i < claims.size(); ++i) {
    const Claim& before = claims[furthest];
    if (claims[i].at < before.end) {
      mark(claims[i], before, claims[i].at);
      mark(before, claims[i], claims[i].at);
    }
    if (claims[i].end > before.end) furthest = i;
  }
}

// Everything readSide and readSideAsVrx check before the flux itself:
// the track's header and where each revolution's words lie. Sets `where`
// for later messages and `words` to the words of all revolutions.
bool ScpFile::prepareSide(size_t index, std::string& where, std::vector<Revolution>& revolutions,
                          uint64_t& words) const {
  const uint32_t entry = entryOfSide_.at(index);
  where = file_.name() + ": " + entryText(entry) + " (cylinder " +
          std::to_string(sides_[index].cylinder) + " side " + std::to_string(sides_[index].head) +
          "): ";
  uint8_t number = 0;
  const std::string fault = readRevolutions(entry, revolutions, number);
  if (!fault.empty()) {
    readerMessages() << toolPrefix() << where << fault << "\n";
    return false;
  }
  if (number != entry % 256)
    readerMessages() << toolPrefix() << where << "warning: its header says track "
                     << unsigned{number} << "; read as entry " << entry << "\n";
  const uint64_t track = offsets_[entry];
  const uint64_t headerEnd = kTrackHeaderBytes + kRevolutionBytes * revolutions_;
  words = 0;
  for (size_t r = 0; r < revolutions.size(); ++r) {
    const Revolution& rev = revolutions[r];
    const uint64_t at = track + rev.dataOffset, bytes = 2 * uint64_t{rev.words};
    const std::string which = "revolution " + std::to_string(r + 1) + "'s flux";
    if (rev.dataOffset < headerEnd && rev.words > 0) {
      readerMessages() << toolPrefix() << where << which << " starts inside the track's header\n";
      return false;
    }
    if (at > file_.size() || bytes > file_.size() - at) {
      readerMessages() << toolPrefix() << where << which << " (" << rev.words << " words at " << at
                       << ") runs past the end of the file\n";
      return false;
    }
    words += rev.words;
  }
  const SharedFlux& shared = sharedOfSide_[index];
  if (shared.shared) {
    readerMessages() << toolPrefix() << where << "revolution " << shared.revolution + 1
                     << "'s flux shares the bytes at " << shared.at << " with "
                     << (shared.otherEntry == entry ? std::string("its")
                                                    : entryText(shared.otherEntry) + "'s")
                     << " revolution " << shared.otherRevolution + 1
                     << "; no capture stores flux twice, so neither is read\n";
    return false;
  }
  if (words > kMaxTrackWords) {
    readerMessages() << toolPrefix() << where << words << " flux words, more than the "
                     << kMaxTrackWords << " a track side holds\n";
    return false;
  }
  return true;
}

// Reads and decodes the revolutions' words in pieces of at most kPiece,
// handing each piece's transitions to `sink`: `sink.room(n)` gives where n
// words' times may go, `sink.took(times, count)` takes the transitions among
// them, `sink.endRevolution()` closes a revolution. A sink that
// `takesWords()` is offered the words themselves first (`sink.words`), and
// the pieces shrink to the block of sixteen it leaves. Notes around each
// revolution's start, and after the last, the transitions either side for
// placeIndexes. Returns false (printed) when the file cannot be read, or
// the flux runs on past kLongestSideSeconds; `where` begins the message.
template <typename Sink>
bool ScpFile::decodeFlux(size_t index, const std::string& where,
                         const std::vector<Revolution>& revolutions, Sink& sink,
                         std::vector<IndexRoom>& rooms, uint64_t& transitions) const {
  // One buffer a thread, kept from side to side: sides may be read on
  // several threads at once, and fresh memory costs the kernel's pages.
  thread_local std::vector<uint8_t> words;
  const uint64_t track = offsets_[entryOfSide_[index]];
  rooms.clear();
  transitions = 0;
  uint64_t time = 0;
  IndexRoom next;  // the room of the next revolution start: after the last transition
  size_t waiting = 0;
  // Transitions from `first` to `last` were found: they end the wait of
  // the revolution starts before them.
  const auto found = [&](uint64_t first, uint64_t last, size_t count) {
    if (count == 0) return;
    for (; waiting < rooms.size(); ++waiting) {
      rooms[waiting].after = first;
      rooms[waiting].hasAfter = true;
    }
    next = {last, true, 0, false};
    transitions += count;
  };
  const bool straight = sink.takesWords();
  // Checked a piece at a time, so that flux of words that each carry a
  // long time is refused before it is spread over a clock's ticks.
  const auto longest = static_cast<uint64_t>(kLongestSideSeconds * tickHz_);
  uint32_t sum = 0;  // of the words read, for the checksum
  for (const Revolution& rev : revolutions) {
    rooms.push_back(next);
    if (!file_.read(track + rev.dataOffset, 2 * uint64_t{rev.words}, words)) return false;
    if (summingAsRead_) sum += sumBytes(words.data(), words.size());
    for (size_t from = 0; from < rev.words;) {
      if (time > longest) {
        readerMessages() << toolPrefix() << where << "the flux runs on past "
                         << static_cast<double>(kLongestSideSeconds)
                         << " s, longer than any capture of a track side\n";
        return false;
      }
      const uint8_t* const piece = words.data() + 2 * from;
      size_t count = std::min<size_t>(kPiece, rev.words - from);
      if (straight) {
        // Words of no carry become a transition each.
        const uint64_t start = time;
        const size_t done = sink.words(piece, count, time);
        if (done > 0) {
          found(start + (uint64_t{piece[0]} << 8 | piece[1]), time, done);
          from += done;
          continue;
        }
        count = std::min<size_t>(count, 16);  // the block it could not do
      }
      uint64_t* const room = sink.room(count);
      const uint64_t* const end = appendTransitions(piece, count, time, room);
      const size_t taken = static_cast<size_t>(end - room);
      if (taken > 0) found(room[0], end[-1], taken);
      sink.took(room, taken);
      from += count;
    }
    sink.endRevolution();
  }
  rooms.push_back(next);
  if (summingAsRead_) sideSummed(index, sum);
  return true;
}

namespace {

// Times straight into a timeline whose transitions were sized for every
// word.
class TimelineSink {
 public:
  explicit TimelineSink(std::vector<uint64_t>& transitions) : transitions_(transitions) {}
  bool takesWords() const { return false; }
  size_t words(const uint8_t*, size_t, uint64_t&) { return 0; }
  uint64_t* room(size_t count) {
    if (transitions_.size() < used_ + count) transitions_.resize(used_ + count);
    return transitions_.data() + used_;
  }
  void took(const uint64_t*, size_t count) { used_ += count; }
  void endRevolution() {}
  size_t used() const { return used_; }

 private:
  std::vector<uint64_t>& transitions_;
  size_t used_ = 0;
};

// Times a piece at a time onto a VRX clock, revolution by revolution.
class VrxSink {
 public:
  VrxSink(VrxIntervalWriter& writer, std::vector<uint32_t>& revolutionLengths)
      : writer_(writer), lengths_(revolutionLengths) {}
  bool takesWords() const { return writer_.takesScpWords(); }
  size_t words(const uint8_t* words, size_t count, uint64_t& time) {
    const size_t done = writer_.writeScpWords(words, count, time);
    length_ += static_cast<uint32_t>(done);
    return done;
  }
  uint64_t* room(size_t) { return piece_; }
  void took(const uint64_t* times, size_t count) { length_ += writer_.write(times, count); }
  void endRevolution() {
    lengths_.push_back(length_);
    length_ = 0;
  }

 private:
  VrxIntervalWriter& writer_;
  std::vector<uint32_t>& lengths_;
  uint32_t length_ = 0;
  uint64_t piece_[ScpFile::kPiece];
};

}  // namespace

bool ScpFile::readSide(size_t index, FluxTimeline& out) const {
  std::string where;
  std::vector<Revolution> revolutions;
  uint64_t words = 0;
  if (!prepareSide(index, where, revolutions, words)) return false;
  out.cylinder = sides_[index].cylinder;
  out.head = sides_[index].head;
  out.tickHz = tickHz_;
  out.indexes.clear();
  // Every word is at most one transition. The transitions keep their
  // buffer, and grow into it a piece at a time, so that flux refused part
  // way costs only what was read. Room for an eighth more, when it must
  // grow, lets the next side, as a rule a little longer or shorter, fit
  // where this one is: growing moves it all to fresh memory, whose every
  // page the kernel must then supply.
  std::vector<uint64_t>& transitions = out.transitions;
  if (transitions.capacity() < words) transitions.reserve(words + words / 8);
  transitions.clear();
  TimelineSink sink(transitions);
  std::vector<IndexRoom> rooms;
  uint64_t count = 0;
  const bool read = decodeFlux(index, where, revolutions, sink, rooms, count);
  transitions.resize(read ? sink.used() : 0);
  if (!read) return false;
  if (transitions.empty()) {
    readerMessages() << toolPrefix() << where << "no flux transition in any revolution\n";
    return false;
  }
  placeIndexes(revolutions, rooms, out.indexes);
  return checkTimelineSpan(out, where.substr(0, where.size() - 2));
}

// A file that waited for the index before its first revolution has its
// first index at time 0 and every later one between two revolutions'
// words, so a record cuts it exactly where its revolutions meet: its
// transitions can go onto the VRX clock as they are decoded, a piece at a
// time, with no timeline of the whole side in memory.
bool ScpFile::readSideAsVrx(size_t index, uint32_t sampleRate, VrxSide& out) const {
  if (!indexCued_) return FluxSource::readSideAsVrx(index, sampleRate, out);
  out.converted = false;
  out.why.clear();
  std::string where;
  std::vector<Revolution> revolutions;
  uint64_t words = 0;
  if (!prepareSide(index, where, revolutions, words)) return false;
  std::vector<uint8_t> bytes = std::move(out.record.flux.intervals);
  if (bytes.capacity() < words) bytes.reserve(words + words / 8);
  VrxRecord& record = out.record;
  record = VrxRecord{};
  out.fit = VrxFit{};
  record.sampleRate = sampleRate;
  record.track = static_cast<uint8_t>(sides_[index].cylinder);
  record.side = static_cast<uint8_t>(sides_[index].head);
  VrxIntervalWriter writer(sampleRate, tickHz_, 0, bytes, out.fit);
  VrxSink sink(writer, record.flux.revolutionLengths);
  std::vector<IndexRoom> rooms;
  uint64_t count = 0;
  const bool read = decodeFlux(index, where, revolutions, sink, rooms, count);
  writer.finish();
  record.flux.intervals = std::move(bytes);
  if (!read) return false;
  if (count == 0) {
    readerMessages() << toolPrefix() << where << "no flux transition in any revolution\n";
    return false;
  }
  std::vector<uint64_t> indexes;
  placeIndexes(revolutions, rooms, indexes);
  const uint64_t lastTick = std::max(rooms.back().before, indexes.back());
  if (!checkTimelineSpan(lastTick, tickHz_, where.substr(0, where.size() - 2))) return false;
  out.converted = true;
  return true;
}

// The revolutions lie back to back. Each index goes where the index times
// put it, as long as that keeps every revolution's words its own: after the
// last transition before it, and no later than the first after it (an index
// at the time of a transition comes before it).
void ScpFile::placeIndexes(const std::vector<Revolution>& revolutions,
                           const std::vector<IndexRoom>& rooms,
                           std::vector<uint64_t>& indexes) const {
  const uint64_t divisor = resolution_ + 1u;
  uint64_t declared = 0;  // 25 ns units since the first index
  uint64_t previous = 0;
  for (size_t r = 0; r <= revolutions.size(); ++r) {
    const IndexRoom& room = rooms[r];
    const uint64_t low = std::max(previous, room.hasBefore ? room.before + 1 : 0);
    const uint64_t high = room.hasAfter ? room.after : UINT64_MAX;
    const uint64_t wanted = (declared + divisor / 2) / divisor;
    const uint64_t at = std::clamp(wanted, low, high);
    if (r > 0 || indexCued_) indexes.push_back(at);
    previous = at;
    // An index time that disagrees with the flux moves only its own index:
    // the next counts on from where this one went.
    if (at != wanted) declared = at * divisor;
    if (r < revolutions.size()) declared += revolutions[r].indexTime;
  }
}

}  // namespace brantor_tools
