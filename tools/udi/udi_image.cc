/*
 * Turns the bytes of a UDI file into tracks with one sync flag per byte, and writes such tracks
 * back into a file. Reading checks the header first, then walks the track blocks by cylinder and
 * side, each block starting where the one before ended, and compares the checksum last. Parsing
 * and salvaging share this path; salvaging only tolerates a wrong file size, and the tracks read
 * before a break are kept.
 */
#include "udi/udi_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iostream>

#include "base/tool_messages.h"
#include "base/byte_order.h"
#include "base/guarded_main.h"

namespace brantor_tools {
namespace {

bool readHeader(std::span<const uint8_t> file, UdiImage& out, bool salvaging) {
  if (file.size() < kUdiHeaderBytes + 4 || std::memcmp(file.data(), "UDI!", 4) != 0) {
    ToolLine() << "no UDI! signature";
    return false;
  }
  out.fileSize = readLe32(&file[4]);
  out.version = file[8];
  out.lastCylinder = file[9];
  out.lastSide = file[10];
  out.extraHeaderBytes = readLe32(&file[12]);
  bool ok = true;
  // The sum is taken in 64 bits, since in 32 bits a size near the limit would wrap to a small
  // number.
  if (uint64_t{out.fileSize} + 4 != file.size()) {
    ToolLine() << "the header gives " << out.fileSize << " bytes before the checksum, "
              << "the file has " << file.size() - 4;
    // Salvaging forgives the size alone; a wrong version or side number still ends the read.
    ok = salvaging;
  }
  if (out.version != 0) {
    ToolLine() << "format version " << unsigned{out.version} << ", expected 0";
    ok = false;
  }
  if (out.lastSide > 1) {
    ToolLine() << "last side " << unsigned{out.lastSide} << ", expected 0 or 1";
    ok = false;
  }
  if (file[11] != 0) ToolLine() << "note: reserved header byte is " << unsigned{file[11]};
  return ok;
}

// The flags of eight bytes at once: a bitmap byte is looked up whole, as
// eight flag bytes, the first byte's flag in bit 0.
struct SyncSpread {
  std::array<std::array<uint8_t, 8>, 256> flags{};
  constexpr SyncSpread() {
    for (size_t v = 0; v < 256; ++v)
      for (size_t bit = 0; bit < 8; ++bit) flags[v][bit] = static_cast<uint8_t>(v >> bit & 1);
  }
};
constexpr SyncSpread kSyncSpread;

// Copies whole groups of eight, so the vector is first rounded up: 10 bytes have 2 bitmap bytes,
// sync grows to 16 and is then cut to 10.
void expandSyncFlags(std::span<const uint8_t> bitmap, size_t length, std::vector<uint8_t>& sync) {
  sync.resize(bitmap.size() * 8);
  for (size_t i = 0; i < bitmap.size(); ++i)
    std::memcpy(&sync[i * 8], kSyncSpread.flags[bitmap[i]].data(), 8);
  sync.resize(length);
}

bool readBlock(std::span<const uint8_t> file, size_t end, size_t& at, UdiTrack& track) {
  if (end - at < 3) {
    ToolLine() << "block of track " << unsigned{track.cylinder} << " side "
              << unsigned{track.side} << " is missing or cut short at offset " << at;
    return false;
  }
  track.type = file[at];
  const size_t length = readLe16(&file[at + 1]);
  if (track.type != 0) {
    ToolLine() << "block of track " << unsigned{track.cylinder} << " side "
              << unsigned{track.side} << " has type " << unsigned{track.type}
              << "; only MFM (0) is read";
    return false;
  }
  const size_t bitmap = (length + 7) / 8;
  // The check above leaves at least 3 bytes, so this subtraction cannot wrap.
  if (end - at - 3 < length + bitmap) {
    ToolLine() << "block of track " << unsigned{track.cylinder} << " side "
              << unsigned{track.side} << " (" << length << " bytes) runs past the end";
    return false;
  }
  track.bytesOffset = at + 3;
  track.bitmapOffset = track.bytesOffset + length;
  track.bytes.assign(file.begin() + static_cast<std::ptrdiff_t>(track.bytesOffset),
                     file.begin() + static_cast<std::ptrdiff_t>(track.bitmapOffset));
  expandSyncFlags(file.subspan(track.bitmapOffset, bitmap), length, track.sync);
  // Moves on only after a whole block; on failure it still points at the block that failed.
  at = track.bitmapOffset + bitmap;
  return true;
}

bool readBlocks(std::span<const uint8_t> file, UdiImage& out, bool salvaging) {
  // Salvaging, a file cut short is read as far as it goes.
  const size_t end = salvaging ? std::min<size_t>(out.fileSize, file.size()) : out.fileSize;
  size_t at = kUdiHeaderBytes + out.extraHeaderBytes;
  if (at > end) {
    ToolLine() << "the extended header runs past the end";
    // These may still be buffers lent from an earlier image, which must not pass for tracks of
    // this file.
    out.tracks.clear();
    return false;
  }
  out.tracks.resize((size_t{out.lastCylinder} + 1) * (size_t{out.lastSide} + 1));
  size_t read = 0;
  for (uint32_t cylinder = 0; cylinder <= out.lastCylinder; ++cylinder) {
    for (uint32_t side = 0; side <= out.lastSide; ++side) {
      UdiTrack& track = out.tracks[read];
      track.cylinder = static_cast<uint8_t>(cylinder);
      track.side = static_cast<uint8_t>(side);
      if (!readBlock(file, end, at, track)) {
        // Drops the track that failed and the unread ones behind it, so that only whole tracks
        // remain.
        out.tracks.resize(read);
        return false;
      }
      ++read;
    }
  }
  if (at != end) {
    ToolLine() << end - at << " bytes follow the last track block";
    return false;
  }
  return true;
}

// Tries kBrantor first, so that is the answer should both variants give the stored value. The file
// must hold at least 4 bytes, which readHeader has checked.
std::optional<UdiChecksum> matchingChecksum(std::span<const uint8_t> file, uint32_t stored) {
  for (UdiChecksum variant : {UdiChecksum::kBrantor, UdiChecksum::kReference})
    if (udiChecksum(file.data(), file.size() - 4, variant) == stored) return variant;
  return std::nullopt;
}

UdiRead readUdi(std::span<const uint8_t> file, UdiImage& out, bool salvaging) {
  // The tracks of an image read before into `out` lend their buffers, so
  // that a run over many images does not allocate each one anew.
  std::vector<UdiTrack> buffers = std::move(out.tracks);
  out = UdiImage{};
  if (!readHeader(file, out, salvaging)) return UdiRead::kUnreadable;
  // Handed back only once the header is accepted: an unreadable file leaves no tracks.
  out.tracks = std::move(buffers);
  const bool whole = uint64_t{out.fileSize} + 4 == file.size();
  if (!readBlocks(file, out, salvaging) || !whole) return UdiRead::kPart;
  out.storedChecksum = readLe32(&file[file.size() - 4]);
  // A checksum that matches neither variant does not fail the read; it only leaves this empty.
  out.checksum = matchingChecksum(file, out.storedChecksum);
  return UdiRead::kWhole;
}

}  // namespace

bool parseUdi(std::span<const uint8_t> file, UdiImage& out) {
  return readUdi(file, out, false) == UdiRead::kWhole;
}

UdiRead salvageUdi(std::span<const uint8_t> file, UdiImage& out) {
  return readUdi(file, out, true);
}

// Counts what the header promises, which can exceed image.tracks.size() after a partial read.
size_t namedTracks(const UdiImage& image) {
  return (size_t{image.lastCylinder} + 1) * (size_t{image.lastSide} + 1);
}

const UdiTrack* findTrack(const UdiImage& image, uint32_t cylinder, uint32_t side) {
  for (const UdiTrack& track : image.tracks)
    if (track.cylinder == cylinder && track.side == side) return &track;
  return nullptr;
}

// The blocks carry no cylinder or side, so the order of the tracks alone places them: by cylinder,
// then side.
std::vector<uint8_t> encodeUdi(const std::vector<UdiTrack>& tracks, bool doubleSided,
                               UdiChecksum variant) {
  std::vector<uint8_t> file(kUdiHeaderBytes, 0);
  std::memcpy(file.data(), "UDI!", 4);
  const size_t sides = doubleSided ? 2 : 1;
  // Rounds up to whole cylinders: 160 tracks on two sides give (160 + 1) / 2 - 1 = 79. Without the
  // test for empty, the subtraction would wrap.
  file[9] = static_cast<uint8_t>(tracks.empty() ? 0 : (tracks.size() + sides - 1) / sides - 1);
  file[10] = doubleSided ? 1 : 0;
  for (const UdiTrack& track : tracks) {
    file.push_back(track.type);
    appendLe16(file, static_cast<uint16_t>(track.bytes.size()));
    file.insert(file.end(), track.bytes.begin(), track.bytes.end());
    std::vector<uint8_t> bitmap((track.bytes.size() + 7) / 8, 0);
    for (size_t i = 0; i < track.sync.size(); ++i)
      if (track.sync[i] != 0) bitmap[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    file.insert(file.end(), bitmap.begin(), bitmap.end());
  }
  // The size counts all bytes before the checksum and is itself covered by it, so it goes in after
  // the blocks and before the sum.
  writeLe32(&file[4], static_cast<uint32_t>(file.size()));
  appendLe32(file, udiChecksum(file.data(), file.size(), variant));
  return file;
}

}  // namespace brantor_tools
