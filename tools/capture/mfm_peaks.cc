#include "capture/mfm_peaks.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace brantor_tools {
namespace {

constexpr uint32_t kFirstPeak = 2;
constexpr uint32_t kLastPeak = 4;
// Below this the 2-cell peak is 3 ticks wide apart from the 3-cell one and
// quantization alone decides where the peaks seem to be.
constexpr double kShortestCell = 1.5;
// The 4-cell peak still fits in one byte of ticks.
constexpr double kLongestCell = 255.0 / 4.0;
// Steps of 0.2 %: the score's peak is a quarter cell wide, about 6 % of c
// at the 4-cell peak, so no maximum falls between two steps.
constexpr double kSearchStep = 1.002;
// Half-width of a peak in the score, in cells.
constexpr double kScoreReach = 0.25;
// Half-width of the stretch a peak's centre is taken over: wide enough for
// the wow and jitter of a usable capture, narrow enough to leave most of an
// unformatted stretch's random intervals out.
constexpr double kCentreReach = 0.35;
constexpr int kRefinements = 8;
// Fewer intervals than this tell nothing: a formatted track holds tens of
// thousands.
constexpr uint64_t kFewestIntervals = 100;
// Flux with MFM peaks has far more intervals on them than between them;
// noise has about as many in either.
constexpr uint64_t kPeakContrast = 4;
// Every formatted track has 2- and 3-cell intervals (gaps, sync marks);
// a constant tone has only one of them.
constexpr double kSmallestPeakShare = 0.01;

// The lengths that occur, shortest first, with how often: a histogram of
// MFM holds a few dozen of its 256, and the search below scores each of
// some 1,900 cell times over them.
struct Occurring {
  std::vector<uint32_t> ticks;
  std::vector<uint64_t> counts;
};

Occurring occurring(const IntervalHistogram& h) {
  Occurring o;
  for (size_t t = 0; t < h.counts.size(); ++t) {
    if (h.counts[t] == 0) continue;
    o.ticks.push_back(static_cast<uint32_t>(t));
    o.counts.push_back(h.counts[t]);
  }
  return o;
}

// std::round of a positive number below 2^63, without the library call the
// search would otherwise make some 30,000 times a side: x minus its whole
// part is exact, so the comparison with one half is too.
double roundPositive(double x) {
  const auto whole = static_cast<double>(static_cast<int64_t>(x));
  return x - whole >= 0.5 ? whole + 1.0 : whole;
}

// How well `cell` lines the intervals up with the peaks: each interval
// counts up to 1, the closer to a whole 2, 3 or 4 cells the more.
double score(const Occurring& o, double cell) {
  const auto first = static_cast<size_t>(std::ceil((kFirstPeak - kScoreReach) * cell));
  const auto last = static_cast<size_t>(std::floor((kLastPeak + kScoreReach) * cell));
  double sum = 0.0;
  for (size_t i = 0; i < o.ticks.size() && o.ticks[i] <= last; ++i) {
    const size_t t = o.ticks[i];
    if (t < first) continue;
    const double cells = static_cast<double>(t) / cell;
    const double off = (cells - roundPositive(cells)) / kScoreReach;
    if (off * off < 1.0) sum += static_cast<double>(o.counts[i]) * (1.0 - off * off);
  }
  return sum;
}

double coarseCell(const IntervalHistogram& h) {
  const Occurring o = occurring(h);
  double best = kShortestCell;
  double bestScore = -1.0;
  for (double cell = kShortestCell; cell <= kLongestCell; cell *= kSearchStep) {
    const double s = score(o, cell);
    if (s > bestScore) {
      bestScore = s;
      best = cell;
    }
  }
  return best;
}

// Tick range [first, last] within `reach` cells of `cells` cells.
void span(double cell, double cells, double reach, size_t& first, size_t& last) {
  first = static_cast<size_t>(std::max(1.0, std::ceil((cells - reach) * cell)));
  last = static_cast<size_t>(std::min(255.0, std::floor((cells + reach) * cell)));
}

// Least squares through the origin over the peak centres, each weighted by
// its intervals: the cell that puts the centres nearest 2c, 3c and 4c.
double refineCell(const IntervalHistogram& h, double cell) {
  for (int round = 0; round < kRefinements; ++round) {
    double weighted = 0.0, squares = 0.0;
    for (uint32_t k = kFirstPeak; k <= kLastPeak; ++k) {
      size_t first = 0, last = 0;
      span(cell, k, kCentreReach, first, last);
      for (size_t t = first; t <= last; ++t) {
        weighted += static_cast<double>(h.counts[t]) * k * static_cast<double>(t);
        squares += static_cast<double>(h.counts[t]) * k * k;
      }
    }
    if (squares == 0.0) break;
    cell = weighted / squares;
  }
  return cell;
}

void describePeaks(const IntervalHistogram& h, PeakFit& fit) {
  const double cell = fit.cellTicks;
  for (uint32_t k = kFirstPeak; k <= kLastPeak; ++k) {
    MfmPeak& peak = fit.peaks[k - kFirstPeak];
    peak.cells = k;
    size_t first = 0, last = 0;
    double ticks = 0.0;
    uint64_t near = 0;
    span(cell, k, kCentreReach, first, last);
    for (size_t t = first; t <= last; ++t) {
      ticks += static_cast<double>(h.counts[t]) * static_cast<double>(t);
      near += h.counts[t];
    }
    peak.meanTicks = near > 0 ? ticks / static_cast<double>(near) : k * cell;
    for (size_t t = 1; t < h.counts.size(); ++t) {
      const double cells = static_cast<double>(t) / cell;
      if (cells >= k - 0.5 && cells < k + 0.5) peak.count += h.counts[t];
      if (cells < kFirstPeak - 0.5 || cells >= kLastPeak + 0.5) continue;
      if (std::fabs(cells - k) <= kScoreReach) fit.onPeaks += h.counts[t];
      else if (std::fabs(cells - k) < 0.5) fit.between += h.counts[t];
    }
  }
}

bool looksLikeMfm(const PeakFit& fit) {
  if (fit.intervals < kFewestIntervals || fit.onPeaks < kPeakContrast * fit.between) return false;
  const double smallest = kSmallestPeakShare * static_cast<double>(fit.onPeaks);
  return static_cast<double>(fit.peaks[0].count) >= smallest &&
         static_cast<double>(fit.peaks[1].count) >= smallest;
}

}  // namespace

PeakFit findMfmPeaks(const IntervalHistogram& histogram) {
  PeakFit fit;
  fit.intervals = histogram.total() - histogram.counts[0];
  if (fit.intervals == 0) return fit;
  fit.cellTicks = refineCell(histogram, coarseCell(histogram));
  describePeaks(histogram, fit);
  fit.found = looksLikeMfm(fit);
  return fit;
}

}  // namespace brantor_tools
