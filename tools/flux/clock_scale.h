// Ticks of one clock to ticks of another, for putting a flux file's times
// on a VRX sample clock.
#ifndef TOOLS_FLUX_CLOCK_SCALE_H_
#define TOOLS_FLUX_CLOCK_SCALE_H_

#include <cmath>
#include <cstdint>
#include <limits>

namespace brantor_tools {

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
  // The double answer: a time below kQuickLimit falls on tick
  // floor(time * quick() + 0.5) when that sum lies below kQuickProduct and
  // its fraction more than kHair from a whole tick.
  double quick() const { return quick_; }
  static constexpr double kQuickProduct = 4294967296.0;  // 2^32
  static constexpr double kHair = 1e-4;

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
  // Where double's sum of a product below 2^32 and a half has room for
  // every bit of the fraction, so that integers give what it gives.
  static constexpr int kLongestShift = 20;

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

}  // namespace brantor_tools

#endif  // TOOLS_FLUX_CLOCK_SCALE_H_
