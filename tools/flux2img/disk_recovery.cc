#include "flux2img/disk_recovery.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace brantor_tools {
namespace {

// Steps around the recommended window: a drive's wow moves the cells by a
// few percent, and a window within about 12 % of the cell still counts 4
// cells right; beyond 9 % a fixed window reads little at all.
constexpr double kWindowSteps[] = {0.97, 1.03, 0.94, 1.06, 0.91, 1.09};
// A window this close to one already tried reads the same.
constexpr double kSameWindow = 0.01;

using KeySet = std::set<SectorKey>;

SectorKey keyOf(const SectorRead& s) { return {s.sector, s.sizeCode}; }

KeySet keysRead(const SideOutcome& side) {
  KeySet keys;
  for (const SectorRead& s : side.merge.sectors) keys.insert(keyOf(s));
  return keys;
}

bool shareAny(const KeySet& a, const KeySet& b) {
  return std::any_of(a.begin(), a.end(), [&b](const SectorKey& k) { return b.count(k) != 0; });
}

class SideReader {
 public:
  SideReader(const SideFlux& flux, SideOutcome& outcome, const RecoveryOptions& options,
             size_t& decodes)
      : flux_(flux), outcome_(outcome), options_(options), decodes_(decodes) {}

  void tryAttempt(const Attempt& attempt) {
    const FluxTrack& read = *flux_.reads[attempt.read];
    if (attempt.revolution > read.revolutionLengths.size()) return;
    AttemptResult result = decodeAttempt(read, attempt, options_.keepBytes);
    ++decodes_;
    if (!result.decoded) return;
    const auto input = static_cast<uint32_t>(outcome_.attempts.size());
    outcome_.attempts.push_back(attempt);
    outcome_.mostIdRecords = std::max(outcome_.mostIdRecords, result.idRecords);
    if (options_.keepBytes && (input == 0 || result.good > outcome_.bytesGood)) {
      outcome_.bytes = std::move(result.bytes);
      outcome_.marks = std::move(result.marks);
      outcome_.bytesGood = result.good;
    }
    mergeSideRead(outcome_.merge, std::move(result.sectors), input);
  }

  // Whether some sector the side's reads or its neighbours show is not good.
  bool lacksSome(const KeySet& sought) const {
    const SideMerge& m = outcome_.merge;
    if (m.goodCount() < m.sectors.size() || outcome_.mostIdRecords > m.sectors.size()) return true;
    for (const SectorKey& key : sought) {
      const bool found = std::any_of(m.sectors.begin(), m.sectors.end(),
                                     [&key](const SectorRead& s) { return keyOf(s) == key; });
      if (!found) return true;
    }
    return false;
  }

  // The other revolutions at `window`, then the first one too when the
  // window is not the recommended one. Stops when nothing is lacking.
  bool tryRevolutions(float window, bool otherWindow, const KeySet& sought) {
    for (uint32_t r = 0; r < flux_.reads.size(); ++r) {
      const size_t revolutions =
          std::min<size_t>(flux_.reads[r]->revolutionLengths.size(), options_.revolutions);
      for (size_t rev = 1; rev <= revolutions; ++rev) {
        if (!otherWindow && r == 0 && rev == 1) continue;  // the first read
        if (!lacksSome(sought)) return true;
        tryAttempt(Attempt{r, flux_.captures[r], static_cast<uint8_t>(rev), window, otherWindow});
      }
    }
    return !lacksSome(sought);
  }

 private:
  const SideFlux& flux_;
  SideOutcome& outcome_;
  const RecoveryOptions& options_;
  size_t& decodes_;
};

// What the neighbours of a side show. A neighbour counts when it shares a
// sector with the side, so a track of another format lends nothing; a side
// that read nothing counts neighbours on both sides that share a format.
// `sought` takes what any counted neighbour shows, `agreed` what all show.
void neighbourKeys(const KeySet& own, const KeySet& before, const KeySet& after, KeySet& sought,
                   KeySet& agreed) {
  std::vector<const KeySet*> counted;
  if (own.empty()) {
    if (!before.empty() && !after.empty() && shareAny(before, after)) counted = {&before, &after};
  } else {
    if (shareAny(own, before)) counted.push_back(&before);
    if (shareAny(own, after)) counted.push_back(&after);
  }
  for (const KeySet* keys : counted) sought.insert(keys->begin(), keys->end());
  for (const SectorKey& k : sought)
    if (std::all_of(counted.begin(), counted.end(),
                    [&k](const KeySet* keys) { return keys->count(k) != 0; }) &&
        own.count(k) == 0)
      agreed.insert(k);
}

}  // namespace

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
  std::map<std::pair<uint32_t, uint32_t>, size_t> where;
  for (size_t i = 0; i < sides.size(); ++i) {
    disk.severalCaptures |= sides[i].reads.size() > 1;
    disk.sides[i].track = sides[i].track;
    disk.sides[i].side = sides[i].side;
    where[{sides[i].track, sides[i].side}] = i;
    SideReader(sides[i], disk.sides[i], options, disk.decodes)
        .tryAttempt(Attempt{0, sides[i].captures[0], 1, advice.window, false});
  }
  std::vector<KeySet> firstKeys;
  for (const SideOutcome& side : disk.sides) firstKeys.push_back(keysRead(side));
  const KeySet none;
  auto keysAt = [&](uint32_t track, uint32_t side) -> const KeySet* {
    const auto at = where.find({track, side});
    return at == where.end() ? nullptr : &firstKeys[at->second];
  };
  for (size_t i = 0; i < sides.size(); ++i) {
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
    neighbourKeys(firstKeys[i], before ? *before : none, after ? *after : none, sought,
                  outcome.expectedFromNeighbours);
    SideReader reader(sides[i], outcome, options, disk.decodes);
    if (!reader.lacksSome(sought)) continue;
    if (reader.tryRevolutions(advice.window, false, sought)) continue;
    const double cell = i < advice.sideCells.size() ? advice.sideCells[i] : 0.0;
    for (float w : otherWindows(advice.window, cell, advice.fromPeaks ? advice.usualWindow : 0.0f))
      if (reader.tryRevolutions(w, true, sought)) break;
  }
  // A sector the neighbours agree on stays expected only while no read found it.
  for (SideOutcome& side : disk.sides) {
    const KeySet found = keysRead(side);
    for (auto it = side.expectedFromNeighbours.begin(); it != side.expectedFromNeighbours.end();)
      it = found.count(*it) ? side.expectedFromNeighbours.erase(it) : std::next(it);
  }
  return disk;
}

}  // namespace brantor_tools
