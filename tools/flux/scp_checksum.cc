// The SCP checksum: a 32-bit sum of every byte from 0x10 to the end of the
// file. Summed whole when the file is opened; or, for a caller that reads
// every side once, planned so that each side's reading sums its own flux,
// which is nearly all of the file, while its words are fresh in the cache,
// and only the bytes around them are read for it alone.
#include <algorithm>

#include "base/guarded_main.h"
#include "base/reader_messages.h"
#include "flux/scp_file.h"
#include "flux/wide_flux_runs.h"

namespace brantor_tools {
namespace {

// The sum starts past its own field.
constexpr uint64_t kSummedFrom = 0x10;
// Read a piece at a time, small enough to stay in the nearest caches from
// read to sum.
constexpr uint64_t kChunk = uint64_t{128} << 10;

}  // namespace

bool ScpFile::sumStretch(Stretch stretch, uint32_t& sum) const {
  thread_local std::vector<uint8_t> chunk;
  for (uint64_t at = stretch.at; at < stretch.end; at += kChunk) {
    if (!file_.read(at, std::min(kChunk, stretch.end - at), chunk)) return false;
    sum += sumBytes(chunk.data(), chunk.size());
  }
  return true;
}

void ScpFile::warnOfChecksum(uint32_t sum, const char* how) {
  checksumMatches_ = sum == statedChecksum_;
  if (!checksumMatches_)
    readerMessages() << toolPrefix() << file_.name() << ": warning: checksum " << sum
                     << " where the header says " << statedChecksum_ << how << "\n";
}

bool ScpFile::sumWholeFile() {
  uint32_t sum = 0;
  if (!sumStretch({kSummedFrom, std::max(kSummedFrom, file_.size())}, sum)) return false;
  warnOfChecksum(sum, "; reading on");
  return true;
}

// Marks out every side's flux as reading the side will read it, and sums
// what lies outside now. Where two stretches overlap, a byte would be
// summed twice; the file is then summed whole, now, as for any caller.
bool ScpFile::planChecksum() {
  fluxOfSide_.assign(sides_.size(), {});
  sumOfSide_.assign(sides_.size(), 0);
  sideWasSummed_.assign(sides_.size(), 0);
  std::vector<Stretch> all;
  std::vector<Revolution> revolutions;
  uint8_t number = 0;
  for (size_t s = 0; s < sides_.size(); ++s) {
    const uint32_t entry = entryOfSide_[s];
    // A track whose header cannot be read is never read further: its
    // bytes count as outside.
    if (!readRevolutions(entry, revolutions, number).empty()) continue;
    for (const Revolution& rev : revolutions) {
      const uint64_t start = uint64_t{offsets_[entry]} + rev.dataOffset;
      const Stretch flux{std::max(start, kSummedFrom),
                         std::min(start + 2 * uint64_t{rev.words}, file_.size())};
      if (flux.at >= flux.end) continue;
      fluxOfSide_[s].push_back(flux);
      all.push_back(flux);
    }
  }
  std::sort(all.begin(), all.end(), [](const Stretch& a, const Stretch& b) { return a.at < b.at; });
  for (size_t i = 1; i < all.size(); ++i) {
    if (all[i].at < all[i - 1].end) {
      summingAsRead_ = false;
      return sumWholeFile();
    }
  }
  uint64_t at = kSummedFrom;
  outsideSum_ = 0;
  for (const Stretch& flux : all) {
    if (!sumStretch({at, flux.at}, outsideSum_)) return false;
    at = flux.end;
  }
  return sumStretch({at, std::max(at, file_.size())}, outsideSum_);
}

void ScpFile::sideSummed(size_t index, uint32_t sum) const {
  sumOfSide_[index] = sum;
  sideWasSummed_[index] = 1;
}

void ScpFile::allSidesRead() {
  if (!summingAsRead_) return;
  summingAsRead_ = false;
  uint32_t sum = outsideSum_;
  for (size_t s = 0; s < sides_.size(); ++s) {
    if (sideWasSummed_[s] != 0) {
      sum += sumOfSide_[s];
      continue;
    }
    for (const Stretch& flux : fluxOfSide_[s])
      if (!sumStretch(flux, sum)) return;
  }
  warnOfChecksum(sum, "");
}

}  // namespace brantor_tools
