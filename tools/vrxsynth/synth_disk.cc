#include "vrxsynth/synth_disk.h"

#include <iostream>
#include <numbers>

#include "common/capture_start.h"
#include "common/file_io.h"
#include "common/mfm_cells.h"
#include "common/vrx_file.h"

namespace brantor_tools {
namespace {

bool synthesizeSide(const SynthOptions& options, const std::vector<uint8_t>& sectors,
                    uint32_t track, uint32_t side, std::vector<uint8_t>& file) {
  TrackBytes bytes;
  const auto plan = planTrackSide(options.layout, sectors, options.faults, options.dataSeed,
                                  track, side);
  if (!buildTrack(options.layout, plan, bytes)) return false;
  const std::vector<uint8_t> cells = trackCells(bytes.bytes);
  if (!checkIntervalRange(options.flux, longestRun(cells))) return false;
  Prng noise(Prng::derive(options.seed, track * 2 + side));
  FluxStart start;
  start.cell = captureStartCell(options.startMode, options.startDegrees, bytes, noise);
  start.wowPhase = 2.0 * std::numbers::pi * noise.uniform();
  VrxRecord record;
  record.sampleRate = options.flux.sampleRate;
  record.track = static_cast<uint8_t>(track);
  record.side = static_cast<uint8_t>(side);
  if (!synthesizeFlux(cells, options.flux, start, noise, record.flux)) return false;
  const std::vector<uint8_t> encoded = encodeVrxRecord(record);
  file.insert(file.end(), encoded.begin(), encoded.end());
  return true;
}

}  // namespace

bool loadSectors(const SynthOptions& options, std::vector<uint8_t>& sectors) {
  if (options.imagePath.empty()) {
    sectors = seededSectors(options.layout, options.dataSeed);
    return true;
  }
  if (!readFile(options.imagePath, sectors)) return false;
  if (sectors.size() == imageBytes(options.layout)) return true;
  std::cerr << "vrxsynth: " << options.imagePath << " holds " << sectors.size()
            << " bytes; the layout needs " << imageBytes(options.layout) << "\n";
  return false;
}

bool synthesizeDisk(const SynthOptions& options, const std::vector<uint8_t>& sectors,
                    std::vector<uint8_t>& file) {
  file.clear();
  for (uint32_t track = 0; track < options.layout.tracks; ++track)
    for (uint32_t side = 0; side < options.layout.sides; ++side)
      if (!synthesizeSide(options, sectors, track, side, file)) return false;
  return true;
}

}  // namespace brantor_tools
