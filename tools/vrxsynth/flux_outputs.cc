/*
 * Writes a synthesized disk as a VRX file, an SCP file or a set of KryoFlux streams. outputTarget
 * picks the form from the output name, and writeCapture hands the disk to the matching writer,
 * whose callback receives the sides from synthesizeDisk. VRX and SCP data is gathered in memory
 * and written once at the end, while streams are written side by side, so a failure can leave
 * earlier ones on disk.
 */
#include "vrxsynth/flux_outputs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "base/file_io.h"
#include "base/tool_messages.h"
#include "capture/vrx_file.h"
#include "flux/kryoflux_writer.h"
#include "flux/scp_writer.h"
#include "vrxsynth/flux_clock.h"
#include "vrxsynth/synth_disk.h"

namespace brantor_tools {
namespace {

// A board's capture starts wherever the disk happens to be; a quarter of a
// revolution before the first pulse puts the stream's start well clear of
// it.
constexpr double kStreamLead = 0.25;
// One tick is 25 ns.
constexpr long double kScpHz = 40e6L;

// Ignores case, so "DISK.SCP" matches ".scp". The length check keeps the backward comparison from
// running past the start of `text`.
bool endsWith(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  return std::equal(end.rbegin(), end.rend(), text.rbegin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

// "NN.S.raw" at the end of a name.
bool endsWithTrackName(const std::string& name) {
  // Eight is the length of the whole pattern, as in "05.1.raw", so the fixed positions below
  // exist.
  if (name.size() < 8) return false;
  const std::string end = name.substr(name.size() - 8);
  return std::isdigit(static_cast<unsigned char>(end[0])) &&
         std::isdigit(static_cast<unsigned char>(end[1])) && end[2] == '.' &&
         (end[3] == '0' || end[3] == '1') && endsWith(end, ".raw");
}

// With double stepping, track 5 lies on cylinder 10.
uint32_t cylinderOf(const SynthOptions& options, uint32_t track) {
  return options.doubleStep ? track * 2 : track;
}

bool writeVrx(const SynthOptions& options, const std::vector<uint8_t>& sectors,
              const std::string& path) {
  std::vector<uint8_t> file;
  const bool ok = synthesizeDisk(options, sectors, false, [&file](const SideFlux& side) {
    const std::vector<uint8_t> encoded = encodeVrxRecord(side.record);
    file.insert(file.end(), encoded.begin(), encoded.end());
    return true;
  });
  // Nothing is written unless every step before succeeded.
  return ok && writeFile(path, file);
}

bool writeScp(const SynthOptions& options, const std::vector<uint8_t>& sectors,
              const std::string& path) {
  ScpBuilder builder{ScpWriting{}};
  // Without lead and tail, tick 0 is the first pulse and flux outside the revolutions is dropped.
  const ClockedFlux clock{kScpHz, false, false};
  const bool ok = synthesizeDisk(options, sectors, true, [&](const SideFlux& side) {
    FluxTimeline line = clockFlux(side.times, side.record.flux, clock);
    line.cylinder = cylinderOf(options, side.record.track);
    line.head = side.record.side;
    return builder.add(line);
  });
  std::vector<uint8_t> file;
  return ok && builder.finish(file) && writeFile(path, file);
}

// `options` is a copy because the lead is changed below.
bool writeStreams(SynthOptions options, const std::vector<uint8_t>& sectors,
                  const std::string& prefix) {
  const std::filesystem::path folder = std::filesystem::path(prefix).parent_path();
  std::error_code error;
  // create_directories also returns false for a folder that already exists, hence the check before
  // it. A bare prefix has no folder to make.
  if (!folder.empty() && !std::filesystem::is_directory(folder, error) &&
      !std::filesystem::create_directories(folder, error)) {
    ToolLine() << "cannot make the folder " << folder.string();
    return false;
  }
  // Has to be set before the synthesis; the clock then keeps this lead.
  options.flux.lead = kStreamLead;
  const ClockedFlux clock{kKryoFluxSampleHz, true, true};
  return synthesizeDisk(options, sectors, true, [&](const SideFlux& side) {
    FluxTimeline line = clockFlux(side.times, side.record.flux, clock);
    line.cylinder = cylinderOf(options, side.record.track);
    line.head = side.record.side;
    return writeFile(kryofluxFileName(prefix, line.cylinder, line.head),
                     encodeKryofluxStream(line));
  });
}

}  // namespace

// The order matters: "disk05.1.raw" must lose its track ending and give "disk", where the plain
// ".raw" test would leave "disk05.1". A trailing slash means a folder even if it does not exist
// yet, as writeStreams makes it.
OutputTarget outputTarget(const std::string& name) {
  std::error_code error;
  if (endsWith(name, ".scp")) return {OutputKind::kScp, name};
  if (endsWithTrackName(name)) return {OutputKind::kKryoflux, name.substr(0, name.size() - 8)};
  if (endsWith(name, ".raw")) return {OutputKind::kKryoflux, name.substr(0, name.size() - 4)};
  if (endsWith(name, "/")) return {OutputKind::kKryoflux, name + "track"};
  // An error here just means that the name is no folder, so it falls through to VRX.
  if (std::filesystem::is_directory(name, error)) return {OutputKind::kKryoflux, name + "/track"};
  return {OutputKind::kVrx, name};
}

bool writeCapture(const SynthOptions& options, const std::vector<uint8_t>& sectors,
                  const OutputTarget& target) {
  switch (target.kind) {
    case OutputKind::kScp:
      return writeScp(options, sectors, target.path);
    case OutputKind::kKryoflux:
      return writeStreams(options, sectors, target.path);
    case OutputKind::kVrx:
      break;
  }
  return writeVrx(options, sectors, target.path);
}

}  // namespace brantor_tools
