// UDI disk images: a 16-byte header, one block per track side (type, length,
// the bytes, a bitmap of the sync bytes) and a CRC-32 of everything before it.
#ifndef TOOLS_UDI_UDI_IMAGE_H_
#define TOOLS_UDI_UDI_IMAGE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "udi/udi_checksum.h"

namespace brantor_tools {

struct UdiTrack {
  uint8_t cylinder = 0;
  uint8_t side = 0;
  uint8_t type = 0;             // 0: MFM
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> sync;    // one flag (0 or 1) per byte
  size_t bytesOffset = 0;       // where the bytes start in the file
  size_t bitmapOffset = 0;      // where the sync bitmap starts in the file
};

struct UdiImage {
  uint32_t fileSize = 0;        // the header's size field: the file without its checksum
  uint8_t version = 0;
  uint8_t lastCylinder = 0;
  uint8_t lastSide = 0;
  uint32_t extraHeaderBytes = 0;
  std::vector<UdiTrack> tracks;  // cylinder by cylinder, side 0 before side 1
  uint32_t storedChecksum = 0;
  std::optional<UdiChecksum> checksum;  // the variant that matches, if any
};

inline constexpr size_t kUdiHeaderBytes = 16;

// Checks the structure and reads every block. Prints each fault it finds and
// returns false when the file cannot be read as a UDI image. A checksum that
// matches neither variant is not a structural fault: `checksum` stays empty.
bool parseUdi(std::span<const uint8_t> file, UdiImage& out);

// How much of an image salvageUdi read.
enum class UdiRead {
  kWhole,       // as parseUdi reads it
  kPart,        // cut short or a block damaged: the blocks before the fault
  kUnreadable,  // no header to go by
};

// As parseUdi, but an image cut short or damaged in a block keeps the
// blocks before the fault in `out.tracks`, and its header's geometry
// (namedTracks) says what it should have held. Faults are printed as
// parseUdi prints them. A part read has no checksum.
UdiRead salvageUdi(std::span<const uint8_t> file, UdiImage& out);

// The track sides the header names: every cylinder, on each side.
size_t namedTracks(const UdiImage& image);

const UdiTrack* findTrack(const UdiImage& image, uint32_t cylinder, uint32_t side);

// Builds a file from tracks given cylinder by cylinder (side 0 before side 1).
std::vector<uint8_t> encodeUdi(const std::vector<UdiTrack>& tracks, bool doubleSided,
                               UdiChecksum variant);

}  // namespace brantor_tools

#endif  // TOOLS_UDI_UDI_IMAGE_H_
