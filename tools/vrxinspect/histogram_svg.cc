/*
 * Draws the interval histogram of a capture as an SVG, with its MFM peaks and the cell boundaries
 * of the usual and recommended windows. The axis length is chosen first, because it decides which
 * intervals are binned and which are merely counted as beyond it. The tallest bin then sets the
 * vertical scale, and a Plot carries both scales to the drawing steps. Those run from back to
 * front, since later SVG elements cover earlier ones.
 */
#include "vrxinspect/histogram_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>

#include "pictures/svg_writer.h"

namespace brantor_tools {
namespace {

constexpr double kWidth = 900.0, kHeight = 500.0;
// The plot area; the margins hold the titles, the axis labels and notes.
constexpr double kLeft = 80.0, kRight = 870.0, kTop = 70.0, kBottom = 420.0;
// Four cells and a half: the last boundary of MFM, with room after it.
constexpr double kShownCells = 5.5;
// The hex escape ends after B5 because "s" is no hex digit; a letter from a to f there would be
// taken into it.
const std::string kMicro = "\xC2\xB5s";  // UTF-8 micro sign
const std::string kBarColour = "#4a6fa5";
const std::string kUsualColour = "#d62728";
const std::string kWindowColour = "#2ca02c";
const std::string kPeakColour = "#333333";

// Counts by bin of one tick at the fastest sample rate; a map, since
// hostile captures may mix rates that would need billions of empty bins.
struct Bins {
  // Width of one bin; collect replaces it once it knows a sample rate.
  double seconds = 1.0;
  std::map<int64_t, uint64_t> counts;
  uint64_t beyond = 0;  // intervals longer than the axis
  // The highest count in a single bin, from which the vertical axis is scaled.
  uint64_t largest = 0;
};

std::string number(double value, int decimals) {
  std::ostringstream s;
  s.setf(std::ios::fixed);
  s.precision(decimals);
  s << value;
  return s.str();
}

std::string micros(double seconds) { return number(seconds * 1e6, 3) + " " + kMicro; }

// The window as short as it reads: 2 us, 1.8182 us.
std::string windowMicros(double seconds) {
  // Four decimals guarantee a point in the text, so stripping zeros stops there at the latest:
  // "10.0000" becomes "10." and then "10", never "1".
  std::string text = number(seconds * 1e6, 4);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text + " " + kMicro;
}

// Longest interval that was counted at all, or 0 when there is none. Sides without a sample rate
// are passed over, as their ticks have no length.
double longestSeconds(const std::vector<SideSurvey>& sides) {
  double longest = 0.0;
  for (const SideSurvey& s : sides)
    for (size_t t = 1; t < s.histogram.counts.size() && s.sampleRate > 0; ++t)
      if (s.histogram.counts[t] > 0) longest = std::max(longest, s.ticksToSeconds(double(t)));
  return longest;
}

// With a window found, the larger of the two sets the length, so the boundaries of both fit: at 2
// us the axis is 11 us long and the last boundary lies at 9. Otherwise the longest interval gets
// 5% of room, and an empty capture falls back to the usual double density window.
double axisSeconds(const std::vector<SideSurvey>& sides, const WindowChoice& choice) {
  if (choice.found)
    return kShownCells * std::max(choice.windowSeconds, usualWindow(choice.density));
  const double longest = longestSeconds(sides);
  return longest > 0.0 ? 1.05 * longest : kShownCells * usualWindow(Density::kDouble);
}

Bins collect(const std::vector<SideSurvey>& sides, double axis) {
  Bins bins;
  uint32_t fastest = 0;
  for (const SideSurvey& s : sides) fastest = std::max(fastest, s.sampleRate);
  // Without a sample rate there is no bin width, so the bins stay empty.
  if (fastest == 0) return bins;
  bins.seconds = 1.0 / fastest;
  for (const SideSurvey& s : sides) {
    if (s.sampleRate == 0) continue;
    // Tick 0 is left out, as in longestSeconds.
    for (size_t t = 1; t < s.histogram.counts.size(); ++t) {
      const uint64_t n = s.histogram.counts[t];
      const double seconds = s.ticksToSeconds(double(t));
      if (n == 0) continue;
      if (seconds > axis) bins.beyond += n;
      else bins.counts[std::llround(seconds / bins.seconds)] += n;
    }
  }
  for (const auto& [bin, n] : bins.counts) bins.largest = std::max(bins.largest, n);
  return bins;
}

// 1, 2 or 5 times a power of ten, at least `rough`.
double niceStep(double rough) {
  // `rough` must be above zero for the logarithm. 1.1 has the power 1 and gives 2; 0.7 has the
  // power 0.1, passes 0.1, 0.2 and 0.5, and gives 1.
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (double m : {1.0, 2.0, 5.0})
    if (m * power >= rough) return m * power;
  return 10.0 * power;
}

// Holds the two scales and the picture being built. Both scales are divisors, so they must be
// above zero.
class Plot {
 public:
  Plot(double axisSeconds, double topCount)
      : axis_(axisSeconds), top_(topCount), svg_(kWidth, kHeight) {}

  double x(double seconds) const { return kLeft + (kRight - kLeft) * seconds / axis_; }
  // SVG's y grows downwards, so counts are subtracted from the bottom: 0 lies at 420 and the top
  // count at 70.
  double y(double count) const { return kBottom - (kBottom - kTop) * count / top_; }
  double axis() const { return axis_; }
  double top() const { return top_; }
  SvgWriter& svg() { return svg_; }

 private:
  double axis_;
  double top_;
  SvgWriter svg_;
};

void drawAxes(Plot& p) {
  SvgWriter& svg = p.svg();
  // Aims at no more than about ten steps: an 11 us axis asks for 1.1 and gets a mark every 2 us.
  const double xStep = niceStep(p.axis() * 1e6 / 10.0);
  // The small allowance keeps the last mark when repeated adding has overshot the end slightly.
  for (double us = 0.0; us <= p.axis() * 1e6 + 1e-9; us += xStep) {
    const double x = p.x(us * 1e-6);
    svg.line(x, kBottom, x, kBottom + 5, "#000000", 1);
    svg.text(x, kBottom + 18, number(us, xStep < 1.0 ? 1 : 0), 11, "#000000", SvgExtras().withAnchor("middle"));
  }
  const double yStep = niceStep(p.top() / 5.0);
  for (double n = 0.0; n <= p.top() + 1e-9; n += yStep) {
    const double y = p.y(n);
    svg.line(kLeft - 5, y, kRight, y, "#e0e0e0", 1);
    svg.text(kLeft - 8, y + 4, number(n, 0), 11, "#000000", SvgExtras().withAnchor("end"));
  }
  svg.line(kLeft, kBottom, kRight, kBottom, "#000000", 1);
  svg.line(kLeft, kTop, kLeft, kBottom, "#000000", 1);
  svg.text((kLeft + kRight) / 2, kBottom + 40, "interval length (" + kMicro + ")", 13, "#000000",
           SvgExtras().withId("x-label").withAnchor("middle"));
  const double yMiddle = (kTop + kBottom) / 2;
  svg.text(22, yMiddle, "intervals counted", 13, "#000000",
           SvgExtras().withId("y-label").withAnchor("middle").withTransform(
               "rotate(-90 22 " + number(yMiddle, 2) + ")"));
}

void drawBars(Plot& p, const Bins& bins) {
  for (const auto& [bin, n] : bins.counts) {
    // A bin is centred on its time: bin 200 of 20 ns runs from 3.99 to 4.01 us. The minimum width
    // of 0.8 keeps bars visible when a bin is narrower than that.
    const double x0 = p.x((double(bin) - 0.5) * bins.seconds);
    const double x1 = p.x((double(bin) + 0.5) * bins.seconds);
    const double y = p.y(double(n));
    p.svg().rect(x0, y, std::max(x1 - x0, 0.8), kBottom - y, kBarColour);
  }
}

// The lines between 1 and 2, ..., 4 and 5 cells: an interval left of the
// first or right of the last is no MFM interval to the decoder.
void drawBoundaries(Plot& p, double window, const std::string& name, const std::string& colour,
                    const std::string& dash) {
  for (double at : {1.5, 2.5, 3.5, 4.5}) {
    // A 2 us window puts the lines at 3, 5, 7 and 9 us. Those past the axis are skipped, which can
    // happen when no window was found and the axis follows the data.
    const double seconds = at * window;
    if (seconds > p.axis()) continue;
    const std::string cells = number(at - 0.5, 0) + " and " + number(at + 0.5, 0);
    p.svg().line(p.x(seconds), kTop, p.x(seconds), kBottom, colour, 2,
                 SvgExtras()
                     .withId(name + "-" + number(at, 1))
                     .withTitle(name + " window " + windowMicros(window) + ": between " +
                                cells + " cells at " + micros(seconds))
                     .withDash(dash));
  }
}

// Median over the sides that have this peak, so a few odd sides do not move the line. Returns 0
// when no side has it.
double medianPeakSeconds(const std::vector<SideSurvey>& sides, size_t peak) {
  std::vector<double> at;
  for (const SideSurvey& s : sides)
    if (s.hasPeaks() && s.fit.peaks[peak].count > 0)
      at.push_back(s.ticksToSeconds(s.fit.peaks[peak].meanTicks));
  if (at.empty()) return 0.0;
  // Only the middle element needs its sorted place. With an even number of sides the upper of the
  // two middle values is taken: index 2 of four.
  std::nth_element(at.begin(), at.begin() + static_cast<std::ptrdiff_t>(at.size() / 2), at.end());
  return at[at.size() / 2];
}

void drawPeaks(Plot& p, const std::vector<SideSurvey>& sides) {
  // Index 0 is the 2-cell peak and index 2 the 4-cell one, hence the + 2 in the label.
  for (size_t peak = 0; peak < 3; ++peak) {
    const double seconds = medianPeakSeconds(sides, peak);
    // Written as a negated test so that a NaN is skipped along with the 0 that means no peak.
    if (!(seconds > 0.0) || seconds > p.axis()) continue;
    const std::string cells = std::to_string(peak + 2);
    p.svg().line(p.x(seconds), kTop, p.x(seconds), kBottom, kPeakColour, 1,
                 SvgExtras()
                     .withId("peak-" + cells)
                     .withTitle(cells + "-cell peak at " + micros(seconds))
                     .withDash("2 3"));
    p.svg().text(p.x(seconds), kTop - 6, cells + " cells", 11, kPeakColour, SvgExtras().withAnchor("middle"));
  }
}

void drawLegend(Plot& p, const WindowChoice& choice, double usual, double recommended) {
  struct Entry {
    std::string colour, text;
  };
  std::vector<Entry> entries = {{kBarColour, "intervals"}, {kPeakColour, "MFM peaks"}};
  entries.push_back({kUsualColour, "usual " + std::string(densityName(choice.density)) +
                                       " window " + windowMicros(usual) + ": cell boundaries"});
  if (choice.found)
    entries.push_back(
        {kWindowColour, "recommended window " + windowMicros(recommended) +
                            ": cell boundaries"});
  double y = kTop + 8;
  // A white box keeps the boundary lines behind it from crossing the text.
  p.svg().rect(kRight - 306, y - 4, 302, 16.0 * entries.size() + 4, "#ffffff", {}, "#cccccc");
  for (const Entry& e : entries) {
    p.svg().rect(kRight - 300, y, 14, 10, e.colour);
    p.svg().text(kRight - 280, y + 9, e.text, 11);
    y += 16;
  }
}

std::string subtitle(const WindowChoice& choice, const Bins& bins, double usual,
                     double recommended) {
  uint64_t shown = 0;
  for (const auto& [bin, n] : bins.counts) shown += n;
  // The total includes the intervals beyond the axis, so it covers more than the bars show.
  std::string text = std::to_string(shown + bins.beyond) + " intervals; ";
  // Returns before the division below, which needs a window that was found.
  if (!choice.found) return text + "no MFM peaks, so no window to recommend";
  // The percentage is measured against the peaks' window, not the recommended one, which may
  // differ: a usual 2 us against 1.8182 us is 10.0% off.
  return text + "recommended window " + windowMicros(recommended) + " (" +
         densityName(choice.density) + "; the usual " + windowMicros(usual) + " is " +
         number(100.0 * std::fabs(usual / choice.windowSeconds - 1.0), 1) + "% off the cell)";
}

}  // namespace

std::string histogramSvg(const std::string& captureName, const std::string& what,
                         const std::vector<SideSurvey>& sides, const WindowChoice& choice,
                         double recommended) {
  const double axis = axisSeconds(sides, choice);
  const Bins bins = collect(sides, axis);
  const double usual = usualWindow(choice.density);
  // Makes the top exactly five round steps, so drawAxes finds the same step again: a largest bin
  // of 1234 asks for 246.8, gets 500, and the axis ends at 2500. The floor of 1 keeps the scale
  // above zero when there are no bars.
  Plot plot(axis, niceStep(std::max<double>(1.0, double(bins.largest)) / 5.0) * 5.0);
  SvgWriter& svg = plot.svg();
  svg.text(kLeft, 26, "Flux intervals of " + captureName + ", " + what, 16, "#000000",
           SvgExtras().withId("title").withWeight("bold"));
  svg.text(kLeft, 46, subtitle(choice, bins, usual, recommended), 12, "#000000", SvgExtras().withId("subtitle"));
  drawAxes(plot);
  drawBars(plot, bins);
  drawPeaks(plot, sides);
  // The solid lines go first and the dashed usual ones over them, so both colours still show where
  // the two windows coincide.
  if (choice.found) drawBoundaries(plot, recommended, "recommended", kWindowColour, "");
  drawBoundaries(plot, usual, "usual", kUsualColour, "6 4");
  drawLegend(plot, choice, usual, recommended);
  if (bins.beyond > 0)
    svg.text(kRight, kBottom + 60,
             std::to_string(bins.beyond) + " longer intervals beyond " + micros(axis) +
                 " not shown",
             11, "#555555", SvgExtras().withId("beyond").withAnchor("end"));
  return svg.finish();
}

}  // namespace brantor_tools
