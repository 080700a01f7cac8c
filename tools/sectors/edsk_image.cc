#include "sectors/edsk_image.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "base/byte_order.h"
#include "base/tool_messages.h"

namespace brantor_tools {
namespace {

constexpr char kDiskSignature[] = "EXTENDED CPC DSK File\r\nDisk-Info\r\n";
constexpr char kTrackSignature[] = "Track-Info\r\n";
constexpr char kCreator[] = "udi2img";
constexpr size_t kCreatorAt = 0x22;
constexpr size_t kCreatorBytes = 14;
constexpr size_t kSizeTableAt = 0x34;
constexpr size_t kSectorListAt = 0x18;
constexpr size_t kSectorInfoBytes = 8;
// A double-density track holds 6250 bytes, a high-density one 12500.
constexpr size_t kLongestDoubleDensityTrack = 8192;
constexpr uint8_t kRecordingMfm = 2;
constexpr uint8_t kRateDoubleDensity = 1;
constexpr uint8_t kRateHighDensity = 2;
// Gap 3 and filler only matter to a program that formats the track again;
// these are the usual ones.
constexpr uint8_t kGap3 = 0x4E;
constexpr uint8_t kFiller = 0xE5;
// The size code of a track block without sectors: what a format program
// would lay down there, 512 bytes.
constexpr uint8_t kEmptyTrackSizeCode = 2;

size_t roundUp(size_t n) { return (n + kEdskBlockUnit - 1) / kEdskBlockUnit * kEdskBlockUnit; }

size_t infoBytes(size_t sectors) {
  return std::max(kEdskBlockUnit, roundUp(kSectorListAt + kSectorInfoBytes * sectors));
}

// A weak sector is stored as each of its distinct reads in turn, the way
// emulators know to hand them out one after another.
size_t storedBytes(const SectorRead& s, bool weakCopies) {
  return s.data.size() * (weakCopies && s.weak() ? 1 + s.weakCopies.size() : 1);
}

size_t blockBytes(const std::vector<SectorRead>& sectors, size_t count, bool weakCopies) {
  size_t data = 0;
  for (size_t i = 0; i < count; ++i) data += storedBytes(sectors[i], weakCopies);
  return infoBytes(count) + roundUp(data);
}

// How many of the side's sectors fit one track block.
size_t sectorsThatFit(const SideRead& side, bool weakCopies) {
  size_t count = std::min(side.sectors.size(), kEdskMostSectors);
  while (count > 0 && blockBytes(side.sectors, count, weakCopies) > kEdskMostTrackBytes) --count;
  return count;
}

bool anyWeak(const SideRead& side) {
  return std::any_of(side.sectors.begin(), side.sectors.end(),
                     [](const SectorRead& s) { return s.weak(); });
}

void statusBytes(const SectorRead& s, uint8_t& st1, uint8_t& st2) {
  st1 = 0;
  st2 = s.deleted ? kSt2DeletedData : 0;
  if (s.state == SectorState::kDataCrcError) {
    st1 |= kSt1DataError;
    st2 |= kSt2DataError;
  } else if (s.state == SectorState::kNoData) {
    st1 |= kSt1MissingMark;
    st2 |= kSt2MissingData;
  }
}

// REQUIRES: the block holds the sector's stored bytes, so that their
// count fits the 16-bit length.
void putSectorInfo(const SectorRead& s, bool weakCopies, std::vector<uint8_t>& block,
                   size_t at) {
  uint8_t st1 = 0, st2 = 0;
  statusBytes(s, st1, st2);
  const uint8_t info[6] = {s.track, s.side, s.sector, s.sizeCode, st1, st2};
  std::memcpy(&block[at], info, sizeof info);
  writeLe16(&block[at + 6], static_cast<uint16_t>(storedBytes(s, weakCopies)));
}

void putData(const SectorRead& s, bool weakCopies, std::vector<uint8_t>& block) {
  block.insert(block.end(), s.data.begin(), s.data.end());
  if (!weakCopies || !s.weak()) return;
  for (const std::vector<uint8_t>& copy : s.weakCopies)
    block.insert(block.end(), copy.begin(), copy.end());
}

std::vector<uint8_t> trackBlock(const SideRead& side, size_t count, bool weakCopies,
                                uint32_t cylinder, uint32_t sideNumber) {
  std::vector<uint8_t> block(infoBytes(count), 0);
  block.reserve(blockBytes(side.sectors, count, weakCopies));
  std::memcpy(block.data(), kTrackSignature, sizeof kTrackSignature - 1);
  block[0x10] = static_cast<uint8_t>(cylinder);
  block[0x11] = static_cast<uint8_t>(sideNumber);
  block[0x12] = side.trackBytes > kLongestDoubleDensityTrack ? kRateHighDensity : kRateDoubleDensity;
  block[0x13] = kRecordingMfm;
  block[0x14] = count > 0 ? side.sectors.front().sizeCode : kEmptyTrackSizeCode;
  block[0x15] = static_cast<uint8_t>(count);
  block[0x16] = kGap3;
  block[0x17] = kFiller;
  for (size_t i = 0; i < count; ++i) {
    putSectorInfo(side.sectors[i], weakCopies, block, kSectorListAt + kSectorInfoBytes * i);
    putData(side.sectors[i], weakCopies, block);
  }
  block.resize(roundUp(block.size()), 0);
  return block;
}

std::vector<uint8_t> diskBlock(uint32_t cylinders, uint32_t sides) {
  std::vector<uint8_t> block(kEdskBlockUnit, 0);
  std::memcpy(block.data(), kDiskSignature, sizeof kDiskSignature - 1);
  std::memset(&block[kCreatorAt], ' ', kCreatorBytes);
  std::memcpy(&block[kCreatorAt], kCreator, sizeof kCreator - 1);
  block[0x30] = static_cast<uint8_t>(cylinders);
  block[0x31] = static_cast<uint8_t>(sides);
  return block;
}

bool blank(const DiskSides& disk, uint32_t cylinder) {
  for (uint32_t side = 0; side < disk.sides; ++side)
    if (!disk.at(cylinder, side).sectors.empty()) return false;
  return true;
}

// No less than the image of `cylinders` will take, so that it is laid out
// in one piece of memory rather than moved each time it outgrows one.
size_t sizeBound(const DiskSides& disk, uint32_t cylinders) {
  size_t bound = kEdskBlockUnit;  // the disk block
  for (uint32_t cylinder = 0; cylinder < cylinders; ++cylinder)
    for (uint32_t side = 0; side < disk.sides; ++side) {
      bound += 2 * kEdskBlockUnit;  // the track block's header, and its rounding up
      for (const SectorRead& s : disk.at(cylinder, side).sectors) bound += storedBytes(s, true);
    }
  return bound;
}

}  // namespace

bool encodeEdsk(const DiskSides& disk, std::vector<uint8_t>& out, std::ostream& report,
                size_t* leftOut) {
  uint32_t cylinders = disk.cylinders;
  while (size_t{cylinders} * disk.sides > kEdskMostTrackSides && blank(disk, cylinders - 1))
    --cylinders;
  if (size_t{cylinders} * disk.sides > kEdskMostTrackSides) {
    ToolLine() << cylinders << " cylinder(s) of " << disk.sides
               << " side(s) hold sectors; an EDSK image lists at most " << kEdskMostTrackSides
               << " track sides";
    return false;
  }
  out = diskBlock(cylinders, disk.sides);
  out.reserve(sizeBound(disk, cylinders));
  for (uint32_t cylinder = 0; cylinder < cylinders; ++cylinder)
    for (uint32_t side = 0; side < disk.sides; ++side) {
      const SideRead& read = disk.at(cylinder, side);
      // Every sector matters more than a weak one's other reads.
      bool weakCopies = true;
      size_t count = sectorsThatFit(read, true);
      if (count < read.sectors.size() && anyWeak(read)) {
        weakCopies = false;
        count = sectorsThatFit(read, false);
        report << "track " << cylinder << " side " << side
               << ": a weak sector's other reads left out, past what an EDSK track holds\n";
      }
      if (count < read.sectors.size()) {
        report << "track " << cylinder << " side " << side << ": "
               << read.sectors.size() - count << " sector(s) past what an EDSK track holds left out\n";
        if (leftOut != nullptr) *leftOut += read.sectors.size() - count;
      }
      const std::vector<uint8_t> block = trackBlock(read, count, weakCopies, cylinder, side);
      out[kSizeTableAt + size_t{cylinder} * disk.sides + side] =
          static_cast<uint8_t>(block.size() / kEdskBlockUnit);
      out.insert(out.end(), block.begin(), block.end());
    }
  return true;
}

}  // namespace brantor_tools
