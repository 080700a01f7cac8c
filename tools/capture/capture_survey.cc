#include "capture/capture_survey.h"

#include <cmath>
#include <iostream>
#include <map>
#include <numeric>

namespace brantor_tools {
namespace {

constexpr double kDoubleDensityCell = 2e-6;
constexpr double kHighDensityCell = 1e-6;
// Halfway between 300 and 360 rpm.
constexpr double kRpmBoundary = 330.0;

double secondsOf(std::span<const uint8_t> intervals, uint32_t sampleRate) {
  const uint64_t ticks = std::accumulate(intervals.begin(), intervals.end(), uint64_t{0});
  return sampleRate > 0 ? static_cast<double>(ticks) / sampleRate : 0.0;
}

}  // namespace

SideSurvey surveySide(const VrxRecord& record) {
  SideSurvey s;
  s.track = record.track;
  s.side = record.side;
  s.sampleRate = record.sampleRate;
  const size_t revolutions = record.flux.revolutionLengths.size();
  for (size_t r = 0; r < revolutions; ++r)
    s.revolutionSeconds.push_back(secondsOf(stretchOf(record.flux, r), s.sampleRate));
  s.tailSeconds = secondsOf(stretchOf(record.flux, revolutions), s.sampleRate);
  s.histogram.add(record.flux.intervals);
  s.fit = findMfmPeaks(s.histogram);
  return s;
}

bool surveyCapture(const std::vector<uint8_t>& file, std::vector<SideSurvey>& out) {
  out.clear();
  std::vector<VrxRecord> records;
  if (!parseVrx(file, records, VrxTail::kShortPieceIgnored)) return false;
  if (records.empty()) {
    std::cerr << "vrx: the file holds no record\n";
    return false;
  }
  std::map<uint32_t, size_t> lastOfSide;  // by track * 2 + side
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].side > 1) {
      std::cerr << "vrx: record " << i + 1 << " has side " << unsigned{records[i].side}
                << "; the converter refuses such a file\n";
      return false;
    }
    lastOfSide[records[i].track * 2u + records[i].side] = i;
  }
  for (const auto& [slot, index] : lastOfSide) out.push_back(surveySide(records[index]));
  return true;
}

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
