#include "flux/scp_file.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "base/byte_order.h"
#include "base/guarded_main.h"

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
constexpr uint64_t kChecksumChunk = uint64_t{1} << 20;

std::string entryText(uint32_t entry) {
  return "track entry " + std::to_string(entry);
}

// True when one of the four 16-bit words in `block` is 0, whatever the
// order of their bytes.
bool holdsZeroWord(uint64_t block) {
  constexpr uint64_t kLow = 0x0001000100010001, kHigh = 0x8000800080008000;
  return ((block - kLow) & ~block & kHigh) != 0;
}

// Puts the times of `data`'s words from `out` on and returns the end.
// A word of 0 carries 65536 ticks on to the next word, a carry that runs on
// across revolutions as the words lie one after another. Every word's time
// is stored and the pointer moves past transitions only, so that a carry's
// is written over: no branch on what is, to a drive, noise. A carry is rare
// on any real track, so runs of eight words without one go the short way:
// every word a transition, the pointer moved once for all eight.
uint64_t* appendTransitions(const std::vector<uint8_t>& data, uint64_t& time, uint64_t* out) {
  constexpr size_t kRun = 8;
  const uint8_t* const words = data.data();
  const size_t count = data.size() / 2;
  uint64_t t = time;
  size_t i = 0;
  for (; i + kRun <= count; i += kRun) {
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
  for (; i < count; ++i) {
    const uint64_t word = uint64_t{words[2 * i]} << 8 | words[2 * i + 1];
    t += word + (uint64_t{word == 0} << 16);
    *out = t;
    out += word != 0;
  }
  time = t;
  return out;
}

}  // namespace

bool ScpFile::open(const std::string& path) {
  if (!file_.open(path, kScpFile)) return false;
  return readHeader() && listTracks();
}

bool ScpFile::openBytes(std::vector<uint8_t> bytes, const std::string& name) {
  file_.assign(std::move(bytes), name);
  return readHeader() && listTracks();
}

bool ScpFile::readHeader() {
  const std::string& n = file_.name();
  std::vector<uint8_t> h;
  if (file_.size() < kHeaderBytes || !file_.read(0, kHeaderBytes, h) ||
      std::memcmp(h.data(), "SCP", 3) != 0) {
    std::cerr << toolPrefix() << n << ": not an SCP file (no \"SCP\" header)\n";
    return false;
  }
  revolutions_ = h[5];
  const uint8_t flags = h[8], cellWidth = h[9];
  heads_ = h[10];
  resolution_ = h[11];
  if (flags & kFlagExtended) {
    std::cerr << toolPrefix() << n << ": extended-mode SCP (flag bit 6), made for media other than floppy "
                 "disks; not read\n";
    return false;
  }
  if (cellWidth != 0 && cellWidth != 16) {
    std::cerr << toolPrefix() << n << ": flux words of " << unsigned{cellWidth}
              << " bits; only 16-bit words are read\n";
    return false;
  }
  if (heads_ > 2) {
    std::cerr << toolPrefix() << n << ": heads field " << unsigned{heads_} << "; 0, 1 or 2 expected\n";
    return false;
  }
  if (revolutions_ == 0) {
    std::cerr << toolPrefix() << n << ": the header claims no revolutions\n";
    return false;
  }
  // A file that did not wait for the index has no index before its first
  // revolution; with one revolution it cannot have cued it anywhere else.
  indexCued_ = (flags & kFlagIndexCued) != 0 || revolutions_ == 1;
  tickHz_ = kBaseHz / (resolution_ + 1);
  return checkChecksum(readLe32(&h[12]));
}

bool ScpFile::checkChecksum(uint32_t stated) {
  uint32_t sum = 0;
  std::vector<uint8_t> chunk;
  for (uint64_t at = kHeaderBytes; at < file_.size(); at += kChecksumChunk) {
    if (!file_.read(at, std::min(kChecksumChunk, file_.size() - at), chunk)) return false;
    for (uint8_t b : chunk) sum += b;
  }
  checksumMatches_ = sum == stated;
  if (!checksumMatches_)
    std::cerr << toolPrefix() << file_.name() << ": warning: checksum " << sum << " where the header says "
              << stated << "; reading on\n";
  return true;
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
      std::cerr << toolPrefix() << n << ": cut short in its track table\n";
      return false;
    }
    const uint32_t offset = readLe32(&table[4u * e]);
    if (offset != 0 && offset < kTableEnd) {
      const uint64_t entries = offset < kHeaderBytes ? 0 : (offset - kHeaderBytes) / 4;
      if (entries <= e) {
        std::cerr << toolPrefix() << n << ": " << entryText(e) << " points at " << offset
                  << ", inside the file's header\n";
        return false;
      }
      tableEntries_ = static_cast<uint32_t>(entries);
    }
    offsets_.push_back(offset);
  }
  offsets_.resize(tableEntries_);
  mapSides();
  return true;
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

bool ScpFile::readSide(size_t index, FluxTimeline& out) const {
  const uint32_t entry = entryOfSide_.at(index);
  const std::string where = file_.name() + ": " + entryText(entry) + " (cylinder " +
                            std::to_string(sides_[index].cylinder) + " side " +
                            std::to_string(sides_[index].head) + "): ";
  std::vector<Revolution> revolutions;
  uint8_t number = 0;
  const std::string fault = readRevolutions(entry, revolutions, number);
  if (!fault.empty()) {
    std::cerr << toolPrefix() << where << fault << "\n";
    return false;
  }
  if (number != entry % 256)
    std::cerr << toolPrefix() << where << "warning: its header says track " << unsigned{number}
              << "; read as entry " << entry << "\n";
  // The transitions keep their buffer, written over by readFlux: a caller
  // reading side after side into one timeline then fills no fresh memory.
  out.cylinder = sides_[index].cylinder;
  out.head = sides_[index].head;
  out.tickHz = tickHz_;
  out.indexes.clear();
  std::vector<size_t> starts;  // the first transition of each revolution
  if (!readFlux(entry, revolutions, where, out.transitions, starts)) return false;
  if (out.transitions.empty()) {
    std::cerr << toolPrefix() << where << "no flux transition in any revolution\n";
    return false;
  }
  placeIndexes(revolutions, starts, out);
  return checkTimelineSpan(out, where.substr(0, where.size() - 2));
}

bool ScpFile::readFlux(uint32_t entry, const std::vector<Revolution>& revolutions,
                       const std::string& where, std::vector<uint64_t>& transitions,
                       std::vector<size_t>& starts) const {
  const uint64_t track = offsets_[entry];
  const uint64_t headerEnd = kTrackHeaderBytes + kRevolutionBytes * revolutions_;
  uint64_t words = 0;
  for (size_t r = 0; r < revolutions.size(); ++r) {
    const Revolution& rev = revolutions[r];
    const uint64_t at = track + rev.dataOffset, bytes = 2 * uint64_t{rev.words};
    const std::string which = "revolution " + std::to_string(r + 1) + "'s flux";
    if (rev.dataOffset < headerEnd && rev.words > 0) {
      std::cerr << toolPrefix() << where << which << " starts inside the track's header\n";
      return false;
    }
    if (at > file_.size() || bytes > file_.size() - at) {
      std::cerr << toolPrefix() << where << which << " (" << rev.words << " words at " << at
                << ") runs past the end of the file\n";
      return false;
    }
    words += rev.words;
  }
  if (words > kMaxTrackWords) {
    std::cerr << toolPrefix() << where << words << " flux words, more than the " << kMaxTrackWords
              << " a track side holds\n";
    return false;
  }
  // Every word is at most one transition. Resized from the last side's
  // count, only what it lacks is cleared. Room for an eighth more, when it
  // must grow, lets the next side, as a rule a little longer or shorter,
  // fit where this one is: growing moves it all to fresh memory, whose
  // every page the kernel must then supply.
  if (transitions.capacity() < words) transitions.reserve(words + words / 8);
  transitions.resize(words);
  uint64_t* const first = transitions.data();
  uint64_t* next = first;
  uint64_t time = 0;
  for (const Revolution& rev : revolutions) {
    starts.push_back(static_cast<size_t>(next - first));
    if (!file_.read(track + rev.dataOffset, 2 * uint64_t{rev.words}, words_)) {
      transitions.clear();
      return false;
    }
    next = appendTransitions(words_, time, next);
  }
  transitions.resize(static_cast<size_t>(next - first));
  return true;
}

// The revolutions lie back to back. Each index goes where the index times
// put it, as long as that keeps every revolution's words its own: after the
// last transition before it, and no later than the first after it (an index
// at the time of a transition comes before it).
void ScpFile::placeIndexes(const std::vector<Revolution>& revolutions,
                           const std::vector<size_t>& starts, FluxTimeline& out) const {
  const std::vector<uint64_t>& t = out.transitions;
  const uint64_t divisor = resolution_ + 1u;
  uint64_t declared = 0;  // 25 ns units since the first index
  uint64_t previous = 0;
  for (size_t r = 0; r <= revolutions.size(); ++r) {
    const size_t next = r < starts.size() ? starts[r] : t.size();
    const uint64_t low = std::max(previous, next > 0 ? t[next - 1] + 1 : 0);
    const uint64_t high = next < t.size() ? t[next] : UINT64_MAX;
    const uint64_t wanted = (declared + divisor / 2) / divisor;
    const uint64_t at = std::clamp(wanted, low, high);
    if (r > 0 || indexCued_) out.indexes.push_back(at);
    previous = at;
    // An index time that disagrees with the flux moves only its own index:
    // the next counts on from where this one went.
    if (at != wanted) declared = at * divisor;
    if (r < revolutions.size()) declared += revolutions[r].indexTime;
  }
}

}  // namespace brantor_tools
