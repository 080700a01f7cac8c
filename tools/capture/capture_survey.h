// What a capture's track sides show before any decoding: how long each
// revolution took, and the interval histogram with its MFM peaks.
#ifndef TOOLS_CAPTURE_CAPTURE_SURVEY_H_
#define TOOLS_CAPTURE_CAPTURE_SURVEY_H_

#include <cstdint>
#include <vector>

#include "capture/interval_histogram.h"
#include "capture/mfm_peaks.h"
#include "capture/vrx_file.h"

namespace brantor_tools {

enum class Density { kDouble, kHigh };

struct SideSurvey {
  uint8_t track = 0;
  uint8_t side = 0;
  uint32_t sampleRate = 0;
  std::vector<double> revolutionSeconds;  // index to index
  double tailSeconds = 0.0;
  IntervalHistogram histogram;  // every revolution and the tail
  PeakFit fit;

  // The fit is usable: peaks found and a sample rate to turn ticks into time.
  bool hasPeaks() const { return fit.found && sampleRate > 0; }
  // REQUIRES: hasPeaks().
  double cellSeconds() const { return fit.cellTicks / sampleRate; }
  double ticksToSeconds(double ticks) const { return ticks / sampleRate; }
};

SideSurvey surveySide(const VrxRecord& record);
SideSurvey surveySide(const VrxRecordView& record);

// The record of every side of a capture file's bytes as the converter
// reads the file: a piece after the last record too short for a header is
// ignored, a side byte above 1 fails the file, and a later record of a side
// replaces an earlier one. Sides come in track order, side 0 first. Prints
// what is wrong and returns false when the file cannot be read as a
// capture, or holds no record.
bool readCaptureRecords(std::span<const uint8_t> file, std::vector<VrxRecordView>& records);

// Surveys every side readCaptureRecords reads, and prints as it does.
// `records`, when given, receives the record each side was surveyed from.
bool surveyCapture(std::span<const uint8_t> file, std::vector<SideSurvey>& out,
                   std::vector<VrxRecordView>* records = nullptr);

// A revolution's time against the nearer of the two usual speeds: 300 rpm,
// and 360 rpm of 5.25" high-density drives.
struct SpeedReading {
  double rpm = 0.0;
  uint32_t nominalRpm = 300;
  double error = 0.0;  // fraction, + is fast
};

// REQUIRES: seconds > 0.
SpeedReading readSpeed(double seconds);

// Double density writes 2 us cells, high density 1 us ones; a drive's speed
// moves them by some percent, never by half.
Density densityOf(double cellSeconds);
const char* densityName(Density density);
// The window that suits a disk of that density turning at its nominal speed.
double usualWindow(Density density);

}  // namespace brantor_tools

#endif  // TOOLS_CAPTURE_CAPTURE_SURVEY_H_
