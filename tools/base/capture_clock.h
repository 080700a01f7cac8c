// The clocks flux is counted by. Every capture device samples somewhere
// between these: the slowest boards count MFM's microsecond cells in a
// handful of ticks, the fastest run at some tens of MHz. A clock outside
// them is a mistyped option or a damaged file, and would move every
// transition (too slow) or spread each interval over many VRX bytes (too
// fast).
#ifndef TOOLS_BASE_CAPTURE_CLOCK_H_
#define TOOLS_BASE_CAPTURE_CLOCK_H_

namespace brantor_tools {

inline constexpr long double kSlowestCaptureHz = 1e6L;
inline constexpr long double kFastestCaptureHz = 200e6L;

inline bool isCaptureClock(long double hz) {
  return hz >= kSlowestCaptureHz && hz <= kFastestCaptureHz;
}

}  // namespace brantor_tools

#endif  // TOOLS_BASE_CAPTURE_CLOCK_H_
