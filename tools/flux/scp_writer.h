// SCP files as Greaseweazle writes them: version 0, flags 0x23 (cued at
// the index, 96 tpi, footer), 16-bit cells, and for each revolution the
// flux from one pulse to the next; the flux before the first pulse and
// after the last is not kept. Entry cylinder * 2 + head of the track table
// holds a side, so a single-sided file leaves the odd entries empty.
#ifndef TOOLS_FLUX_SCP_WRITER_H_
#define TOOLS_FLUX_SCP_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "flux/flux_timeline.h"

namespace brantor_tools {

struct ScpWriting {
  uint8_t resolution = 0;  // ticks of 25 ns * (resolution + 1)
  bool footer = true;
};

// Builds a file side by side, so that a whole disk's flux need not be
// held at once. Every side must count the same number of revolutions (its
// pulses less one, 1 to 255) on the clock the resolution gives, and have
// an entry of its own (cylinder below 84). Each call prints what is wrong
// and returns false.
class ScpBuilder {
 public:
  explicit ScpBuilder(const ScpWriting& how);
  bool add(const FluxTimeline& side);
  // The whole file; the builder is spent.
  bool finish(std::vector<uint8_t>& out);

 private:
  ScpWriting how_;
  std::vector<uint8_t> out_;
  size_t revolutions_ = 0;
  bool heads_[2] = {false, false};
  size_t lastEntry_ = 0;
};

bool encodeScp(const std::vector<FluxTimeline>& sides, const ScpWriting& how,
               std::vector<uint8_t>& out);

}  // namespace brantor_tools

#endif  // TOOLS_FLUX_SCP_WRITER_H_
