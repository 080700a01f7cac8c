#include "synth/amiga_track.h"

#include <iostream>

#include "base/tool_messages.h"

namespace brantor_tools {
namespace {

// A sector on the track: 00 00, two syncs, then 4 + 16 + 4 + 4 + 512 bytes
// of info, label, header and data checksums and data, each written as its
// odd bits and then its even bits: 1088 bytes of cells in all.
constexpr uint32_t kLabelBytes = 16;
constexpr uint32_t kSectorTrackBytes = 2 + 2 + 4 + kLabelBytes + 4 + 4 + kAmigaSectorSize;

// Of a longword, the bits a half keeps: bits 31, 29, ... 1 shifted down one
// for the odd half, bits 30, 28, ... 0 for the even.
constexpr uint32_t kHalfMask = 0x55555555u;
uint32_t oddHalf(uint32_t x) { return (x >> 1) & kHalfMask; }
uint32_t evenHalf(uint32_t x) { return x & kHalfMask; }

// A half goes out as the 16 bits it keeps, bit 30 first: two bytes.
void putHalf(uint32_t half, std::vector<TrackByte>& out) {
  uint32_t bits = 0;
  for (int b = 30; b >= 0; b -= 2) bits = (bits << 1) | ((half >> b) & 1u);
  out.push_back(TrackByte{static_cast<uint8_t>(bits >> 8), ByteKind::kData});
  out.push_back(TrackByte{static_cast<uint8_t>(bits & 0xFF), ByteKind::kData});
}

std::vector<uint32_t> longwords(const std::vector<uint8_t>& bytes) {
  std::vector<uint32_t> out(bytes.size() / 4, 0);
  for (size_t i = 0; i < bytes.size(); ++i) out[i / 4] |= uint32_t{bytes[i]} << (24 - 8 * (i % 4));
  return out;
}

// Writes a part's halves and folds them into `checksum`.
void putPart(const std::vector<uint32_t>& part, std::vector<TrackByte>& out, uint32_t& checksum) {
  for (uint32_t x : part) {
    putHalf(oddHalf(x), out);
    checksum ^= oddHalf(x);
  }
  for (uint32_t x : part) {
    putHalf(evenHalf(x), out);
    checksum ^= evenHalf(x);
  }
}

void putSector(const SectorPlan& plan, uint32_t sectorsToGap, std::vector<TrackByte>& out) {
  out.push_back(TrackByte{0x00, ByteKind::kData});
  out.push_back(TrackByte{0x00, ByteKind::kData});
  out.push_back(TrackByte{0xA1, ByteKind::kSyncA1});
  out.push_back(TrackByte{0xA1, ByteKind::kSyncA1});
  const uint32_t info = 0xFFu << 24 | (uint32_t{plan.idTrack} * 2 + plan.idSide) << 16 |
                        uint32_t{plan.idSector} << 8 | (sectorsToGap & 0xFF);
  uint32_t header = 0;
  putPart({info}, out, header);
  putPart(std::vector<uint32_t>(kLabelBytes / 4, 0), out, header);
  std::vector<TrackByte> data;
  uint32_t dataSum = 0;
  putPart(longwords(plan.data), data, dataSum);
  // A spoiled checksum differs from the right one in a bit it keeps.
  uint32_t unused = 0;
  putPart({header ^ (plan.badIdCrc ? 1u : 0u)}, out, unused);
  putPart({dataSum ^ (plan.badDataCrc ? 1u : 0u)}, out, unused);
  out.insert(out.end(), data.begin(), data.end());
}

}  // namespace

Layout amigaLayout(bool highDensity) {
  Layout layout;
  layout.tracks = kAmigaCylinders;
  layout.sides = 2;
  layout.sectors = highDensity ? kAmigaSectorsHd : kAmigaSectorsDd;
  layout.sectorSize = kAmigaSectorSize;
  layout.highDensity = highDensity;
  return layout;
}

bool buildAmigaTrack(const Layout& layout, const std::vector<SectorPlan>& sectors,
                     TrackBytes& out) {
  const uint32_t total = trackBytes(layout);
  const uint32_t places = layout.sectors;
  if (places * kSectorTrackBytes > total) {
    ToolLine() << places << " Amiga sectors do not fit one track";
    return false;
  }
  // Half the gap before the sectors, half after.
  const uint32_t lead = (total - places * kSectorTrackBytes) / 2;
  std::vector<TrackByte> bytes(total, TrackByte{});
  for (const SectorPlan& plan : sectors) {
    if (plan.idSector >= places || plan.data.size() != kAmigaSectorSize) {
      ToolLine() << "Amiga sector " << unsigned{plan.idSector} << " has no place";
      return false;
    }
    std::vector<TrackByte> sector;
    putSector(plan, places - plan.idSector, sector);
    std::copy(sector.begin(), sector.end(), bytes.begin() + lead + plan.idSector * kSectorTrackBytes);
  }
  out.bytes = std::move(bytes);
  out.recordsBegin = lead;
  out.recordsEnd = lead + places * kSectorTrackBytes;
  return true;
}

}  // namespace brantor_tools
