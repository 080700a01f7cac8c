/*
 * Reads a capture record by record into a private staging table and moves the result to the
 * caller's table only once the whole file has proved good. readRecord checks one header and has
 * readBody fetch what follows it; its three-way result tells loadFile whether to go on, finish or
 * give up. Nothing touches `tracks` before the last record is read, which is what makes a load all
 * or nothing.
 */
#include "input/vrx_loader.h"

#include <array>
#include <cstring>
#include <memory>
#include <string_view>

#include "cli/console.h"
#include "cli/settings.h"
#include "input/capture_reader.h"
#include "input/flux_track.h"

namespace {

constexpr std::string_view kPrefix = "VRX: ";
constexpr size_t kHeaderSize = 4 + 4 + 1 + 1 + 1;
// The most a one-byte count can hold, so the length buffer in readBody (4 * 255 = 1020 bytes) fits
// whatever count a header gives.
constexpr size_t kMaxRevolutions = 255;

using StagingTable = std::array<std::unique_ptr<FluxTrack>, kTrackSlots>;

uint32_t littleEndian32(const uint8_t* bytes) {
  // Each byte is widened before its shift, so the top one cannot land in the sign bit of an int.
  // Bytes 44 AC 00 00 (hex) give 0xAC44 = 44100.
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
}

enum class RecordRead { complete, end, fault };

// Reads the lengths and the intervals that follow a header into `flux`.
// False when the file ends before all of them (nothing printed).
bool readBody(CaptureReader& file, uint8_t revolutions, FluxTrack& flux) {
  std::array<uint8_t, 4 * kMaxRevolutions> lengthBytes;
  uint8_t tailBytes[4];
  if (!file.read(lengthBytes.data(), 4u * revolutions) || !file.read(tailBytes, 4)) {
    return false;
  }
  flux.tailLength = littleEndian32(tailBytes);
  uint64_t total = flux.tailLength;
  for (size_t i = 0; i < revolutions; ++i) {
    flux.revolutionLengths.push_back(littleEndian32(&lengthBytes[4 * i]));
    total += flux.revolutionLengths.back();  // at most 256 * (2^32 - 1): no wrap
  }
  return file.take(total, flux.intervals);
}

// Reads one record into `staging`, replacing an earlier one of its slot.
RecordRead readRecord(CaptureReader& file, const std::string& path, const Settings& settings,
                      StagingTable& staging) {
  uint8_t header[kHeaderSize];
  if (!file.read(header, kHeaderSize)) return RecordRead::end;
  if (std::memcmp(header, "VRX0", 4) != 0) {
    reportLine(kPrefix, "signature not found in file " + path);
    return RecordRead::fault;
  }
  uint8_t track = header[8], side = header[9], revolutions = header[10];
  if (side > 1) {
    reportLine(kPrefix, "side is greater than 2 in file " + path);
    return RecordRead::fault;
  }
  auto flux = std::make_unique<FluxTrack>();
  // A nonzero forced rate wins over the one in the header.
  flux->sampleRate = settings.forcedSampleRate != 0
                         ? static_cast<uint32_t>(settings.forcedSampleRate)
                         : littleEndian32(&header[4]);
  if (!readBody(file, revolutions, *flux)) return RecordRead::fault;
  // Staged only once its body is complete, so a record cut short never displaces an earlier one of
  // the same slot.
  staging[trackSlot(track, side)] = std::move(flux);
  return RecordRead::complete;
}

}  // namespace

bool VRX_Loader::loadFile(const std::string& path, const Settings& settings,
                          TrackTable& tracks) {
  CaptureReader file;
  if (!file.open(path)) return false;
  StagingTable staging;
  bool anyRecord = false;
  RecordRead result;
  while ((result = readRecord(file, path, settings, staging)) == RecordRead::complete) {
    anyRecord = true;
  }
  if (result == RecordRead::fault || !anyRecord) return false;
  for (size_t slot = 0; slot < kTrackSlots; ++slot) {
    // Unselected records are dropped only here: they were read and checked like the others, so a
    // fault in one still rejects the file.
    if (!staging[slot] || settings.trackSelection[slot] == 0) continue;
    // Slots alternate sides: slot 5 is track 2, side 1.
    tracks.place(static_cast<uint8_t>(slot / 2), static_cast<uint8_t>(slot % 2),
                 std::move(staging[slot]));
  }
  return true;
}
