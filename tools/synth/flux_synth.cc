#include "synth/flux_synth.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <numbers>

#include "base/tool_messages.h"

namespace brantor_tools {
namespace {

// A jitter sample beyond this many standard deviations is rare enough
// (about 1 in 10^9 per transition) to be refused when it happens rather than
// refused up front.
constexpr double kJitterReach = 6.0;

std::vector<uint32_t> transitionCells(const std::vector<uint8_t>& cells) {
  std::vector<uint32_t> at;
  for (uint32_t i = 0; i < cells.size(); ++i)
    if (cells[i] != 0) at.push_back(i);
  return at;
}

// Walks the transitions in capture order, turning positions into times.
class FluxWalker {
 public:
  FluxWalker(const TrackPasses& passes, const FluxSettings& settings, const FluxStart& start,
             Prng& noise)
      : settings_(settings), start_(start), noise_(noise), passes_(passes),
        cellCount_(static_cast<double>(passes.variants.front().size())) {
    for (const std::vector<uint8_t>& cells : passes.variants)
      transitions_.push_back(transitionCells(cells));
  }

  bool run(FluxCapture& out, FluxTimes* times);

 private:
  double secondsBetween(double fromCell, double toCell) const;
  bool emit(double tick, FluxCapture& out);
  const std::vector<uint32_t>& lapTransitions(uint32_t lap) const;
  bool step(double next, uint32_t lap, FluxCapture& out);
  void passIndexes(double upTo);
  void walkLead();

  const FluxSettings& settings_;
  const FluxStart& start_;
  Prng& noise_;
  const TrackPasses& passes_;
  std::vector<std::vector<uint32_t>> transitions_;  // of each variant
  double cellCount_;
  double position_ = 0.0;
  double seconds_ = 0.0;
  double lastTick_ = 0.0;
  double carry_ = 0.0;
  bool first_ = true;
  FluxTimes* times_ = nullptr;
};

// Seconds to turn from one position to the next (positions in cells since
// the capture started), at the speed in the middle of the stretch: the
// stretches are a few cells of a revolution of 10^5, so the error is nil.
double FluxWalker::secondsBetween(double fromCell, double toCell) const {
  const double middle = start_.cell + 0.5 * (fromCell + toCell);
  const double angle = 2.0 * std::numbers::pi * middle / cellCount_;
  double speed = (1.0 + settings_.speedError) *
                 (1.0 + settings_.wow * std::sin(angle + start_.wowPhase));
  if (settings_.warp != 0.0)
    speed *= 1.0 + settings_.warp * std::sin(settings_.warpCycles * angle + start_.warpPhase);
  return (toCell - fromCell) * settings_.cellSeconds / speed;
}

bool FluxWalker::emit(double tick, FluxCapture& out) {
  // A device counts at least one tick from the start of its capture to the
  // first transition it sees. A transition that lies on the start, or
  // jittered to before it, is seen when the count has begun: the capture
  // started a tick before it.
  if (first_ && tick < 0.5) lastTick_ = tick - 1.0;
  first_ = false;
  const double exact = tick - lastTick_ + carry_;
  const double ticks = std::floor(exact + 0.5);
  carry_ = exact - ticks;
  lastTick_ = tick;
  // Two transitions within the same tick are not a flux interval a device
  // records.
  if (ticks < 1.0) {
    ToolLine() << "two flux transitions came out " << ticks
               << " ticks apart; the sample rate is too low or the jitter too large";
    return false;
  }
  if (ticks > 255.0) {
    ToolLine() << "a flux interval of " << ticks
               << " ticks came out; the jitter is too large for one byte per interval";
    return false;
  }
  out.intervals.push_back(static_cast<uint8_t>(ticks));
  return true;
}

const std::vector<uint32_t>& FluxWalker::lapTransitions(uint32_t lap) const {
  const std::vector<uint32_t>& order = passes_.variantOfRevolution;
  if (order.empty()) return transitions_.front();
  return transitions_[order[std::min<size_t>(lap, order.size() - 1)]];
}

// Index pulses lie at whole revolutions from the start, where the walk has
// no transition of its own to time them from: each is timed from the last
// position walked, as a transition there would be, without moving the walk.
void FluxWalker::passIndexes(double upTo) {
  if (times_ == nullptr) return;
  std::vector<double>& indexes = times_->indexes;
  while (indexes.size() <= settings_.revolutions) {
    const double at = static_cast<double>(indexes.size()) * cellCount_;
    if (at > upTo) return;
    indexes.push_back(seconds_ + secondsBetween(position_, at));
  }
}

// The lead walks back from the first pulse over the cells before it, which
// the first revolution's variant holds.
void FluxWalker::walkLead() {
  const double from = -settings_.lead * cellCount_;
  const std::vector<uint32_t>& at = lapTransitions(0);
  std::vector<double> positions;
  for (uint32_t cell : at) {
    double p = cell - start_.cell;
    if (p >= 0.0) p -= cellCount_;
    if (p >= from) positions.push_back(p);
  }
  std::sort(positions.begin(), positions.end());
  std::vector<double>& lead = times_->lead;
  lead.assign(positions.size(), 0.0);
  double position = 0.0;
  double seconds = 0.0;
  for (size_t k = positions.size(); k-- > 0;) {
    seconds -= secondsBetween(positions[k], position);
    position = positions[k];
    lead[k] = seconds;
  }
  for (double& t : lead) t += settings_.jitterSeconds * noise_.gaussian();
}

bool FluxWalker::step(double next, uint32_t lap, FluxCapture& out) {
  passIndexes(next);
  seconds_ += secondsBetween(position_, next);
  position_ = next;
  const double jittered = seconds_ + settings_.jitterSeconds * noise_.gaussian();
  if (times_ != nullptr) times_->transitions.push_back(jittered);
  if (!emit(jittered * settings_.sampleRate, out)) return false;
  if (lap < settings_.revolutions) ++out.revolutionLengths[lap];
  else ++out.tailLength;
  return true;
}

// Lap n runs from the start angle in revolution n round to it again: first
// the transitions at or after the start angle, then those before it.
bool FluxWalker::run(FluxCapture& out, FluxTimes* times) {
  out = FluxCapture{};
  times_ = times;
  if (times_ != nullptr) *times_ = FluxTimes{};
  for (const std::vector<uint32_t>& at : transitions_) {
    if (!at.empty()) continue;
    ToolLine() << "the track has no flux transition";
    return false;
  }
  out.revolutionLengths.assign(settings_.revolutions, 0);
  const double end = (settings_.revolutions + settings_.tail) * cellCount_;
  for (uint32_t lap = 0;; ++lap) {
    const std::vector<uint32_t>& at = lapTransitions(lap);
    const size_t first = static_cast<size_t>(
        std::lower_bound(at.begin(), at.end(), start_.cell) - at.begin());
    for (size_t k = 0; k < at.size(); ++k) {
      const size_t i = (first + k) % at.size();
      const double next = at[i] + (i >= first ? 0.0 : cellCount_) + lap * cellCount_ - start_.cell;
      if (next >= end) {
        passIndexes(end);
        if (times_ != nullptr) walkLead();
        return true;
      }
      if (!step(next, lap, out)) return false;
    }
  }
}

}  // namespace

uint32_t longestRun(const std::vector<uint8_t>& cells) {
  const std::vector<uint32_t> at = transitionCells(cells);
  if (at.empty()) return static_cast<uint32_t>(cells.size());
  uint32_t longest = static_cast<uint32_t>(cells.size()) - at.back() + at.front();
  for (size_t i = 1; i < at.size(); ++i)
    if (at[i] - at[i - 1] > longest) longest = at[i] - at[i - 1];
  return longest;
}

bool checkIntervalRange(const FluxSettings& settings, uint32_t longestCells) {
  const double slowest =
      (1.0 + settings.speedError) * (1.0 - settings.wow) * (1.0 - settings.warp);
  const double seconds = longestCells * settings.cellSeconds / slowest;
  const double jitter = kJitterReach * std::sqrt(2.0) * settings.jitterSeconds;
  // One more tick for the rounding of the two ends of the interval.
  const double ticks = (seconds + jitter) * settings.sampleRate + 1.0;
  if (slowest > 0.0 && ticks <= 255.0) return true;
  ToolLine() << std::fixed << std::setprecision(2) << "flux intervals of up to "
             << seconds * 1e6 << " us" << (settings.jitterSeconds > 0.0 ? " (plus jitter)" : "")
             << " need up to " << std::setprecision(0) << std::ceil(ticks) << " ticks at "
             << settings.sampleRate
             << " Hz, but an interval is one byte (at most 255 ticks): lower the rate, the "
                "slowdown, the wow, the warp or the jitter";
  return false;
}

bool synthesizeFlux(const TrackPasses& passes, const FluxSettings& settings,
                    const FluxStart& start, Prng& noise, FluxCapture& out, FluxTimes* times) {
  FluxWalker walker(passes, settings, start, noise);
  return walker.run(out, times);
}

bool synthesizeFlux(const std::vector<uint8_t>& cells, const FluxSettings& settings,
                    const FluxStart& start, Prng& noise, FluxCapture& out) {
  return synthesizeFlux(TrackPasses{{cells}, {}}, settings, start, noise, out);
}

}  // namespace brantor_tools
