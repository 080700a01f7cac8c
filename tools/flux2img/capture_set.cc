#include "flux2img/capture_set.h"

#include <filesystem>
#include <iostream>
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
// capture. A side that cannot be read is left out with the reader's message.
bool loadFluxFile(const std::vector<std::string>& paths, const Flux2ImgOptions& options,
                  const Settings& settings, TrackTable& table, std::vector<UnreadSide>& unread) {
  // Each side is read at most once, so the file's own checks are made on
  // the way rather than in a pass of their own.
  const std::unique_ptr<FluxSource> source = openFluxSource(paths, FluxReading::kEverySide);
  if (!source) return false;
  std::vector<size_t> wanted;
  for (size_t i = 0; i < source->sides().size(); ++i) {
    const FluxSide& side = source->sides()[i];
    if (side.cylinder > 255 || side.head > 1) continue;
    if (settings.trackSelection[trackSlot(static_cast<uint8_t>(side.cylinder),
                                          static_cast<uint8_t>(side.head))] == 0)
      continue;
    wanted.push_back(i);
  }
  // Read on several threads, each side's messages held back and printed
  // in the sides' order, as if they were read one after another.
  std::vector<VrxSide> reads(wanted.size());
  std::vector<std::string> messages(wanted.size());
  std::vector<char> readable(wanted.size(), 0);
  forEachIndex(wanted.size(), kMostReadingThreads, [&](size_t k) {
    std::ostringstream held;
    {
      const ReaderMessagesTo to(held);
      readable[k] = source->readSideAsVrx(wanted[k], kDefaultVrxRate, reads[k]);
    }
    messages[k] = held.str();
  });
  for (size_t k = 0; k < wanted.size(); ++k) {
    const FluxSide& side = source->sides()[wanted[k]];
    std::cerr << messages[k];
    VrxSide& read = reads[k];
    const UnreadSide named{static_cast<uint32_t>(imageTrack(side.cylinder, options)), side.head,
                           paths.front()};
    if (!readable[k]) {
      unread.push_back(named);
      continue;
    }
    if (!read.converted) {
      ToolLine() << source->name() << ": cylinder " << side.cylinder << " side "
                << side.head << " left out: " << read.why;
      unread.push_back(named);
      continue;
    }
    VrxRecord& record = read.record;
    auto flux = std::make_unique<FluxTrack>();
    flux->sampleRate = record.sampleRate;
    flux->intervals = FluxIntervals(std::move(record.flux.intervals));
    flux->revolutionLengths = std::move(record.flux.revolutionLengths);
    flux->tailLength = record.flux.tailLength;
    table.place(static_cast<uint8_t>(side.cylinder), static_cast<uint8_t>(side.head),
                std::move(flux));
  }
  source->allSidesRead();
  return true;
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
                 const Settings& settings, TrackTable& table, std::vector<UnreadSide>& unread,
                 bool& part) {
  if (classifyFluxInputs(paths) != FluxInputKind::kOther) {
    return loadFluxFile(paths, options, settings, table, unread) ||
           toolFailure(paths.front() + ": not a capture it can read");
  }
  const std::string& path = paths.front();
  if (!readableFile(path)) return false;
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
  for (const std::vector<std::string>& capture : groupCaptures(options.capturePaths)) {
    auto table = std::make_unique<TrackTable>();
    bool part = false;
    if (!loadCapture(capture, options, settings, *table, unread_, part)) return false;
    if (part) readInPart_.push_back(capture.front());
    tables_.push_back(std::move(table));
    names.push_back(capture.front());
  }
  for (uint32_t cylinder = 0; cylinder < 256; ++cylinder) {
    const int track = imageTrack(cylinder, options);
    if (track < 0) continue;
    for (uint32_t side = 0; side < 2; ++side) {
      SideFlux flux{static_cast<uint32_t>(track), side, {}, {}};
      for (uint32_t c = 0; c < tables_.size(); ++c) {
        const FluxTrack* read =
            tables_[c]->find(static_cast<uint8_t>(cylinder), static_cast<uint8_t>(side));
        if (read == nullptr) continue;
        if (read->revolutionLengths.empty()) {
          unread_.push_back({static_cast<uint32_t>(track), side, names[c]});
          continue;
        }
        flux.reads.push_back(read);
        flux.captures.push_back(c);
      }
      if (!flux.reads.empty()) sides_.push_back(std::move(flux));
    }
  }
  if (sides_.empty()) return toolFailure("no capture holds a whole revolution of a track side asked for");
  return true;
}

}  // namespace brantor_tools
