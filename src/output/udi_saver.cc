#include "output/udi_saver.h"

#include <cassert>
#include <iostream>
#include <memory>
#include <span>
#include <string>

#include "cli/console.h"
#include "cli/settings.h"
#include "input/flux_track.h"
#include "mfm/mfm_decoder.h"
#include "mfm/tracks_analyser.h"
#include "output/output_file.h"
#include "output/output_is_an_input.h"
#include "output/prefault.h"
#include "output/udi_crc32.h"

namespace {

constexpr std::string_view kPrefix = "UDI: ";
constexpr size_t kHeaderSize = 4 + 4 + 1 + 1 + 1 + 1 + 4;
constexpr size_t kFileSizeOffset = 4;
constexpr size_t kLastCylinderOffset = 9;
constexpr size_t kLastSideOffset = 10;
constexpr uint8_t kMfmTrackType = 0;
constexpr size_t kMaxTrackLength = 0xFFFF;  // the block's 16-bit length field

bool fail(const std::string& text) { return reportFailure(kPrefix, text); }

std::string trackSide(unsigned track, unsigned side) {
  return "Track " + std::to_string(track) + " side " + std::to_string(side);
}

void putLE32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void appendLE32(std::vector<uint8_t>& out, uint32_t value) {
  out.resize(out.size() + 4);
  putLE32(out, out.size() - 4, value);
}

// The largest block: type, length field, bytes and sync bitmap.
constexpr size_t kLargestBlock = 3 + kMaxTrackLength + (kMaxTrackLength + 7) / 8;

// Appends the sync bitmap of a block whose `length` bytes end the image.
void appendSyncBitmap(const DecodedTrack& decoded, size_t length, std::vector<uint8_t>& image) {
  const size_t bitmapStart = image.size();
  image.resize(bitmapStart + (length + 7) / 8, 0);
  for (uint16_t mark : decoded.markOffsets) {
    image[bitmapStart + mark / 8] |= static_cast<uint8_t>(1u << (mark % 8));
  }
}

// Converts one side, turning the outcome into the writer's message.
bool convertSide(const TrackTable& tracks, unsigned track, unsigned side,
                 const Settings& settings, std::vector<uint8_t>& image,
                 TracksAnalyser& analyser) {
  switch (UDI_Saver::convertTrack(tracks, static_cast<uint8_t>(track), static_cast<uint8_t>(side),
                                  settings.revolution, settings.bitWindow, image, &analyser)) {
    case UDI_Saver::Conversion::kAppended:
      return true;
    case UDI_Saver::Conversion::kNoSuchRevolution:
      return fail("Requested revolution does not exist for " + trackSide(track, side) + ".");
    case UDI_Saver::Conversion::kTooLong:
      return fail(trackSide(track, side) + " decodes to more than " +
                  std::to_string(kMaxTrackLength) +
                  " bytes, too many for a track; check the bit window.");
  }
  return false;
}

bool checkStart(const Settings& settings, const TrackTable& tracks) {
  if (settings.revolution == 0) return fail("Cannot use all revolutions for this format.");
  const FluxTrack* first = tracks.find(0, 0);
  if (first == nullptr) return fail("Track 0 side 0 absent.");
  if (settings.revolution > first->revolutionLengths.size()) {
    return fail("Requested revolution does not exist for Track 0 side 0.");
  }
  return true;
}

// Tracks 0, 1, 2 ... as long as side 0 is there: the tracks of the image.
unsigned tracksToConvert(const TrackTable& tracks) {
  unsigned count = 0;
  while (count < 256 && tracks.find(static_cast<uint8_t>(count), 0) != nullptr) ++count;
  return count;
}

// The header, a block of the longest possible side for every side that will
// be converted (length field, bytes and sync bitmap), and the checksum.
size_t largestImage(unsigned trackCount, bool doubleSided) {
  return kHeaderSize + size_t{trackCount} * (doubleSided ? 2 : 1) * kLargestBlock + 4;
}

bool writeImage(const std::string& fileName, std::span<const uint8_t> image) {
  switch (writeWholeFile(fileName, image)) {
    case WriteResult::kWritten:
      return true;
    case WriteResult::kCannotCreate:
      return fail("Cannot create output file " + fileName);
    case WriteResult::kWriteFailed:
      return fail("Cannot write output file " + fileName);
  }
  return false;
}

}  // namespace

UDI_Saver::Conversion UDI_Saver::convertTrack(const TrackTable& tracks, uint8_t track,
                                              uint8_t side, uint8_t revolution, float bitWindow,
                                              std::vector<uint8_t>& image,
                                              TracksAnalyser* analyser) {
  const FluxTrack* flux = tracks.find(track, side);
  assert(flux != nullptr);
  MfmDecoder decoder;
  // The analyser looks at where the records are and what they say, not at
  // the data they carry.
  decoder.keepRecordData = false;
  decoder.convertFlux(flux, bitWindow, revolution, MfmDecoder::Keeping::kIntervals);
  // The bytes are decoded straight into the block, after its type and length.
  const size_t blockStart = image.size();
  const std::vector<uint32_t>& counted = decoder.revolutionCells;
  const uint32_t cells = revolution <= counted.size() ? counted[revolution - 1u] : 0;
  const size_t room = MfmDecoder::framedBytesRoom(cells);
  prefaultGrowth(image, blockStart + 3 + room + room / 8);
  image.resize(blockStart + 3);
  std::unique_ptr<DecodedTrack> decoded = decoder.decodeInto(revolution, image);
  const size_t length = image.size() - (blockStart + 3);
  // A longer side fits neither the length field nor the 16-bit mark offsets.
  if (!decoded || length > kMaxTrackLength) {
    image.resize(blockStart);
    return decoded ? Conversion::kTooLong : Conversion::kNoSuchRevolution;
  }
  image[blockStart] = kMfmTrackType;
  image[blockStart + 1] = static_cast<uint8_t>(length);
  image[blockStart + 2] = static_cast<uint8_t>(length >> 8);
  appendSyncBitmap(*decoded, length, image);
  if (analyser != nullptr) analyser->analyseTrack(track, side, decoded->records);
  return Conversion::kAppended;
}

bool UDI_Saver::save(const Settings& settings, const TrackTable& tracks) {
  if (!checkStart(settings, tracks)) return false;
  // Checked before any work: the capture may be the user's only copy.
  if (outputIsAnInput(settings)) {
    return fail("Output file " + settings.outputFileName + " is one of the input files.");
  }
  const bool doubleSided = tracks.find(0, 1) != nullptr;
  const unsigned trackCount = tracksToConvert(tracks);
  std::vector<uint8_t> image;
  // Room for the largest image these tracks can make: growing the buffer
  // would copy it and touch fresh memory twice, while room never written
  // costs nothing.
  image.reserve(kDiskBlockAlignment + largestImage(trackCount, doubleSided));
  // The image begins at a disk block boundary within the buffer, so that it
  // can be written to the disk straight from it; the bytes before it are
  // never written.
  const size_t start =
      (kDiskBlockAlignment - reinterpret_cast<uintptr_t>(image.data()) % kDiskBlockAlignment) %
      kDiskBlockAlignment;
  prefaultGrowth(image, start + kHeaderSize);
  image.resize(start + kHeaderSize, 0);
  image[start] = 'U', image[start + 1] = 'D', image[start + 2] = 'I', image[start + 3] = '!';
  TracksAnalyser analyser;
  unsigned lastTrack = 0;
  for (unsigned track = 0; track < trackCount; ++track) {
    if (!convertSide(tracks, track, 0, settings, image, analyser)) return false;
    if (doubleSided) {
      if (tracks.find(static_cast<uint8_t>(track), 1) == nullptr) {
        return fail(trackSide(track, 1) + " absent.");
      }
      if (!convertSide(tracks, track, 1, settings, image, analyser)) return false;
    }
    lastTrack = track;
  }
  putLE32(image, start + kFileSizeOffset, static_cast<uint32_t>(image.size() - start));
  image[start + kLastCylinderOffset] = static_cast<uint8_t>(lastTrack);
  image[start + kLastSideOffset] = doubleSided ? 1 : 0;
  appendLE32(image, udiCrc32(image.data() + start, image.size() - start));
  const std::span<const uint8_t> file(image.data() + start, image.size() - start);
  if (!writeImage(settings.outputFileName, file)) return false;
  writeLine(std::cout, kPrefix,
            "Image saved, " + std::to_string(lastTrack + 1) + " track(s), " +
                std::to_string(doubleSided ? 2 : 1) + " side(s).");
  return true;
}
