#include "flux/vrx_from_timeline.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "flux/wide_flux_runs.h"

namespace brantor_tools {
namespace {

// A VRX record counts its revolutions in one byte.
constexpr size_t kMostRevolutions = 255;
constexpr uint64_t kLongestPiece = 255;
// Transitions a wide or branch-free run takes.
constexpr size_t kRun = 8;

// The first transition at or after `time`: a pulse at the very time of a
// transition comes before it.
size_t firstFrom(const std::vector<uint64_t>& times, size_t from, uint64_t time) {
  return static_cast<size_t>(
      std::lower_bound(times.begin() + static_cast<std::ptrdiff_t>(from), times.end(), time) -
      times.begin());
}

}  // namespace

VrxIntervalWriter::VrxIntervalWriter(uint32_t sampleRate, long double tickHz, uint64_t origin,
                                     std::vector<uint8_t>& out, VrxFit& fit)
    : scale_(sampleRate, tickHz), wide_(canRunWideFlux()), origin_(origin), out_(out), fit_(fit) {}

uint32_t VrxIntervalWriter::write(const uint64_t* times, size_t count) {
  if (out_.size() < used_ + count) out_.resize(used_ + count);
  const size_t start = used_;
  size_t i = 0;
  if (scale_.binary() || wide_) {
    for (i = writeRuns(times, i, count); count - i >= kRun; i = writeRuns(times, i, count)) {
      writeEach(times, i, i + kRun, count);
      i += kRun;
    }
  }
  writeEach(times, i, count, count);
  return static_cast<uint32_t>(used_ - start);
}

size_t VrxIntervalWriter::writeScpWords(const uint8_t* words, size_t count, uint64_t& time) {
  if (!takesScpWords() || time < origin_) return 0;
  if (out_.size() < used_ + count) out_.resize(used_ + count);
  const BinaryScale scale{origin_, scale_.numerator(), scale_.half(), scale_.shift()};
  const size_t done = scpIntervalsWide(words, count, scale, time, last_, out_.data() + used_);
  used_ += done;
  return done;
}

// Transitions in runs of eight while every one of a run is an interval of
// 1 to 255 ticks on a binary scale, as on any track read at a sane
// clock: no branch inside a run, and the compiler may do a run's lanes at
// once. Where the processor runs the wide loops, any other scale too, as
// long as the double answer is sure of every tick of a run. A run that is
// not so is left to writeEach. Returns where it
// stopped. The bytes of a run are stored before it is checked; a run
// that fails is written again, over them, by writeEach, and the runs go
// on after it.
size_t VrxIntervalWriter::writeRuns(const uint64_t* times, size_t from, size_t to) {
  if (wide_ && !scale_.binary()) {
    const size_t done = vrxIntervalsQuickWide(
        times + from, to - from, origin_, scale_.quick(), ClockScale::kQuickLimit,
        ClockScale::kQuickProduct, ClockScale::kHair, last_, out_.data() + used_);
    used_ += done;
    return from + done;
  }
  if (wide_) {
    const BinaryScale scale{origin_, scale_.numerator(), scale_.half(), scale_.shift()};
    const size_t done = vrxIntervalsWide(times + from, to - from, scale, ClockScale::kQuickLimit,
                                         ClockScale::kQuickTicks, last_, out_.data() + used_);
    used_ += done;
    return from + done;
  }
  const uint64_t origin = origin_;
  const uint64_t numerator = scale_.numerator(), half = scale_.half();
  const int shift = scale_.shift();
  uint8_t* const bytes = out_.data();
  uint64_t last = last_;
  size_t used = used_;
  size_t i = from;
  for (; i + kRun <= to; i += kRun) {
    uint64_t ticks[kRun];
    uint64_t far = 0;
    for (size_t k = 0; k < kRun; ++k) {
      const uint64_t since = times[i + k] - origin;
      far |= since;
      ticks[k] = (since * numerator + half) >> shift;
    }
    // Every time below kQuickLimit, so no product overflowed, and every
    // tick below kQuickTicks, where ClockScale answers the same way.
    if (far >= ClockScale::kQuickLimit || ticks[kRun - 1] >= ClockScale::kQuickTicks) break;
    uint64_t outside = 0;
    uint64_t before = last;
    for (size_t k = 0; k < kRun; ++k) {
      const uint64_t step = ticks[k] - before;
      outside |= static_cast<uint64_t>(step - 1 >= kLongestPiece);
      bytes[used + k] = static_cast<uint8_t>(step);
      before = ticks[k];
    }
    if (outside != 0) break;
    used += kRun;
    last = ticks[kRun - 1];
  }
  last_ = last;
  used_ = used;
  return i;
}

// Transitions [from, to) one at a time, pushing those on the tick of the
// one before and splitting intervals past 255 ticks. A split grows the
// buffer by its extra pieces, keeping a byte for each transition up to
// `end`, the last this write() will put in.
void VrxIntervalWriter::writeEach(const uint64_t* times, size_t from, size_t to, size_t end) {
  // Locals: a store through a byte pointer could alter any member, which
  // would then be loaded again for every transition.
  const ClockScale scale = scale_;
  const uint64_t origin = origin_;
  uint64_t last = last_;
  size_t used = used_;
  uint8_t* bytes = out_.data();
  for (size_t i = from; i < to; ++i) {
    uint64_t at = scale(times[i] - origin);
    if (at > last && at - last <= kLongestPiece) [[likely]] {
      bytes[used++] = static_cast<uint8_t>(at - last);
      last = at;
      continue;
    }
    if (at <= last) {
      at = last + 1;
      ++fit_.pushedTransitions;
    }
    uint64_t ticks = at - last;
    last = at;
    if (ticks > kLongestPiece) {
      ++fit_.splitIntervals;
      const size_t needed = used + static_cast<size_t>((ticks - 1) / kLongestPiece) + (end - i);
      if (out_.size() < needed) {
        out_.resize(needed);
        bytes = out_.data();
      }
      for (; ticks > kLongestPiece; ticks -= kLongestPiece) bytes[used++] = kLongestPiece;
    }
    bytes[used++] = static_cast<uint8_t>(ticks);
  }
  last_ = last;
  used_ = used;
}

bool vrxFromTimeline(const FluxTimeline& timeline, uint32_t sampleRate, VrxRecord& out,
                     VrxFit& fit, std::string& why) {
  assert(sampleRate > 0 && timeline.tickHz > 0.0L);
  // The last record's buffer is written over: a caller converting side
  // after side then neither allocates nor clears one for each.
  std::vector<uint8_t> bytes = std::move(out.flux.intervals);
  out = VrxRecord{};
  fit = VrxFit{};
  const std::vector<uint64_t>& indexes = timeline.indexes;
  if (indexes.size() < 2) {
    why = indexes.empty() ? "no index pulse" : "one index pulse, so no whole revolution";
    return false;
  }
  size_t revolutions = indexes.size() - 1;
  if (revolutions > kMostRevolutions) {
    fit.revolutionsLeftOut = static_cast<uint32_t>(revolutions - kMostRevolutions);
    revolutions = kMostRevolutions;
  }
  out.sampleRate = sampleRate;
  out.track = static_cast<uint8_t>(timeline.cylinder);
  out.side = static_cast<uint8_t>(timeline.head);
  const std::vector<uint64_t>& times = timeline.transitions;
  VrxIntervalWriter writer(sampleRate, timeline.tickHz, indexes.front(), bytes, fit);
  size_t at = firstFrom(times, 0, indexes.front());
  for (size_t r = 1; r <= revolutions; ++r) {
    const size_t end = firstFrom(times, at, indexes[r]);
    out.flux.revolutionLengths.push_back(writer.write(times.data() + at, end - at));
    at = end;
  }
  // Past a record's last countable revolution the rest is not a tail of
  // its last one: leave it out with the revolutions it belongs to.
  const size_t tailEnd = fit.revolutionsLeftOut == 0 ? times.size() : at;
  out.flux.tailLength = writer.write(times.data() + at, tailEnd - at);
  writer.finish();
  out.flux.intervals = std::move(bytes);
  return true;
}

}  // namespace brantor_tools
