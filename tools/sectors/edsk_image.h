// Extended DSK images, as Amstrad CPC and Spectrum +3 emulators read them:
// a 256-byte disk block ("EXTENDED CPC DSK File\r\nDisk-Info\r\n", the
// creator, tracks, sides and one byte per track side giving its block's
// length in 256-byte units, 0 for an unformatted track), then each track
// side's block: "Track-Info\r\n", its cylinder and side, data rate,
// recording mode, size code, sector count, gap 3 and filler byte, then 8
// bytes per sector (C H R N of its ID, the FDC status bytes ST1 and ST2, the
// length of the data stored, little-endian), padded to 256 bytes, then the
// sectors' data in the same order, padded to 256 bytes.
#ifndef TOOLS_SECTORS_EDSK_IMAGE_H_
#define TOOLS_SECTORS_EDSK_IMAGE_H_

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "sectors/disk_sides.h"

namespace brantor_tools {

// FDC status bits a sector carries in the image.
inline constexpr uint8_t kSt1DataError = 0x20;     // DE: a CRC error ...
inline constexpr uint8_t kSt2DataError = 0x20;     // DD: ... in the data field
inline constexpr uint8_t kSt1MissingMark = 0x01;   // MA: no address mark ...
inline constexpr uint8_t kSt2MissingData = 0x01;   // MD: ... for the data
inline constexpr uint8_t kSt2DeletedData = 0x40;   // CM: a deleted-data mark

inline constexpr size_t kEdskBlockUnit = 256;
// The disk block has room for this many entries in its track size table.
inline constexpr size_t kEdskMostTrackSides = kEdskBlockUnit - 0x34;
// A sector count is one byte, and so is a track block's length in units.
inline constexpr size_t kEdskMostSectors = 255;
inline constexpr size_t kEdskMostTrackBytes = 255 * kEdskBlockUnit;

// Every track side as read, every sector in track order with its ID as read
// and its data (none for a sector without a data record; each of its
// distinct reads in turn for a weak one, flagged as a data error). A side
// without a sector, unformatted among them, is a track block of no
// sectors: readers (libdsk among them) refuse an image whose size table
// says 0 for a track they look for. Unformatted cylinders past what the
// size table holds are dropped; a track side with more sectors than a
// block holds keeps those that fit (a weak sector's other reads give way
// first) and says so in `report`, counting them in `*leftOut` when given. Prints a message and
// returns false when the formatted tracks alone do not fit the table.
bool encodeEdsk(const DiskSides& disk, std::vector<uint8_t>& out, std::ostream& report,
                size_t* leftOut = nullptr);

}  // namespace brantor_tools

#endif  // TOOLS_SECTORS_EDSK_IMAGE_H_
