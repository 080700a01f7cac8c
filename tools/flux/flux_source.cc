/*
 * Tells which kind of flux input a list of paths is, opens the matching reader, and holds what
 * readers share: the limit on how long a side's timeline may span and the default way to put a
 * side on a VRX clock. openFluxSource relies on classifyFluxInputs for its choice, and hands out a
 * source only after that source's own open() has succeeded.
 */
#include "flux/flux_source.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

#include "base/guarded_main.h"
#include "base/reader_messages.h"
#include "flux/kryoflux_set.h"
#include "flux/scp_file.h"
#include "flux/vrx_source.h"

namespace brantor_tools {
namespace {

// The error_code overload does not throw on a missing path; such a path is then judged by its name
// alone.
bool namesKryoFlux(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return true;
  FluxSide side;
  return parseKryoFluxName(std::filesystem::path(path).filename().string(), side);
}

// The first bytes of a regular file, as many as it has up to four.
std::string startOf(const std::string& path) {
  std::error_code error;
  // Anything but a regular file gives an empty start without being opened, so a pipe is not waited
  // on or drained.
  if (!std::filesystem::is_regular_file(path, error)) return "";
  std::ifstream in(path, std::ios::binary);
  char start[4] = {};
  in.read(start, 4);
  // gcount keeps only the bytes really read, so a two-byte file yields two characters and matches
  // no signature.
  return std::string(start, static_cast<size_t>(in.gcount()));
}

}  // namespace

bool checkTimelineSpan(uint64_t lastTick, long double tickHz, const std::string& where) {
  // Written as a negated comparison so that a NaN clock is refused along with zero and negative
  // ones.
  if (!(tickHz > 0)) {
    readerMessages() << toolPrefix() << where << ": no clock to count the flux by\n";
    return false;
  }
  // At 40 MHz the 60 s limit falls at 2,400,000,000 ticks; a side ending exactly there still
  // passes.
  const long double seconds = lastTick / tickHz;
  if (seconds <= kLongestSideSeconds) return true;
  readerMessages() << toolPrefix() << where << ": the flux spans " << static_cast<double>(seconds)
                   << " s, longer than any capture of a track side\n";
  return false;
}

bool checkTimelineSpan(const FluxTimeline& timeline, const std::string& where) {
  // Neither list goes back in time, so the later of the two last entries is the end of the side.
  // With both empty the span is 0.
  uint64_t last = timeline.transitions.empty() ? 0 : timeline.transitions.back();
  if (!timeline.indexes.empty()) last = std::max(last, timeline.indexes.back());
  return checkTimelineSpan(last, timeline.tickHz, where);
}

uint32_t FluxSource::vrxRate(size_t) const { return kDefaultVrxRate; }

// The result says only whether the side was read; a side read but not convertible returns true
// with `converted` false and the cause in `why`. Both are reset first because callers reuse `out`.
bool FluxSource::readSideAsVrx(size_t index, uint32_t sampleRate, VrxSide& out) const {
  out.converted = false;
  out.why.clear();
  if (!readSide(index, out.timeline)) return false;
  out.converted = vrxFromTimeline(out.timeline, sampleRate, out.record, out.fit, out.why);
  return true;
}

FluxInputKind classifyFluxInputs(const std::vector<std::string>& paths) {
  // Names first: a directory or a ".raw" name is never a file to open here.
  if (paths.empty()) return FluxInputKind::kOther;
  bool kryoFlux = false;
  // One KryoFlux name or directory decides for the whole list; KryoFluxSet::open then refuses any
  // file among them not named that way.
  for (const std::string& path : paths) kryoFlux = kryoFlux || namesKryoFlux(path);
  if (kryoFlux) return FluxInputKind::kKryoFlux;
  if (paths.size() != 1) return FluxInputKind::kOther;
  const std::string start = startOf(paths.front());
  if (start.starts_with("SCP")) return FluxInputKind::kScp;
  if (start == "VRX0") return FluxInputKind::kVrx;
  return FluxInputKind::kOther;
}

std::unique_ptr<FluxSource> openFluxSource(const std::vector<std::string>& paths,
                                           FluxReading reading) {
  switch (classifyFluxInputs(paths)) {
    case FluxInputKind::kScp: {
      auto scp = std::make_unique<ScpFile>();
      // Only the SCP reader is told how the sides will be read; the other readers open the same
      // way for either mode.
      if (!scp->open(paths.front(), reading)) return nullptr;
      return scp;
    }
    case FluxInputKind::kKryoFlux: {
      auto set = std::make_unique<KryoFluxSet>();
      if (!set->open(paths)) return nullptr;
      return set;
    }
    case FluxInputKind::kVrx:
    case FluxInputKind::kOther: {
      // One path of no other kind is read as brantor reads it: a file
      // that may be a capture, refused with the system's reason or as no
      // capture brantor reads.
      if (paths.size() != 1) break;
      auto capture = std::make_unique<VrxSource>();
      if (!capture->open(paths.front())) return nullptr;
      return capture;
    }
  }
  // Reached with several paths of which none names a KryoFlux input; the message quotes the first,
  // hence the need for a list that is not empty.
  readerMessages() << toolPrefix() << paths.front() << ": neither an SCP file nor KryoFlux stream files\n";
  return nullptr;
}

}  // namespace brantor_tools
