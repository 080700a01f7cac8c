#include "flux/vrx_from_timeline.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace brantor_tools {
namespace {

// A VRX record counts its revolutions in one byte.
constexpr size_t kMostRevolutions = 255;
constexpr uint64_t kLongestPiece = 255;

// Ticks of the file's clock to ticks of the VRX clock, rounded half up,
// as long double arithmetic gives them: its 64-bit mantissa keeps even a
// minute's ticks exact to far below a tick. Double arithmetic, several times
// faster, gives the same answer but within a hair of a half tick (its error
// is below 1e-5 ticks for products under 2^32 ticks), so it answers first
// and long double settles those few. Where the ratio of the clocks is a
// short binary fraction (40 MHz to 25 MHz is 5/8) the double product is
// exact and a half tick is a true tie, so double answers every time; so
// does integer arithmetic, in fewer steps, as the ratio's numerator over a
// power of two.
class ClockScale {
 public:
  ClockScale(uint32_t sampleRate, long double tickHz)
      : ratio_(static_cast<long double>(sampleRate) / tickHz),
        quick_(static_cast<double>(ratio_)),
        exactQuick_(static_cast<long double>(quick_) == ratio_ && shortFraction(quick_)) {
    if (exactQuick_) asBinaryFraction(quick_);
  }

  // Whether the scale is numerator() / 2^shift(), exactly: then a tick is
  // (fileTicks * numerator() + half()) >> shift() for any time below
  // kQuickLimit whose tick lies below kQuickTicks.
  bool binary() const { return shift_ >= 0; }
  uint64_t numerator() const { return numerator_; }
  uint64_t half() const { return half_; }
  int shift() const { return shift_; }

  static constexpr uint64_t kQuickLimit = uint64_t{1} << 40;
  static constexpr uint64_t kQuickTicks = uint64_t{1} << 32;

  uint64_t operator()(uint64_t fileTicks) const {
    if (fileTicks < kQuickLimit && shift_ >= 0) {
      const uint64_t ticks = (fileTicks * numerator_ + half_) >> shift_;
      if (ticks < kQuickTicks) return ticks;
      return exact(fileTicks);
    }
    if (fileTicks < kQuickLimit) {
      // Signed: below 2^40 the value is the same, and the conversion one
      // instruction rather than a test and two.
      const double shifted = static_cast<double>(static_cast<int64_t>(fileTicks)) * quick_ + 0.5;
      if (shifted < kQuickProduct) {
        const int64_t ticks = static_cast<int64_t>(shifted);
        if (exactQuick_) return static_cast<uint64_t>(ticks);
        const double above = shifted - static_cast<double>(ticks);
        if (above > kHair && above < 1.0 - kHair) return static_cast<uint64_t>(ticks);
      }
    }
    return exact(fileTicks);
  }

 private:
  static constexpr double kQuickProduct = 4294967296.0;  // 2^32
  // Where double's sum of a product below 2^32 and a half has room for
  // every bit of the fraction, so that integers give what it gives.
  static constexpr int kLongestShift = 20;
  static constexpr double kHair = 1e-4;

  // At most 13 significant bits, so that a product with a time below
  // kQuickLimit fits double's 53.
  static bool shortFraction(double ratio) {
    int exponent = 0;
    const double mantissa = std::frexp(ratio, &exponent);
    const double scaled = std::ldexp(mantissa, 13);
    return scaled == std::floor(scaled);
  }

  // `ratio` as numerator / 2^shift_, where that is exact, the numerator
  // short and the shift small; shift_ stays -1 otherwise.
  void asBinaryFraction(double ratio) {
    int exponent = 0;
    const double mantissa = std::frexp(ratio, &exponent);
    uint64_t numerator = static_cast<uint64_t>(std::ldexp(mantissa, 13));
    int shift = 13 - exponent;
    while (shift > 0 && numerator % 2 == 0) {
      numerator /= 2;
      --shift;
    }
    if (shift < 0 || shift > kLongestShift) return;
    numerator_ = numerator;
    shift_ = shift;
    half_ = shift > 0 ? uint64_t{1} << (shift - 1) : 0;
  }

  uint64_t exact(uint64_t fileTicks) const {
    const long double vrxTicks = static_cast<long double>(fileTicks) * ratio_ + 0.5L;
    if (vrxTicks >= static_cast<long double>(std::numeric_limits<int64_t>::max()))
      return std::numeric_limits<int64_t>::max();
    return static_cast<uint64_t>(static_cast<int64_t>(vrxTicks));
  }

  long double ratio_;
  double quick_;
  bool exactQuick_;
  uint64_t numerator_ = 0;  // below 2^13, so that a product below kQuickLimit fits
  uint64_t half_ = 0;
  int shift_ = -1;
};

// Writes the bytes of transitions [from, to) straight into the record's
// buffer, which holds a byte for every transition still to come: only a
// split interval, rare, may have to grow it. `last` is the VRX time of the
// transition before them.
class IntervalWriter {
 public:
  IntervalWriter(const FluxTimeline& timeline, uint32_t sampleRate, std::vector<uint8_t>& out,
                 VrxFit& fit)
      : times_(timeline.transitions.data()), scale_(sampleRate, timeline.tickHz),
        origin_(timeline.indexes.front()), out_(out), fit_(fit) {}

  // Returns how many bytes it wrote.
  uint32_t write(size_t from, size_t to) {
    if (out_.size() < used_ + (to - from)) out_.resize(used_ + (to - from));
    const size_t start = used_;
    size_t i = from;
    if (scale_.binary()) {
      for (i = writeRuns(i, to); to - i >= kRun; i = writeRuns(i, to)) {
        writeEach(i, i + kRun, to);
        i += kRun;
      }
    }
    writeEach(i, to, to);
    return static_cast<uint32_t>(used_ - start);
  }

  // Cuts the buffer to the bytes written.
  void finish() { out_.resize(used_); }

 private:
  static constexpr size_t kRun = 8;

  // Transitions in runs of eight while every one of a run is an interval of
  // 1 to 255 ticks on a binary scale, as on any track read at a sane
  // clock: no branch inside a run, and the compiler may do a run's lanes at
  // once. A run that is not so is left to writeEach. Returns where it
  // stopped. The bytes of a run are stored before it is checked; a run
  // that fails is written again, over them, by writeEach, and the runs go
  // on after it.
  size_t writeRuns(size_t from, size_t to) {
    const uint64_t* const times = times_;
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
  void writeEach(size_t from, size_t to, size_t end) {
    // Locals: a store through a byte pointer could alter any member, which
    // would then be loaded again for every transition.
    const ClockScale scale = scale_;
    const uint64_t* const times = times_;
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

  const uint64_t* times_;
  ClockScale scale_;
  uint64_t origin_;
  std::vector<uint8_t>& out_;
  VrxFit& fit_;
  uint64_t last_ = 0;  // the first index is tick 0
  size_t used_ = 0;
};

// The first transition at or after `time`: a pulse at the very time of a
// transition comes before it.
size_t firstFrom(const std::vector<uint64_t>& times, size_t from, uint64_t time) {
  return static_cast<size_t>(
      std::lower_bound(times.begin() + static_cast<std::ptrdiff_t>(from), times.end(), time) -
      times.begin());
}

}  // namespace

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
  IntervalWriter writer(timeline, sampleRate, bytes, fit);
  size_t at = firstFrom(times, 0, indexes.front());
  for (size_t r = 1; r <= revolutions; ++r) {
    const size_t end = firstFrom(times, at, indexes[r]);
    out.flux.revolutionLengths.push_back(writer.write(at, end));
    at = end;
  }
  // Past a record's last countable revolution the rest is not a tail of
  // its last one: leave it out with the revolutions it belongs to.
  const size_t tailEnd = fit.revolutionsLeftOut == 0 ? times.size() : at;
  out.flux.tailLength = writer.write(at, tailEnd);
  writer.finish();
  out.flux.intervals = std::move(bytes);
  return true;
}

}  // namespace brantor_tools
