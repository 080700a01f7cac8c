#include "flux/kryoflux_writer.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "base/byte_order.h"

namespace brantor_tools {
namespace {

constexpr uint8_t kFlux3 = 0x0C;
constexpr uint8_t kOverflow16 = 0x0B;
constexpr uint8_t kOutOfBand = 0x0D;
constexpr uint8_t kStreamInfo = 1;
constexpr uint8_t kIndex = 2;
constexpr uint8_t kStreamEnd = 3;
constexpr uint8_t kInfo = 4;
constexpr uint8_t kEof = 0x0D;
// Flux1 holds 0x0E to 0xFF in its one byte; below, the byte is an opcode.
constexpr uint64_t kFlux1Least = 0x0E;
constexpr uint64_t kFlux2Limit = 0x800;
constexpr size_t kStreamInfoEvery = 32 * 1024;

class StreamWriter {
 public:
  explicit StreamWriter(const FluxTimeline& side) : side_(side) {}

  std::vector<uint8_t> run();

 private:
  void block(uint8_t type, const std::vector<uint8_t>& body) {
    out_.insert(out_.end(), {kOutOfBand, type});
    appendLe16(out_, static_cast<uint16_t>(body.size()));
    out_.insert(out_.end(), body.begin(), body.end());
  }
  void info(const std::string& text) {
    std::vector<uint8_t> body(text.begin(), text.end());
    body.push_back(0);
    block(kInfo, body);
  }
  void streamInfo() {
    std::vector<uint8_t> body;
    appendLe32(body, position_);
    appendLe32(body, static_cast<uint32_t>(position_ / 1000));  // transfer time, ms
    block(kStreamInfo, body);
    nextStreamInfo_ = position_ + kStreamInfoEvery;
  }
  void indexBlock(uint32_t position, uint64_t sinceTransition, uint64_t pulse) {
    std::vector<uint8_t> body;
    appendLe32(body, position);
    appendLe32(body, static_cast<uint32_t>(sinceTransition));
    appendLe32(body, static_cast<uint32_t>(std::llround(
                         static_cast<long double>(pulse) * (kKryoFluxIndexHz / kKryoFluxSampleHz))));
    block(kIndex, body);
  }
  void flux(uint64_t ticks);
  void pulsesBefore(uint64_t time, uint32_t position, uint64_t previous);

  const FluxTimeline& side_;
  std::vector<uint8_t> out_;
  uint32_t position_ = 0;  // bytes of stream, out-of-band blocks left out
  uint32_t nextStreamInfo_ = 0;
  size_t nextPulse_ = 0;
};

void StreamWriter::flux(uint64_t ticks) {
  for (; ticks >= 0x10000; ticks -= 0x10000, ++position_) out_.push_back(kOverflow16);
  if (ticks >= kFlux2Limit) {
    out_.insert(out_.end(), {kFlux3, static_cast<uint8_t>(ticks >> 8), static_cast<uint8_t>(ticks)});
    position_ += 3;
  } else if (ticks >= kFlux1Least && ticks <= 0xFF) {
    out_.push_back(static_cast<uint8_t>(ticks));
    position_ += 1;
  } else {
    out_.insert(out_.end(), {static_cast<uint8_t>(ticks >> 8), static_cast<uint8_t>(ticks)});
    position_ += 2;
  }
}

// The blocks of the pulses that came before `time`, during the flux that
// starts at stream `position` after the transition at `previous`.
void StreamWriter::pulsesBefore(uint64_t time, uint32_t position, uint64_t previous) {
  const std::vector<uint64_t>& pulses = side_.indexes;
  for (; nextPulse_ < pulses.size() && pulses[nextPulse_] <= time; ++nextPulse_)
    indexBlock(position, pulses[nextPulse_] - previous, pulses[nextPulse_]);
}

std::vector<uint8_t> StreamWriter::run() {
  char clocks[96];
  std::snprintf(clocks, sizeof clocks, "sck=%.7Lf, ick=%.7Lf", side_.tickHz, side_.tickHz / 8);
  info("host_date=2026.01.01, host_time=00:00:00");
  info(std::string("name=vrxsynth, version=1, hwid=1, hwrv=1, ") + clocks);
  streamInfo();
  uint64_t previous = 0;
  for (uint64_t t : side_.transitions) {
    const uint32_t at = position_;
    flux(t - previous);
    // A pulse at the very time of a transition comes before it, so it
    // falls in this flux, not the one that ends with it.
    pulsesBefore(t, at, previous);
    previous = t;
    if (position_ >= nextStreamInfo_) streamInfo();
  }
  // Pulses after the last transition name the end of the stream.
  pulsesBefore(UINT64_MAX, position_, previous);
  std::vector<uint8_t> end;
  appendLe32(end, position_);
  appendLe32(end, 0);  // no error
  block(kStreamEnd, end);
  out_.insert(out_.end(), {kOutOfBand, kEof, 0x0D, 0x0D});
  return std::move(out_);
}

}  // namespace

std::vector<uint8_t> encodeKryofluxStream(const FluxTimeline& side) {
  return StreamWriter(side).run();
}

std::string kryofluxFileName(const std::string& prefix, uint32_t cylinder, uint32_t head) {
  char name[32];
  std::snprintf(name, sizeof name, "%02u.%u.raw", cylinder, head);
  return prefix + name;
}

}  // namespace brantor_tools
