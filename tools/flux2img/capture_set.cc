#include "flux2img/capture_set.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/each_index.h"
#include "base/file_io.h"
#include "base/mapped_file.h"
#include "base/reader_messages.h"
#include "base/tool_messages.h"
#include "capture/vrx_file.h"
#include "cli/settings.h"
#include "flux/kryoflux_set.h"
#include "flux/flux_source.h"
#include "flux/vrx_from_timeline.h"
#include "input/vrx_loader.h"

namespace brantor_tools {
namespace {

// Threads that read a capture's sides, at most: over an HD disk's SCP file
// on an AMD EPYC (the decoding on as many), eight took 0.80 times the time
// of four, fifteen 1.17 times that of eight, more only contending for the
// memory they fault in.
constexpr size_t kMostReadingThreads = 8;

// The image track a capture's cylinder becomes, or -1 when it is not one.
int imageTrack(uint32_t cylinder, const Flux2ImgOptions& options) {
  if (options.doubleStep && cylinder % 2 != 0) return -1;
  const uint32_t track = options.doubleStep ? cylinder / 2 : cylinder;
  if (options.tracks && options.tracks->count(track) == 0) return -1;
  return static_cast<int>(track);
}

bool sideWanted(uint32_t side, const Flux2ImgOptions& options) {
  return !options.side || *options.side == side;
}

Settings selection(const Flux2ImgOptions& options) {
  Settings settings;
  for (uint32_t cylinder = 0; cylinder < 256; ++cylinder)
    for (uint32_t side = 0; side < 2; ++side)
      if (imageTrack(cylinder, options) >= 0 && sideWanted(side, options))
        settings.trackSelection[trackSlot(static_cast<uint8_t>(cylinder),
                                          static_cast<uint8_t>(side))] = 1;
  return settings;
}

// A device or a directory would be read until memory runs out or fail
// with a message about something else; only a regular file can be a capture.
bool readableFile(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return toolFailure(path + ": no such file");
  if (std::filesystem::is_directory(status))
    return toolFailure(path + ": a directory, where a capture file is wanted");
  if (!std::filesystem::is_regular_file(status))
    return toolFailure(path + ": not a regular file, where a capture file is wanted");
  return true;
}

bool isStreamFile(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  FluxSide side;
  return parseKryoFluxName(name, side) && !std::filesystem::is_directory(path);
}

// The captures the paths name: a KryoFlux stream file goes with the stream
// files right after it, as one set; a directory is a set of its own.
std::vector<std::vector<std::string>> groupCaptures(const std::vector<std::string>& paths) {
  std::vector<std::vector<std::string>> captures;
  for (size_t i = 0; i < paths.size(); ++i) {
    std::vector<std::string> capture = {paths[i]};
    if (isStreamFile(paths[i]))
      while (i + 1 < paths.size() && isStreamFile(paths[i + 1])) capture.push_back(paths[++i]);
    captures.push_back(std::move(capture));
  }
  return captures;
}

// A side of an SCP file or KryoFlux set, on the sample clock of a VRX record
// as flux2vrx would write it, so that the decoder reads it as it reads a VRX
// capture.
std::shared_ptr<const FluxTrack> fluxTrackOf(VrxRecord& record) {
  auto flux = std::make_shared<FluxTrack>();
  flux->sampleRate = record.sampleRate;
  flux->intervals = FluxIntervals(std::move(record.flux.intervals));
  flux->revolutionLengths = std::move(record.flux.revolutionLengths);
  flux->tailLength = record.flux.tailLength;
  return flux;
}

// Reads each side asked for once, so that a side that cannot be read is
// left out here with the reader's message, and notes the sides that hold a
// whole revolution.
bool loadFluxFile(const std::vector<std::string>& paths, const Flux2ImgOptions& options,
                  const Settings& settings, CaptureSet::Capture& capture,
                  std::vector<UnreadSide>& unread) {
  // Each side is read once before any is read again, so the file's own
  // checks are made on the way rather than in a pass of their own.
  capture.source = openFluxSource(paths, FluxReading::kEverySide);
  if (!capture.source) return false;
  const FluxSource& source = *capture.source;
  std::vector<size_t> wanted;
  for (size_t i = 0; i < source.sides().size(); ++i) {
    const FluxSide& side = source.sides()[i];
    if (side.cylinder > 255 || side.head > 1) continue;
    if (settings.trackSelection[trackSlot(static_cast<uint8_t>(side.cylinder),
                                          static_cast<uint8_t>(side.head))] == 0)
      continue;
    wanted.push_back(i);
  }
  // Read on several threads, each side's messages held back and printed
  // in the sides' order, as if they were read one after another. Only what
  // each read came to is kept: its flux is read again when it is decoded.
  struct Outcome {
    bool readable = false;
    bool converted = false;
    bool whole = false;  // holds a revolution
    std::string why;
    std::string messages;
  };
  std::vector<Outcome> outcomes(wanted.size());
  forEachIndex(wanted.size(), kMostReadingThreads, [&](size_t k) {
    std::ostringstream held;
    VrxSide read;
    Outcome& outcome = outcomes[k];
    {
      const ReaderMessagesTo to(held);
      outcome.readable = source.readSideAsVrx(wanted[k], kDefaultVrxRate, read);
    }
    outcome.messages = held.str();
    outcome.converted = read.converted;
    outcome.whole = !read.record.flux.revolutionLengths.empty();
    outcome.why = read.why;
  });
  for (size_t k = 0; k < wanted.size(); ++k) {
    const FluxSide& side = source.sides()[wanted[k]];
    const Outcome& outcome = outcomes[k];
    std::cerr << outcome.messages;
    const UnreadSide named{static_cast<uint32_t>(imageTrack(side.cylinder, options)), side.head,
                           paths.front()};
    if (!outcome.readable) {
      unread.push_back(named);
      continue;
    }
    if (!outcome.converted) {
      ToolLine() << source.name() << ": cylinder " << side.cylinder << " side " << side.head
                 << " left out: " << outcome.why;
      unread.push_back(named);
      continue;
    }
    // A later side of the same slot replaces an earlier one, as in a VRX file.
    const size_t slot =
        trackSlot(static_cast<uint8_t>(side.cylinder), static_cast<uint8_t>(side.head));
    capture.sideOfSlot.erase(slot);
    capture.noRevolution.erase(slot);
    if (outcome.whole) capture.sideOfSlot[slot] = wanted[k];
    else capture.noRevolution.insert(slot);
  }
  capture.source->allSidesRead();
  return true;
}

// Side `index` of `source` read again, as loadFluxFile read it; what it
// says was said then.
FluxRead::Load readAgain(const FluxSource& source, size_t index) {
  return [&source, index]() -> std::shared_ptr<const FluxTrack> {
    std::ostringstream said;
    const ReaderMessagesTo quiet(said);
    VrxSide read;
    if (!source.readSideAsVrx(index, kDefaultVrxRate, read) || !read.converted) return nullptr;
    return fluxTrackOf(read.record);
  };
}

// A VRX capture cut short or damaged in a record: the whole records before
// the fault, kept as the converter's reader keeps records (a later one of a
// side replaces an earlier one). False when there are none, or when the
// file reads whole here: then the converter refused it for a reason of its
// own, and so does this.
bool salvageVrx(const std::string& path, const Settings& settings, TrackTable& table) {
  MappedFile file;
  if (!file.open(path, kCaptureFile)) return false;
  std::vector<VrxRecordView> views;
  if (parseVrxViews(file.bytes(), views, VrxTail::kShortPieceIgnored) || views.empty())
    return false;
  for (const VrxRecordView& v : views) {
    if (v.side > 1 || settings.trackSelection[trackSlot(v.track, v.side)] == 0) continue;
    auto flux = std::make_unique<FluxTrack>();
    flux->sampleRate = v.sampleRate;
    flux->intervals = FluxIntervals(std::vector<uint8_t>(v.intervals.begin(), v.intervals.end()));
    flux->revolutionLengths = v.revolutionLengths;
    flux->tailLength = v.tailLength;
    table.place(v.track, v.side, std::move(flux));
  }
  ToolLine() << path << ": cut short or damaged; reading the " << views.size()
             << " whole record(s) before the fault";
  return true;
}

bool loadCapture(const std::vector<std::string>& paths, const Flux2ImgOptions& options,
                 const Settings& settings, CaptureSet::Capture& capture,
                 std::vector<UnreadSide>& unread, bool& part) {
  // A VRX capture is loaded as the converter loads one, and salvaged as
  // far as it reads whole.
  const FluxInputKind kind = classifyFluxInputs(paths);
  if (kind == FluxInputKind::kScp || kind == FluxInputKind::kKryoFlux) {
    return loadFluxFile(paths, options, settings, capture, unread) ||
           toolFailure(paths.front() + ": not a capture it can read");
  }
  const std::string& path = paths.front();
  if (!readableFile(path)) return false;
  capture.table = std::make_unique<TrackTable>();
  TrackTable& table = *capture.table;
  VRX_Loader loader;
  if (loader.loadFile(path, settings, table)) return true;
  if ((part = salvageVrx(path, settings, table))) return true;
  return toolFailure(path +
                     ": not a capture it can read (a VRX or SCP file or a KryoFlux set, whole)");
}

}  // namespace

bool CaptureSet::load(const Flux2ImgOptions& options) {
  const Settings settings = selection(options);
  std::vector<std::string> names;
  for (const std::vector<std::string>& paths : groupCaptures(options.capturePaths)) {
    auto capture = std::make_unique<Capture>();
    bool part = false;
    if (!loadCapture(paths, options, settings, *capture, unread_, part)) return false;
    if (part) readInPart_.push_back(paths.front());
    captures_.push_back(std::move(capture));
    names.push_back(paths.front());
  }
  for (uint32_t cylinder = 0; cylinder < 256; ++cylinder) {
    const int track = imageTrack(cylinder, options);
    if (track < 0) continue;
    for (uint32_t side = 0; side < 2; ++side) {
      SideFlux flux{static_cast<uint32_t>(track), side, {}, {}};
      const size_t slot = trackSlot(static_cast<uint8_t>(cylinder), static_cast<uint8_t>(side));
      for (uint32_t c = 0; c < captures_.size(); ++c) {
        const Capture& capture = *captures_[c];
        if (capture.table) {
          const FluxTrack* read =
              capture.table->find(static_cast<uint8_t>(cylinder), static_cast<uint8_t>(side));
          if (read == nullptr) continue;
          if (read->revolutionLengths.empty()) {
            unread_.push_back({static_cast<uint32_t>(track), side, names[c]});
            continue;
          }
          flux.reads.emplace_back(read);
        } else {
          if (capture.noRevolution.count(slot) != 0) {
            unread_.push_back({static_cast<uint32_t>(track), side, names[c]});
            continue;
          }
          const auto at = capture.sideOfSlot.find(slot);
          if (at == capture.sideOfSlot.end()) continue;
          flux.reads.emplace_back(readAgain(*capture.source, at->second));
        }
        flux.captures.push_back(c);
      }
      if (!flux.reads.empty()) sides_.push_back(std::move(flux));
    }
  }
  if (sides_.empty()) return toolFailure("no capture holds a whole revolution of a track side asked for");
  return true;
}

}  // namespace brantor_tools
