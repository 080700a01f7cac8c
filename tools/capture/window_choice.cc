#include "capture/window_choice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace brantor_tools {
namespace {

constexpr int kSignificantDigits = 5;
// The chosen window misreads more than this share of the peaks' intervals
// only where the peaks are noisy: a clean side misreads none.
constexpr double kNoisyMisread = 0.001;
// A clean side has all but a few in ten thousand of its intervals on the
// peaks, jitter and a drive's wow included; measured on synthesized HD
// disks, the peaks' window read fewer sectors than the usual one only with
// several percent off them (jitter of 80 ns with 5 % wow: 10 %).
constexpr double kNoisyOffPeaks = 0.01;

struct Misread {
  uint64_t wrong = 0;
  uint64_t counted = 0;
};

Misread misreadCounts(const SideSurvey& side, float window) {
  Misread m;
  const double cell = side.fit.cellTicks;
  for (size_t t = 1; t < side.histogram.counts.size(); ++t) {
    const uint64_t n = side.histogram.counts[t];
    const double cells = static_cast<double>(t) / cell;
    if (n == 0 || cells < 1.5 || cells >= 4.5) continue;
    m.counted += n;
    const auto expected = static_cast<uint64_t>(std::floor(cells + 0.5));
    if (countedCells(static_cast<uint8_t>(t), side.sampleRate, window) != expected) m.wrong += n;
  }
  return m;
}

// The sides listed as differing get advice of their own: what follows is
// over the sides with peaks that are not.
bool listedAsDiffering(const WindowChoice& choice, size_t index) {
  return std::any_of(choice.differing.begin(), choice.differing.end(),
                     [index](const DifferingSide& d) { return d.index == index; });
}

double offPeaksOverSides(const std::vector<SideSurvey>& sides, const WindowChoice& choice) {
  uint64_t off = 0, counted = 0;
  for (size_t i = 0; i < sides.size(); ++i) {
    if (!sides[i].hasPeaks() || listedAsDiffering(choice, i)) continue;
    off += sides[i].fit.between;
    counted += sides[i].fit.between + sides[i].fit.onPeaks;
  }
  return counted > 0 ? static_cast<double>(off) / static_cast<double>(counted) : 0.0;
}

double misreadOverSides(const std::vector<SideSurvey>& sides, const WindowChoice& choice,
                        float window) {
  Misread all;
  for (size_t i = 0; i < sides.size(); ++i) {
    if (!sides[i].hasPeaks() || listedAsDiffering(choice, i)) continue;
    const Misread m = misreadCounts(sides[i], window);
    all.wrong += m.wrong;
    all.counted += m.counted;
  }
  return all.counted > 0 ? static_cast<double>(all.wrong) / static_cast<double>(all.counted) : 0.0;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

void findDiffering(const std::vector<SideSurvey>& sides, WindowChoice& choice) {
  for (size_t i = 0; i < sides.size(); ++i) {
    if (!sides[i].hasPeaks()) {
      choice.differing.push_back(DifferingSide{i, true, 0.0});
      continue;
    }
    const double off = sides[i].cellSeconds() / choice.windowSeconds - 1.0;
    if (std::fabs(off) > kDifferingCell) choice.differing.push_back(DifferingSide{i, false, off});
  }
}

}  // namespace

WindowChoice chooseWindow(const std::vector<SideSurvey>& sides) {
  std::vector<double> cells;
  for (const SideSurvey& side : sides)
    if (side.hasPeaks()) cells.push_back(side.cellSeconds());
  if (cells.empty()) {
    WindowChoice choice;
    for (size_t i = 0; i < sides.size(); ++i) choice.differing.push_back(DifferingSide{i, true, 0.0});
    return choice;
  }
  return windowOver(sides, windowText(median(cells)));
}

WindowChoice windowOver(const std::vector<SideSurvey>& sides, const std::string& text) {
  WindowChoice choice;
  std::vector<double> cells;
  for (const SideSurvey& side : sides)
    if (side.hasPeaks()) cells.push_back(side.cellSeconds());
  if (cells.empty()) return chooseWindow(sides);
  choice.found = true;
  choice.sidesWithPeaks = cells.size();
  choice.cellLow = *std::min_element(cells.begin(), cells.end());
  choice.cellHigh = *std::max_element(cells.begin(), cells.end());
  choice.text = text;
  choice.windowSeconds = std::strtod(choice.text.c_str(), nullptr);
  choice.density = densityOf(choice.windowSeconds);
  findDiffering(sides, choice);
  choice.misreadChosen =
      misreadOverSides(sides, choice, static_cast<float>(choice.windowSeconds));
  choice.misreadUsual =
      misreadOverSides(sides, choice, static_cast<float>(usualWindow(choice.density)));
  choice.offPeaks = offPeaksOverSides(sides, choice);
  return choice;
}

bool worthReadingBoth(const WindowChoice& choice) {
  if (!choice.found || choice.text == windowText(usualWindow(choice.density))) return false;
  return choice.misreadChosen > kNoisyMisread || choice.offPeaks > kNoisyOffPeaks;
}

std::string windowText(double seconds) {
  if (!(seconds > 0.0) || !std::isfinite(seconds)) return "0";
  // Decimals that leave five significant digits, within what %f can show.
  const int leading = static_cast<int>(std::floor(std::log10(seconds)));
  const int decimals = std::clamp(kSignificantDigits - 1 - leading, 0, 40);
  char text[96];
  std::snprintf(text, sizeof text, "%.*f", decimals, seconds);
  std::string out = text;
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  return out;
}

uint64_t countedCells(uint8_t ticks, uint32_t sampleRate, float window) {
  if (sampleRate == 0 || !(window > 0.0f)) return 0;
  const long double perTick = 1.0L / sampleRate;
  const auto cellsPerTick = static_cast<float>(perTick / static_cast<long double>(window));
  return static_cast<uint64_t>(static_cast<double>(cellsPerTick) * ticks + 0.5);
}

double misreadShare(const SideSurvey& side, float window) {
  const Misread m = misreadCounts(side, window);
  return m.counted > 0 ? static_cast<double>(m.wrong) / static_cast<double>(m.counted) : 0.0;
}

}  // namespace brantor_tools
