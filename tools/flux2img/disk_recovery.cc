#include "flux2img/disk_recovery.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "base/each_index.h"
#include "decode/amiga_attempt.h"
#include "sectors/sector_tally.h"

namespace brantor_tools {
namespace {

// Steps around the recommended window: a drive's wow moves the cells by a
// few percent, and a window within about 12 % of the cell still counts 4
// cells right; beyond 9 % a fixed window reads little at all.
constexpr double kWindowSteps[] = {0.97, 1.03, 0.94, 1.06, 0.91, 1.09};
// A window this close to one already tried reads the same.
constexpr double kSameWindow = 0.01;

// Sides are read on this many threads at most: the reads of one side
// depend on nothing another thread changes, so the image is the same
// whatever the number. Eight, as for reading the capture (capture_set.cc).
constexpr unsigned kMostThreads = 8;

using KeySet = std::set<SectorKey>;

template <typename Work>
void forEachSide(size_t count, const Work& work) {
  forEachIndex(count, kMostThreads, work);
}

SectorKey keyOf(const SectorRead& s) { return SectorKey{s.sector, s.sizeCode}; }

KeySet keysRead(const SideOutcome& side) {
  KeySet keys;
  for (const SectorRead& s : side.merge.side.sectors) keys.insert(keyOf(s));
  return keys;
}

bool shareAny(const KeySet& a, const KeySet& b) {
  return std::any_of(a.begin(), a.end(), [&b](const SectorKey& k) { return b.count(k) != 0; });
}

class SideReader {
 public:
  SideReader(const SideFlux& flux, SideOutcome& outcome, const RecoveryOptions& options,
             bool severalCaptures, size_t& decodes)
      : flux_(flux), outcome_(outcome), options_(options), several_(severalCaptures),
        decodes_(decodes) {}

  void tryAttempt(const Attempt& attempt) {
    const FluxTrack* read = load(attempt.read);
    if (read == nullptr || attempt.revolution > read->revolutionLengths.size()) return;
    AttemptResult result = options_.amiga ? decodeAmigaAttempt(*read, attempt)
                                          : decodeAttempt(*read, attempt, options_.keepBytes);
    ++decodes_;
    if (!result.decoded) return;
    const bool first = outcome_.attempts.empty();
    outcome_.attempts.push_back(attempt);
    outcome_.mostIdRecords = std::max(outcome_.mostIdRecords, result.idRecords);
    // A record one read could not finish at the index, another may have.
    outcome_.cutByIndex =
        first ? result.cutByIndex : std::min(outcome_.cutByIndex, result.cutByIndex);
    outcome_.idsCutByIndex =
        first ? result.idsCutByIndex : std::min(outcome_.idsCutByIndex, result.idsCutByIndex);
    noteIndexCrossings(result);
    if (options_.keepBytes && (first || result.good > outcome_.bytesGood)) {
      outcome_.bytes = std::move(result.bytes);
      outcome_.marks = std::move(result.marks);
      outcome_.bytesGood = result.good;
    }
    // Another window or the PLL reads the same turns again: a sector that
    // comes out otherwise there is the decoder's doing, not a weak one.
    mergeSideRead(outcome_.merge, std::move(result.read), describeAttempt(attempt, several_),
                  !attempt.otherWindow && !attempt.pll);
  }

  void noteIndexCrossings(const AttemptResult& result) {
    size_t next = 0;  // of result.acrossIndex, which is in track order
    for (size_t i = 0; i < result.read.sectors.size(); ++i) {
      const bool across = next < result.acrossIndex.size() && result.acrossIndex[next] == i;
      next += across ? 1 : 0;
      const SectorRead& s = result.read.sectors[i];
      bool& good = (across ? outcome_.readAcrossIndex : outcome_.readBeforeIndex)[keyOf(s)];
      good = good || s.good();
    }
  }

  // Whether some sector the side's reads or its neighbours show is not
  // good, or no read has found a mark yet: a side is called unformatted
  // only once every read has been tried.
  bool lacksSome(const KeySet& sought) const {
    if (outcome_.merge.side.marks != SideMarks::kSome) return true;
    const std::vector<SectorRead>& m = outcome_.merge.side.sectors;
    const bool allGood =
        std::all_of(m.begin(), m.end(), [](const SectorRead& s) { return s.good(); });
    if (!allGood || outcome_.mostIdRecords > m.size()) return true;
    for (const SectorKey& key : sought) {
      const bool found = std::any_of(m.begin(), m.end(),
                                     [&key](const SectorRead& s) { return keyOf(s) == key; });
      if (!found) return true;
    }
    return false;
  }

  // The other revolutions at `window`, then the first one too when the
  // window is not the recommended one. Stops when nothing is lacking.
  bool tryRevolutions(float window, bool otherWindow, bool pll, const KeySet& sought,
                      float pllPhase = 0.0f) {
    for (uint32_t r = 0; r < flux_.reads.size(); ++r) {
      const FluxTrack* read = load(r);
      if (read == nullptr) continue;
      const size_t revolutions =
          std::min<size_t>(read->revolutionLengths.size(), options_.revolutions);
      for (size_t rev = 1; rev <= revolutions; ++rev) {
        if (!otherWindow && !pll && r == 0 && rev == 1) continue;  // the first read
        if (!lacksSome(sought)) return true;
        tryAttempt(
            Attempt{r, flux_.captures[r], static_cast<uint8_t>(rev), window, otherWindow, pll,
                    pllPhase});
      }
    }
    return !lacksSome(sought);
  }

 private:
  // Read `r`, kept while the reads go on in it: a read that must be
  // fetched from its file is fetched once for all its revolutions.
  const FluxTrack* load(uint32_t r) {
    if (!loaded_ || loadedRead_ != r) {
      loaded_ = flux_.reads[r].get();
      loadedRead_ = r;
    }
    return loaded_.get();
  }

  const SideFlux& flux_;
  std::shared_ptr<const FluxTrack> loaded_;
  uint32_t loadedRead_ = 0;
  SideOutcome& outcome_;
  const RecoveryOptions& options_;
  bool several_;
  size_t& decodes_;
};

// What the neighbours of a side show, to look for on it. A neighbour counts
// when it shares a sector with the side, so a track of another format lends
// nothing; a side that read nothing counts neighbours on both sides that
// share a format. Any counted neighbour's sector is looked for: a sector
// lost on two tracks side by side is still found. (Whether a sector never
// found is reported missing is judged apart, by what all neighbours show.)
void neighbourKeys(const KeySet& own, const KeySet& before, const KeySet& after, KeySet& sought) {
  std::vector<const KeySet*> counted;
  if (own.empty()) {
    if (!before.empty() && !after.empty() && shareAny(before, after)) counted = {&before, &after};
  } else {
    if (shareAny(own, before)) counted.push_back(&before);
    if (shareAny(own, after)) counted.push_back(&after);
  }
  for (const KeySet* keys : counted) sought.insert(keys->begin(), keys->end());
}

}  // namespace

std::vector<SectorKey> onlyAcrossIndex(const SideOutcome& side) {
  std::vector<SectorKey> keys;
  for (const auto& [key, good] : side.readAcrossIndex) {
    const auto plain = side.readBeforeIndex.find(key);
    if (plain == side.readBeforeIndex.end() || (good && !plain->second)) keys.push_back(key);
  }
  return keys;
}

std::vector<float> otherWindows(float recommended, double sideCell, float usual) {
  std::vector<double> candidates;
  if (sideCell > 0.0) candidates.push_back(sideCell);
  if (usual > 0.0f) candidates.push_back(usual);
  for (double step : kWindowSteps) candidates.push_back(recommended * step);
  std::vector<float> out;
  std::vector<double> tried = {recommended};
  for (double w : candidates) {
    const bool near = std::any_of(tried.begin(), tried.end(), [w](double t) {
      return std::fabs(w / t - 1.0) < kSameWindow;
    });
    // The usual window of a disk far off speed reads nothing: not worth a try.
    if (near || std::fabs(w / recommended - 1.0) > 0.1) continue;
    tried.push_back(w);
    out.push_back(static_cast<float>(w));
  }
  return out;
}

DiskOutcome recoverDisk(const std::vector<SideFlux>& sides, const WindowAdvice& advice,
                        const RecoveryOptions& options) {
  DiskOutcome disk;
  disk.sides.resize(sides.size());
  std::vector<size_t> decodes(sides.size(), 0);  // each side's own, summed at the end
  std::map<std::pair<uint32_t, uint32_t>, size_t> where;
  for (const SideFlux& side : sides) disk.severalCaptures |= side.reads.size() > 1;
  for (size_t i = 0; i < sides.size(); ++i) {
    disk.sides[i].track = sides[i].track;
    disk.sides[i].side = sides[i].side;
    where[{sides[i].track, sides[i].side}] = i;
  }
  forEachSide(sides.size(), [&](size_t i) {
    SideReader(sides[i], disk.sides[i], options, disk.severalCaptures, decodes[i])
        .tryAttempt(Attempt{0, sides[i].captures[0], 1, advice.window, false});
  });
  // What each side read first is all that its neighbours' further reads
  // look at, so that the sides can go on in any order.
  std::vector<KeySet> firstKeys;
  for (const SideOutcome& side : disk.sides) firstKeys.push_back(keysRead(side));
  const KeySet none;
  auto keysAt = [&](uint32_t track, uint32_t side) -> const KeySet* {
    const auto at = where.find({track, side});
    return at == where.end() ? nullptr : &firstKeys[at->second];
  };
  forEachSide(sides.size(), [&](size_t i) {
    SideOutcome& outcome = disk.sides[i];
    const uint32_t t = outcome.track, s = outcome.side;
    // At the edge of the capture the two tracks beyond the one neighbour
    // stand in, so that one track with an extra sector is not taken for
    // the format of its neighbour.
    const KeySet* before = t > 0 ? keysAt(t - 1, s) : nullptr;
    const KeySet* after = keysAt(t + 1, s);
    if (before == nullptr && after != nullptr) before = keysAt(t + 2, s);
    if (after == nullptr && before != nullptr && t > 1) after = keysAt(t - 2, s);
    KeySet sought = firstKeys[i];
    neighbourKeys(firstKeys[i], before ? *before : none, after ? *after : none, sought);
    SideReader reader(sides[i], outcome, options, disk.severalCaptures, decodes[i]);
    if (!reader.lacksSome(sought)) return;
    if (reader.tryRevolutions(advice.window, false, false, sought)) return;
    const double cell = sideCell(sides[i]);
    // The clock starts from the side's own cell where its peaks show one.
    const float start = cell > 0.0 ? static_cast<float>(cell) : advice.window;
    // An Amiga sector is long and its checksum weak (two bits flipped alike
    // pass it): the slow clock, which reads such flux best, goes before the
    // other windows, whose many reads of a sector never whole would each be
    // a chance for a bad copy to pass.
    if (options.pll && options.amiga &&
        reader.tryRevolutions(start, false, true, sought, kAmigaSlowPllPhase))
      return;
    bool whole = false;
    for (float w : otherWindows(advice.window, cell, advice.fromPeaks ? advice.usualWindow : 0.0f))
      if ((whole = reader.tryRevolutions(w, true, false, sought))) break;
    if (!whole && options.pll) reader.tryRevolutions(start, false, true, sought);
  });
  for (size_t n : decodes) disk.decodes += n;
  return disk;
}

}  // namespace brantor_tools
