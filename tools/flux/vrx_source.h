// A VRX capture seen as the track sides it holds, as SCP files and
// KryoFlux sets are: its records are read as the converter reads the file
// (readCaptureRecords), where they lie in the file mapped into memory.
#ifndef TOOLS_FLUX_VRX_SOURCE_H_
#define TOOLS_FLUX_VRX_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/mapped_file.h"
#include "capture/vrx_file.h"
#include "flux/flux_source.h"

namespace brantor_tools {

// A record on its own clock: the first index at tick 0, each later one a
// tick after the last transition of the revolution it ends (so that the
// record's revolutions are cut where they are), the tail after the last.
// REQUIRES: the record's lengths add up to its intervals, as
// readCaptureRecords checks.
void timelineOfRecord(const VrxRecordView& record, FluxTimeline& out);

class VrxSource : public FluxSource {
 public:
  // Maps `path` and reads its records. Prints what is wrong and returns
  // false when it is not a capture brantor reads.
  bool open(const std::string& path);

  const std::vector<FluxSide>& sides() const override { return sides_; }
  // The record on its own clock (timelineOfRecord). Prints and returns
  // false for a record with no clock, or longer than any capture.
  bool readSide(size_t index, FluxTimeline& out) const override;
  // At the record's own rate the record as it is; at another, its time
  // line put on that clock.
  bool readSideAsVrx(size_t index, uint32_t sampleRate, VrxSide& out) const override;
  uint32_t vrxRate(size_t index) const override { return records_.at(index).sampleRate; }
  const VrxRecordView* recordView(size_t index) const override { return &records_.at(index); }
  const std::string& name() const override { return name_; }

 private:
  std::string name_;
  MappedFile file_;
  std::vector<VrxRecordView> records_;
  std::vector<FluxSide> sides_;
};

}  // namespace brantor_tools

#endif  // TOOLS_FLUX_VRX_SOURCE_H_
