/*
 * Serves the records of a mapped VRX capture as track sides, either as a timeline of absolute
 * times or as a VRX record. Opening fills the records and the side list in step, so one index
 * means the same side in both. A timeline is made by adding up intervals; a request at the
 * record's own rate skips it and copies the bytes.
 */
#include "flux/vrx_source.h"

#include "base/guarded_main.h"
#include "base/reader_messages.h"
#include "capture/capture_survey.h"
#include "flux/vrx_from_timeline.h"

namespace brantor_tools {

bool VrxSource::open(const std::string& path) {
  name_ = path;
  // The records are views into the mapped file, so they go before it is opened anew.
  records_.clear();
  sides_.clear();
  if (!file_.open(path, kCaptureFile)) return false;
  if (!readCaptureRecords(file_.bytes(), records_)) {
    readerMessages() << toolPrefix() << path << " is not a capture brantor reads\n";
    return false;
  }
  for (const VrxRecordView& record : records_) sides_.push_back({record.track, record.side});
  return true;
}

void timelineOfRecord(const VrxRecordView& record, FluxTimeline& out) {
  out.cylinder = record.track;
  out.head = record.side;
  out.tickHz = record.sampleRate;
  out.transitions.clear();
  out.indexes.assign(1, 0);
  out.transitions.reserve(record.intervals.size());
  uint64_t time = 0;
  size_t at = 0;
  for (uint32_t length : record.revolutionLengths) {
    for (const size_t end = at + length; at < end; ++at)
      out.transitions.push_back(time += record.intervals[at]);
    // Intervals 100 and 120 give transitions at 100 and 220 and a pulse at 221. A pulse at 220
    // would put that last transition in the next revolution. `time` itself stays at 220, so the
    // next interval is unchanged.
    out.indexes.push_back(time + 1);
  }
  for (; at < record.intervals.size(); ++at) out.transitions.push_back(time += record.intervals[at]);
}

bool VrxSource::readSide(size_t index, FluxTimeline& out) const {
  // An index out of range throws here.
  const VrxRecordView& record = records_.at(index);
  timelineOfRecord(record, out);
  return checkTimelineSpan(out, name_ + ": track " + std::to_string(record.track) + " side " +
                                    std::to_string(record.side));
}

bool VrxSource::readSideAsVrx(size_t index, uint32_t sampleRate, VrxSide& out) const {
  const VrxRecordView& view = records_.at(index);
  // Only another rate needs rescaling; at the same one nothing is split or pushed, hence the empty
  // fit below.
  if (sampleRate != view.sampleRate) return FluxSource::readSideAsVrx(index, sampleRate, out);
  out.converted = true;
  out.why.clear();
  out.fit = VrxFit{};
  VrxRecord& record = out.record;
  record.sampleRate = view.sampleRate;
  record.track = view.track;
  record.side = view.side;
  record.flux.intervals.assign(view.intervals.begin(), view.intervals.end());
  record.flux.revolutionLengths = view.revolutionLengths;
  record.flux.tailLength = view.tailLength;
  return true;
}

}  // namespace brantor_tools
