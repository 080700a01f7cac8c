// A flux file, or a set of them, seen as the track sides it holds, read one
// at a time so that a whole disk's flux never has to be in memory at once.
#ifndef TOOLS_FLUX_FLUX_SOURCE_H_
#define TOOLS_FLUX_FLUX_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/vrx_file.h"
#include "flux/flux_timeline.h"
#include "flux/vrx_from_timeline.h"

namespace brantor_tools {

struct FluxSide {
  uint32_t cylinder = 0;  // as the file numbers it
  uint32_t head = 0;      // 0 or 1
};

// A side read and put on a VRX clock, with the buffers to do it again: a
// caller converting side after side keeps one, so that no side has to
// fill fresh memory.
struct VrxSide {
  VrxRecord record;
  VrxFit fit;
  bool converted = false;
  std::string why;        // when it could not be converted
  FluxTimeline timeline;  // the side as read, where the reader needs one
};

// How a caller will read the sides of a source: some of them, in any order
// and any number of times; or each side at most once, saying when it is
// done (a converter), which lets a reader check the whole file on the way
// rather than reading it once more first. Once allSidesRead() is done, the
// sides may be read again as often as for kAnySides.
enum class FluxReading { kAnySides, kEverySide };

class FluxSource {
 public:
  virtual ~FluxSource() = default;
  // The track sides the input holds, by cylinder, head 0 first. A side
  // listed here may still fail to read.
  virtual const std::vector<FluxSide>& sides() const = 0;
  // Reads side `index` of sides() into `out`. Prints "<file>: ..." and
  // returns false when the side cannot be read; the caller leaves it out
  // and may go on with the others. REQUIRES: index < sides().size().
  // Safe to call on several threads at once; its messages go to each
  // thread's readerMessages().
  virtual bool readSide(size_t index, FluxTimeline& out) const = 0;
  // Reads side `index` as readSide does and puts it on a VRX clock of
  // `sampleRate` Hz as vrxFromTimeline does: the same record, fit and
  // messages, and the same `why` when it cannot be converted. Returns false
  // (printed) where readSide would; `out.converted` says whether the record
  // was made. A reader may do it without holding the whole side's timeline.
  // Safe to call on several threads at once, as readSide is.
  virtual bool readSideAsVrx(size_t index, uint32_t sampleRate, VrxSide& out) const;
  // The VRX clock side `index` is best put on: a VRX record's own, else
  // kDefaultVrxRate, flux2vrx's.
  virtual uint32_t vrxRate(size_t index) const;
  // A source whose sides are VRX records already (a VRX capture) gives the
  // record where it lies, valid while the source is; others give null.
  virtual const VrxRecordView* recordView(size_t) const { return nullptr; }
  // Called by a caller that opened for FluxReading::kEverySide once every
  // side has been read (or passed over): finishes the checks that reading
  // them made on the way, and prints what they found.
  virtual void allSidesRead() {}
  // What the input is called in messages and reports.
  virtual const std::string& name() const = 0;
};

// A track side is captured for some revolutions: 300 of them at 300 rpm
// take a minute. A timeline that spans longer is damage, and would only
// fill memory once put on a sample clock.
constexpr long double kLongestSideSeconds = 60.0L;

// Prints "<where>: ..." and returns false when the last transition or
// index of `timeline` lies past kLongestSideSeconds, or its clock is not
// positive.
bool checkTimelineSpan(const FluxTimeline& timeline, const std::string& where);
// The same for a side whose last transition or index lies at `lastTick`.
bool checkTimelineSpan(uint64_t lastTick, long double tickHz, const std::string& where);

enum class FluxInputKind {
  kOther,     // no capture at all
  kScp,       // one SCP file
  kKryoFlux,  // KryoFlux stream files and/or directories of them
  kVrx,       // one VRX capture
};

// Decides by what the paths name and, for one regular file, its first
// bytes: a directory or a name ending in ".raw" is a KryoFlux set, a file
// that begins "SCP" an SCP file, one that begins "VRX0" a VRX capture (as
// brantor tells one). Reads at most four bytes; prints nothing.
FluxInputKind classifyFluxInputs(const std::vector<std::string>& paths);

// Opens what classifyFluxInputs calls kScp or kKryoFlux, and one path of
// any other kind as a VRX capture. Prints what is wrong and returns null
// when the input cannot be used at all. REQUIRES: paths is not empty.
std::unique_ptr<FluxSource> openFluxSource(const std::vector<std::string>& paths,
                                           FluxReading reading = FluxReading::kAnySides);

}  // namespace brantor_tools

#endif  // TOOLS_FLUX_FLUX_SOURCE_H_
