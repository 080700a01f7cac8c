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
// exact and a half tick is a true tie, so double answers every time.
class ClockScale {
 public:
  ClockScale(uint32_t sampleRate, long double tickHz)
      : ratio_(static_cast<long double>(sampleRate) / tickHz),
        quick_(static_cast<double>(ratio_)),
        exactQuick_(static_cast<long double>(quick_) == ratio_ && shortFraction(quick_)) {}

  uint64_t operator()(uint64_t fileTicks) const {
    if (fileTicks < kQuickLimit) {
      const double shifted = static_cast<double>(fileTicks) * quick_ + 0.5;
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
  static constexpr uint64_t kQuickLimit = uint64_t{1} << 40;
  static constexpr double kQuickProduct = 4294967296.0;  // 2^32
  static constexpr double kHair = 1e-4;

  // At most 13 significant bits, so that a product with a time below
  // kQuickLimit fits double's 53.
  static bool shortFraction(double ratio) {
    int exponent = 0;
    const double mantissa = std::frexp(ratio, &exponent);
    const double scaled = std::ldexp(mantissa, 13);
    return scaled == std::floor(scaled);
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
};

// Appends the bytes of transitions [from, to) and returns how many it
// appended. `last` is the VRX time of the transition before them.
class IntervalWriter {
 public:
  IntervalWriter(const FluxTimeline& timeline, uint32_t sampleRate, VrxRecord& out, VrxFit& fit)
      : times_(timeline.transitions), scale_(sampleRate, timeline.tickHz),
        origin_(timeline.indexes.front()), out_(out.flux.intervals), fit_(fit) {}

  uint32_t write(size_t from, size_t to) {
    const size_t before = out_.size();
    for (size_t i = from; i < to; ++i) put(scale_(times_[i] - origin_));
    return static_cast<uint32_t>(out_.size() - before);
  }

 private:
  void put(uint64_t at) {
    if (at <= last_) {
      at = last_ + 1;
      ++fit_.pushedTransitions;
    }
    uint64_t ticks = at - last_;
    last_ = at;
    if (ticks <= kLongestPiece) {
      out_.push_back(static_cast<uint8_t>(ticks));
      return;
    }
    ++fit_.splitIntervals;
    for (; ticks > kLongestPiece; ticks -= kLongestPiece) out_.push_back(kLongestPiece);
    out_.push_back(static_cast<uint8_t>(ticks));
  }

  const std::vector<uint64_t>& times_;
  ClockScale scale_;
  uint64_t origin_;
  std::vector<uint8_t>& out_;
  VrxFit& fit_;
  uint64_t last_ = 0;  // the first index is tick 0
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
  out.flux.intervals.reserve(times.size() + times.size() / 16);
  IntervalWriter writer(timeline, sampleRate, out, fit);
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
  return true;
}

}  // namespace brantor_tools
