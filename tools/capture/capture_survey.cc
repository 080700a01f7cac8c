/*
 * Measures the flux of each side in a capture: the time of each revolution, a histogram of the
 * intervals and the MFM peaks fitted to it. surveyCapture has readCaptureRecords pick one record
 * for each track and side, then passes each to surveySide; both forms of that end in
 * surveyStretches. The functions at the end turn a revolution's time into a speed and a cell's
 * length into a density.
 */
#include "capture/capture_survey.h"

#include <cassert>
#include <cmath>
#include <iostream>
#include <map>
#include <numeric>

#include "base/tool_messages.h"

namespace brantor_tools {
namespace {

constexpr double kDoubleDensityCell = 2e-6;
constexpr double kHighDensityCell = 1e-6;
// Halfway between 300 and 360 rpm.
constexpr double kRpmBoundary = 330.0;

// Each stretch's intervals are read once: its histogram gives its time too.
// Whatever follows the tail in `intervals` is counted in the histogram only.
SideSurvey surveyStretches(uint8_t track, uint8_t side, uint32_t sampleRate,
                           const std::vector<uint32_t>& revolutionLengths, uint32_t tailLength,
                           std::span<const uint8_t> intervals) {
  SideSurvey s;
  s.track = track;
  s.side = side;
  s.sampleRate = sampleRate;
  // A sample rate of 0 gives times of 0 instead of a division by zero.
  const auto seconds = [sampleRate](const IntervalHistogram& h) {
    return sampleRate > 0 ? static_cast<double>(h.ticks()) / sampleRate : 0.0;
  };
  size_t at = 0;
  // Each call takes up where the last one stopped, so the revolutions must be read in order and
  // the tail after them. With lengths 100 and 90, a tail of 10 and 205 bytes, the stretches start
  // at 0, 100 and 190, and 5 bytes are left over. The lengths together must not exceed the bytes,
  // as subspan does not check.
  const auto next = [&at, &intervals](size_t length) {
    const std::span<const uint8_t> stretch = intervals.subspan(at, length);
    at += length;
    IntervalHistogram h;
    h.add(stretch);
    return h;
  };
  for (uint32_t length : revolutionLengths) {
    const IntervalHistogram revolution = next(length);
    s.revolutionSeconds.push_back(seconds(revolution));
    s.histogram.add(revolution);
  }
  const IntervalHistogram tail = next(tailLength);
  s.tailSeconds = seconds(tail);
  s.histogram.add(tail);
  s.histogram.add(intervals.subspan(at));
  s.fit = findMfmPeaks(s.histogram);
  return s;
}

}  // namespace

SideSurvey surveySide(const VrxRecord& record) {
  const FluxCapture& flux = record.flux;
  // As stretchOf requires.
  assert(std::accumulate(flux.revolutionLengths.begin(), flux.revolutionLengths.end(),
                         uint64_t{flux.tailLength}) <= flux.intervals.size());
  return surveyStretches(record.track, record.side, record.sampleRate, flux.revolutionLengths,
                         flux.tailLength, flux.intervals);
}

SideSurvey surveySide(const VrxRecordView& record) {
  return surveyStretches(record.track, record.side, record.sampleRate, record.revolutionLengths,
                         record.tailLength, record.intervals);
}

bool readCaptureRecords(std::span<const uint8_t> file, std::vector<VrxRecordView>& records) {
  records.clear();
  std::vector<VrxRecordView> views;
  if (!parseVrxViews(file, views, VrxTail::kShortPieceIgnored)) return false;
  if (views.empty()) {
    ToolLine() << "the VRX file holds no record";
    return false;
  }
  std::map<uint32_t, size_t> lastOfSide;  // by track * 2 + side
  for (size_t i = 0; i < views.size(); ++i) {
    // Tested before the slot is worked out: side 2 of track 40 would give 82, the slot of track
    // 41, side 0. A bad side fails the file even in a record that a later one would replace.
    if (views[i].side > 1) {
      ToolLine() << "VRX record " << i + 1 << " has side " << unsigned{views[i].side}
                 << "; the converter refuses such a file";
      return false;
    }
    // A later record of the same track and side replaces the earlier one.
    lastOfSide[views[i].track * 2u + views[i].side] = i;
  }
  // The map yields the records by track, then side, whatever their order in the file. Each index
  // occurs once, so no view is moved from twice.
  for (const auto& [slot, index] : lastOfSide) records.push_back(std::move(views[index]));
  return true;
}

bool surveyCapture(std::span<const uint8_t> file, std::vector<SideSurvey>& out,
                   std::vector<VrxRecordView>* records) {
  out.clear();
  std::vector<VrxRecordView> views;
  if (!readCaptureRecords(file, views)) {
    if (records != nullptr) records->clear();
    return false;
  }
  for (const VrxRecordView& view : views) out.push_back(surveySide(view));
  // Moved only after the surveys are made from the views; entry i of `records` belongs to entry i
  // of `out`.
  if (records != nullptr) *records = std::move(views);
  return true;
}

// `seconds` must be above 0. The error is a signed fraction of the nearer nominal speed: 0.17 s
// gives about 352.9 rpm, taken as 360, and an error of about -0.02.
SpeedReading readSpeed(double seconds) {
  SpeedReading r;
  r.rpm = 60.0 / seconds;
  r.nominalRpm = r.rpm < kRpmBoundary ? 300 : 360;
  r.error = r.rpm / r.nominalRpm - 1.0;
  return r;
}

Density densityOf(double cellSeconds) {
  // The boundary is the geometric middle: a speed error is a ratio.
  return cellSeconds < std::sqrt(kDoubleDensityCell * kHighDensityCell) ? Density::kHigh
                                                                          : Density::kDouble;
}

const char* densityName(Density density) { return density == Density::kHigh ? "HD" : "DD"; }

double usualWindow(Density density) {
  return density == Density::kHigh ? kHighDensityCell : kDoubleDensityCell;
}

}  // namespace brantor_tools
