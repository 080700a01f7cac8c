/*
 * Turns parsed options and sector data into flux, one track side at a time. For each side the plan
 * becomes track bytes, the bytes become cells, and the cells become the flux of a VRX record, with
 * times beside it on request. The sectors passed in are expected to have the size that loadSectors
 * checks for the same options. Random streams are derived from a seed plus the track and side, so
 * what one side draws does not depend on the sides made before it.
 */
#include "vrxsynth/synth_disk.h"

#include <algorithm>
#include <iostream>
#include <numbers>

#include "base/file_io.h"
#include "base/tool_messages.h"
#include "synth/amiga_track.h"
#include "synth/capture_start.h"
#include "synth/mfm_cells.h"

namespace brantor_tools {
namespace {

bool buildSide(const SynthOptions& options, const std::vector<uint8_t>& sectors,
               uint32_t track, uint32_t side, uint32_t revolution, TrackBytes& bytes) {
  const DiskFormats formats = diskFormats(options);
  if (!formats.formatOf(track, side).formatted()) {
    // The same noise on every turn, from a stream of its own.
    Prng noise(Prng::derive(options.dataSeed, 0x300000u + track * 2 + side));
    unformattedTrack(options.layout, noise, bytes);
    return true;
  }
  const auto plan = planTrackSide(formats, sectors, options.faults, options.dataSeed, track,
                                  side, revolution);
  if (options.amiga) return buildAmigaTrack(options.layout, plan, bytes);
  // The copy lets a side with its own track format use that format's gap 3 without changing the
  // options shared by all sides.
  Layout layout = options.layout;
  layout.gap3 = formats.formatOf(track, side).gap3;
  return buildTrack(layout, plan, bytes);
}

// The track's cells for each revolution. Revolutions that read alike share
// one variant, so a side without weak sectors has one.
bool passesOfSide(const SynthOptions& options, const std::vector<uint8_t>& sectors,
                  uint32_t track, uint32_t side, TrackBytes& bytes, TrackPasses& passes) {
  // Revolution 0 is built first. Where all turns read alike it is the one variant, and its bytes
  // also serve synthesizeSide for finding the start cell.
  if (!buildSide(options, sectors, track, side, 0, bytes)) return false;
  passes.variants = {trackCells(bytes.bytes)};
  if (readsAlikeEveryRevolution(options.faults, track, side)) return true;
  passes.variants.clear();
  for (uint32_t revolution = 1; revolution <= options.flux.revolutions; ++revolution) {
    TrackBytes revolutionBytes;
    if (!buildSide(options, sectors, track, side, revolution, revolutionBytes)) return false;
    std::vector<uint8_t> cells = trackCells(revolutionBytes.bytes);
    const auto known = std::find(passes.variants.begin(), passes.variants.end(), cells);
    // Taken before the push, which may invalidate `known`. For new cells the index equals the old
    // size, the slot the push then fills: turns reading A, B, B give variants {A, B} and indices
    // 0, 1, 1.
    passes.variantOfRevolution.push_back(static_cast<uint32_t>(known - passes.variants.begin()));
    if (known == passes.variants.end()) passes.variants.push_back(std::move(cells));
  }
  return true;
}

bool synthesizeSide(const SynthOptions& options, const std::vector<uint8_t>& sectors,
                    uint32_t track, uint32_t side, bool times, SideFlux& out) {
  TrackBytes bytes;
  TrackPasses passes;
  if (!passesOfSide(options, sectors, track, side, bytes, passes)) return false;
  for (const std::vector<uint8_t>& cells : passes.variants)
    if (!checkIntervalRange(options.flux, longestRun(cells))) return false;
  // One stream serves the start cell, the wow phase and then synthesizeFlux, so an extra draw in
  // between would change the flux for a given seed.
  Prng noise(Prng::derive(options.seed, track * 2 + side));
  FluxStart start;
  start.cell = captureStartCell(options.startMode, options.startDegrees, bytes, noise);
  start.wowPhase = 2.0 * std::numbers::pi * noise.uniform();
  // From a seed of its own, so that captures without warp stay as they were.
  Prng warp(Prng::derive(options.seed, 0x7A000u + track * 2 + side));
  start.warpPhase = 2.0 * std::numbers::pi * warp.uniform();
  VrxRecord& record = out.record;
  record.sampleRate = options.flux.sampleRate;
  record.track = static_cast<uint8_t>(track);
  record.side = static_cast<uint8_t>(side);
  return synthesizeFlux(passes, options.flux, start, noise, record.flux,
                        times ? &out.times : nullptr);
}

}  // namespace

bool loadSectors(const SynthOptions& options, std::vector<uint8_t>& sectors) {
  if (options.imagePath.empty()) {
    sectors = seededSectors(diskFormats(options), options.dataSeed);
    return true;
  }
  if (!readFile(options.imagePath, sectors, kSectorImageFile)) return false;
  // The size must match exactly; a longer image is refused as well as a shorter one.
  const size_t needed = diskFormats(options).imageBytes();
  if (sectors.size() == needed) return true;
  ToolLine() << options.imagePath << " holds " << sectors.size()
             << " bytes; the layout needs " << needed;
  return false;
}

bool synthesizeDisk(const SynthOptions& options, const std::vector<uint8_t>& sectors,
                    bool times, const std::function<bool(const SideFlux&)>& sink) {
  // Reused for all sides, so a sink must copy what it needs before it returns.
  SideFlux flux;
  for (uint32_t track = 0; track < options.layout.tracks; ++track)
    for (uint32_t side = 0; side < options.layout.sides; ++side)
      if (!synthesizeSide(options, sectors, track, side, times, flux) || !sink(flux)) return false;
  return true;
}

}  // namespace brantor_tools
