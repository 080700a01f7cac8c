/*
 * Turns the results of a survey into the text that the user reads, in two parts: one block for
 * each side, and one summary of the whole capture. The summary prints the sample rates, the
 * speeds, the window with its reasons, and the sides that differ, in that order. Small helpers
 * format numbers into strings through streams of their own, so they can be used in the middle of a
 * line without changing the caller's stream. Several steps leave a line open for the next one to
 * finish, so their order is part of the output. Nothing here decides on a window; the commands
 * printed repeat the advice passed in.
 */
#include "vrxinspect/survey_report.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

namespace brantor_tools {
namespace {

// Fixed notation for the rest of the line; the caller's stream is shared.
std::ostream& fixed(std::ostream& out, int decimals) {
  // Both settings stay on the stream after the return, so code that prints a double directly sets
  // its decimals first.
  return out << std::fixed << std::setprecision(decimals);
}

// Takes a fraction, not a percentage: 0.015 gives "1.5%".
std::string percent(double fraction, int decimals = 1) {
  std::ostringstream s;
  fixed(s, decimals) << 100.0 * fraction << "%";
  return s.str();
}

// Only the plus has to be added, as a negative number brings its own sign: 0.0123 gives "+1.23%".
std::string signedPercent(double fraction) {
  // Appended rather than "+" + ...: GCC 12 warns wrongly about that form.
  std::string text = fraction >= 0 ? "+" : "";
  return text += percent(fraction, 2);
}

// Takes seconds, as the survey does throughout: 0.000002 gives "2.000 us".
std::string micros(double seconds, int decimals = 3) {
  std::ostringstream s;
  fixed(s, decimals) << seconds * 1e6 << " us";
  return s.str();
}

// `index` counts from 0, the printed number from 1.
void reportRevolution(size_t index, double seconds, std::ostream& out) {
  out << "  revolution " << index + 1 << ": ";
  // Written as a negation so that a NaN is caught along with zero; neither may reach readSpeed,
  // which derives a speed from the length.
  if (!(seconds > 0.0)) {
    out << "no intervals\n";
    return;
  }
  const SpeedReading speed = readSpeed(seconds);
  fixed(out, 3) << seconds * 1e3 << " ms, ";
  fixed(out, 2) << speed.rpm << " rpm, " << signedPercent(speed.error) << " against "
                << speed.nominalRpm << " rpm\n";
}

// The return for a side without peaks comes before the shares are worked out, since those divide
// by the number of intervals.
void reportPeaks(const SideSurvey& side, std::ostream& out) {
  const PeakFit& fit = side.fit;
  if (!side.hasPeaks()) {
    out << "  no MFM peaks: " << fit.onPeaks << " of " << fit.intervals
        << " intervals near 2, 3 or 4 cells of any one length"
        << (side.sampleRate == 0 ? ", and no sample rate" : "")
        << " (unformatted, erased or noise)\n";
    return;
  }
  // The separator depends on the cell count, not the position, so the line reads properly only
  // while the 2-cell peak comes first in `fit.peaks`.
  out << "  peaks:";
  for (const MfmPeak& p : fit.peaks)
    out << (p.cells == 2 ? " " : ", ") << micros(side.ticksToSeconds(p.meanTicks)) << " ("
        << p.cells << " cells, "
        << percent(static_cast<double>(p.count) / static_cast<double>(fit.intervals)) << ")";
  out << "\n  cell " << micros(side.cellSeconds(), 4) << ", "
      << densityName(densityOf(side.cellSeconds())) << "; "
      << percent(static_cast<double>(fit.onPeaks) / static_cast<double>(fit.intervals))
      << " of the intervals lie within a quarter cell of a peak\n";
}

// Leaves its line open: reportSpeeds adds the rest and the line end.
void reportRates(const std::vector<SideSurvey>& sides, std::ostream& out) {
  // The iterators are dereferenced unchecked, so `sides` must not be empty; inspect returns before
  // the report when it is.
  auto [low, high] = std::minmax_element(
      sides.begin(), sides.end(),
      [](const SideSurvey& a, const SideSurvey& b) { return a.sampleRate < b.sampleRate; });
  out << "  sample rate " << low->sampleRate << " Hz";
  if (high->sampleRate != low->sampleRate) out << " to " << high->sampleRate << " Hz";
}

// Pools the revolutions of all sides, leaving out those without length, and gives the slowest and
// the fastest. Both endings start with a comma because they continue the line of reportRates.
void reportSpeeds(const std::vector<SideSurvey>& sides, std::ostream& out) {
  std::vector<double> rpms;
  for (const SideSurvey& side : sides)
    for (double seconds : side.revolutionSeconds)
      if (seconds > 0.0) rpms.push_back(readSpeed(seconds).rpm);
  if (rpms.empty()) {
    out << ", no whole revolution\n";
    return;
  }
  const auto [low, high] = std::minmax_element(rpms.begin(), rpms.end());
  // readSpeed wants the length of a revolution, so the speeds are turned back into seconds: 300
  // rpm is 60 / 300 = 0.2 s.
  const SpeedReading slow = readSpeed(60.0 / *low), fast = readSpeed(60.0 / *high);
  out << ", " << rpms.size() << " revolutions of ";
  fixed(out, 2) << *low << " to " << *high << " rpm (" << signedPercent(slow.error);
  // The two extremes can belong to different nominal speeds; the slow one's is named only then, as
  // otherwise the one at the end of the line serves both.
  if (slow.nominalRpm != fast.nominalRpm) out << " against " << slow.nominalRpm << " rpm";
  out << " to " << signedPercent(fast.error) << " against " << fast.nominalRpm << " rpm)\n";
}

// A shell word, quoted only when it needs to be.
std::string shellWord(const std::string& word) {
  // An empty word needs quotes too, or the shell would drop the argument.
  if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789_./-+=:,@%") == std::string::npos)
    return word;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote in the word closes them, adds an
  // escaped quote and opens them again: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// With flux inputs the command has two steps joined by disk.vrx, and `capturePath` is not used.
std::string convertCommand(const std::string& capturePath, const std::string& window,
                           const std::vector<std::string>& fluxInputs) {
  // Appended piece by piece: GCC 12 at -O3 takes "literal" + string for an
  // overlapping copy (-Wrestrict), which -Werror makes fatal.
  std::string command;
  if (!fluxInputs.empty()) {
    command = "flux2vrx -o disk.vrx";
    for (const std::string& input : fluxInputs) command.append(" ").append(shellWord(input));
    command += ", then ";
  }
  command.append("brantor -w ").append(window).append(" -O disk.udi ");
  command.append(fluxInputs.empty() ? shellWord(capturePath) : std::string("disk.vrx"));
  return command;
}

// Where the peaks' window and the usual one were both decoded: which read
// more, with the counts, or that the usual one reads as many.
void reportJudged(const WindowChoice& choice, const AdvisedWindow& advised, std::ostream& out) {
  // Meant for advice with `judged` set, as reportWindow checks; the counts come from decoding at
  // both windows.
  out << "  judged by the sectors read, as the peaks are noisy (" << percent(choice.offPeaks, 2)
      << " of the intervals lie off them):\n  ";
  if (advised.revolutions > 1) out << "revolutions 1 to " << advised.revolutions;
  else out << "revolution 1";
  out << " of " << advised.judgedSides << " side(s), decoded by brantor's decoder, read "
      << advised.atPeaks << " good sectors at\n  " << micros(choice.windowSeconds, 4) << " and "
      << advised.atUsual << " at the usual " << micros(usualWindow(choice.density), 0) << "; ";
  if (advised.usualChosen) out << "the usual window reads more, and is advised.\n";
  else if (advised.atUsual == advised.atPeaks) out << "the usual window is as good.\n";
  else out << "the peaks' window reads more.\n";
}

void reportWindow(const std::string& capturePath, const WindowChoice& choice,
                  const AdvisedWindow& advised, const std::vector<std::string>& fluxInputs,
                  std::ostream& out) {
  // Without a window there is nothing to explain or convert with, so the command is left out too.
  if (!choice.found) {
    out << "window: none; no side shows the peaks of MFM flux\n";
    return;
  }
  const double usual = usualWindow(choice.density);
  out << "window: " << advised.text << " s (" << micros(advised.seconds, 4) << ", "
      << densityName(choice.density) << ")\n"
      << "  why: ";
  if (advised.usualChosen)
    out << "the usual " << densityName(choice.density) << " window reads more sectors than "
        << micros(choice.windowSeconds, 4) << ", the peaks' window:\n  ";
  // These lines explain the peaks' window even where the usual one is advised, so they use
  // `choice`, not `advised`. The distance is taken relative to the peaks' window: a usual 2 us
  // against 2.02 us is 2 / 2.02 - 1, shown as -0.99%.
  out << "the median cell time of the " << choice.sidesWithPeaks << " side(s) with MFM peaks ("
      << micros(choice.cellLow, 4) << " to " << micros(choice.cellHigh, 4) << "),\n"
      << "  where their 2-, 3- and 4-cell intervals line up. Of the intervals on the peaks\n"
      << "  of the sides that do not differ, it counts " << percent(choice.misreadChosen, 3)
      << " as the wrong number of cells;\n"
      << "  the usual " << densityName(choice.density) << " window of " << micros(usual, 0)
      << ", " << signedPercent(usual / choice.windowSeconds - 1.0) << " off the cell, counts "
      << percent(choice.misreadUsual, 3) << " wrong.\n";
  if (advised.judged) reportJudged(choice, advised, out);
  out << "  convert with: " << convertCommand(capturePath, advised.text, fluxInputs) << "\n";
}

// A side's own window works on the whole capture only: an image must hold
// track 0 side 0 and the tracks from 0, so brantor cannot write one side
// alone (-T 2 -S 1 fails). Each window makes an image of the whole disk,
// and udi2img takes each sector from the first image that read it well.
void reportMerge(const std::string& capturePath, const std::vector<std::string>& windows,
                 std::ostream& out) {
  out << "  to read those sides, convert the whole capture with their own window too, and merge\n"
      << "  the images (brantor cannot write a side alone: an image starts at track 0 side 0):\n";
  // The image from the main conversion goes first, so its good sectors win and the others only
  // fill gaps. The extra images are numbered from 2: two windows give disk-2.udi and disk-3.udi.
  std::string images = "disk.udi";
  for (size_t i = 0; i < windows.size(); ++i) {
    const std::string image = "disk-" + std::to_string(i + 2) + ".udi";
    out << "    brantor -w " << windows[i] << " -O " << image << " " << shellWord(capturePath) << "\n";
    images += " " + image;
  }
  out << "    udi2img -o disk.img " << images << "\n";
}

// `d.index` points into `sides`, so this must be the same list, in the same order, that `choice`
// was made from.
void reportDiffering(const std::string& capturePath, const std::vector<SideSurvey>& sides,
                     const WindowChoice& choice, const AdvisedWindow& advised,
                     std::ostream& out) {
  if (choice.differing.empty()) {
    out << "differing sides: none\n";
    return;
  }
  out << "differing sides: " << choice.differing.size() << "\n";
  std::vector<std::string> windows;
  for (const DifferingSide& d : choice.differing) {
    const SideSurvey& s = sides[d.index];
    out << "  track " << unsigned{s.track} << " side " << unsigned{s.side} << ": ";
    // A side without peaks has no cell time, so it adds no window to the merge.
    if (d.noPeaks) {
      out << "no MFM peaks (unformatted, erased or noise)\n";
      continue;
    }
    // Against the window advised, which may be the usual one rather than
    // the cell the side was found to differ from.
    const double off = advised.seconds > 0.0 ? s.cellSeconds() / advised.seconds - 1.0 : d.cellOff;
    // The size and the direction are printed apart: a cell of 2.06 us against a window of 2.00 us
    // is "3.0% longer".
    out << "cell " << micros(s.cellSeconds(), 4) << ", " << percent(std::fabs(off))
        << (off < 0 ? " shorter" : " longer") << " than the window";
    // Only the first revolution is shown, and only if it exists and has a length.
    if (!s.revolutionSeconds.empty() && s.revolutionSeconds.front() > 0.0)
      fixed(out, 2) << " (revolution 1 at " << readSpeed(s.revolutionSeconds.front()).rpm
                    << " rpm)";
    const std::string window = windowText(s.cellSeconds());
    out << "; with the window " << percent(misreadShare(s, static_cast<float>(advised.seconds)), 3)
        << " of its intervals are misread; its own window is -w " << window << "\n";
    // Compared as text, so sides whose windows print alike share one conversion. The list keeps
    // the order in which the windows were first met.
    if (std::find(windows.begin(), windows.end(), window) == windows.end()) windows.push_back(window);
  }
  // The merge builds on the disk.udi of the main conversion, which is advised only when a window
  // was found.
  if (choice.found && !windows.empty()) reportMerge(capturePath, windows, out);
}

}  // namespace

void reportSide(const SideSurvey& side, std::ostream& out) {
  // The conversion to unsigned makes the stream print a number even where the field is a
  // character-sized integer.
  out << "track " << unsigned{side.track} << " side " << unsigned{side.side} << ": "
      << side.sampleRate << " Hz, " << side.revolutionSeconds.size() << " revolution(s), "
      << side.fit.intervals << " intervals\n";
  for (size_t r = 0; r < side.revolutionSeconds.size(); ++r)
    reportRevolution(r, side.revolutionSeconds[r], out);
  reportPeaks(side, out);
}

void reportSummary(const std::string& capturePath, const std::vector<SideSurvey>& sides,
                   const WindowChoice& choice, const AdvisedWindow& advised, std::ostream& out,
                   const std::vector<std::string>& fluxInputs) {
  out << "summary: " << sides.size() << " track side(s) of " << capturePath << "\n";
  reportRates(sides, out);
  reportSpeeds(sides, out);
  reportWindow(capturePath, choice, advised, fluxInputs, out);
  // For flux inputs the merge commands must read the disk.vrx that the conversion command makes,
  // not the capture itself.
  reportDiffering(fluxInputs.empty() ? capturePath : std::string("disk.vrx"), sides, choice,
                  advised, out);
}

}  // namespace brantor_tools
