/*
 * Assembles one track revolution by appending to a single byte vector, with helpers that build up
 * from runs of one byte to records and whole sectors. buildTrack settles one gap 3 for all sectors
 * first, writes the head and the sectors, and compares the result with the track length before it
 * pads the rest. The noise variant draws its bytes from the caller's generator instead.
 */
#include "synth/track_bytes.h"

#include <iostream>

#include "base/tool_messages.h"
#include "udi/crc16.h"

namespace brantor_tools {
namespace {

constexpr uint8_t kGapByte = 0x4E;

void put(std::vector<TrackByte>& out, uint8_t value, uint32_t count,
         ByteKind kind = ByteKind::kData) {
  out.insert(out.end(), count, TrackByte{value, kind});
}

void putCrc(std::vector<TrackByte>& out, uint16_t crc, bool spoil) {
  // Any change of the stored CRC makes the record fail its check.
  if (spoil) crc ^= 0x5A5A;
  put(out, static_cast<uint8_t>(crc >> 8), 1);
  put(out, static_cast<uint8_t>(crc & 0xFF), 1);
}

void putRecord(std::vector<TrackByte>& out, uint8_t mark, const std::vector<uint8_t>& body,
               bool spoilCrc) {
  put(out, 0x00, 12);
  put(out, 0xA1, 3, ByteKind::kSyncA1);
  put(out, mark, 1);
  for (uint8_t b : body) put(out, b, 1);
  putCrc(out, recordCrc(mark, body.data(), body.size()), spoilCrc);
}

// Besides its data and gap 3 a sector takes 62 bytes: 22 for the ID record, 22 of gap, and 18 for
// the zeros, sync, mark and CRC around the data.
void putSector(std::vector<TrackByte>& out, const SectorPlan& sector, uint32_t gap3) {
  const std::vector<uint8_t> id = {sector.idTrack, sector.idSide, sector.idSector,
                                   sector.idSize};
  putRecord(out, 0xFE, id, sector.badIdCrc);
  put(out, kGapByte, 22);
  putRecord(out, sector.deleted ? 0xF8 : 0xFB, sector.data, sector.badDataCrc);
  put(out, kGapByte, gap3);
}

// The layout's gap 3, or the longest that still fits the track; negative
// when nothing fits. Sectors may differ in size.
int64_t fittingGap3(const Layout& layout, const std::vector<SectorPlan>& sectors) {
  if (sectors.empty()) return layout.gap3;
  int64_t room = int64_t{trackBytes(layout)} - kTrackHeadBytes;
  for (const SectorPlan& sector : sectors)
    room -= static_cast<int64_t>(kSectorOverheadBytes + sector.data.size());
  // Division drops the remainder: 100 spare bytes over 9 sectors give 11 each, and the one left
  // over goes to the closing gap. It rounds towards zero, so a shortage of 5 bytes over 9 sectors
  // yields 0, not a negative gap.
  const int64_t widest = room / static_cast<int64_t>(sectors.size());
  return widest < int64_t{layout.gap3} ? widest : int64_t{layout.gap3};
}

}  // namespace

bool buildTrack(const Layout& layout, const std::vector<SectorPlan>& sectors, TrackBytes& out) {
  const int64_t gap3 = fittingGap3(layout, sectors);
  const uint32_t length = trackBytes(layout);
  std::vector<TrackByte> bytes;
  bytes.reserve(length);
  put(bytes, kGapByte, 80);
  put(bytes, 0x00, 12);
  put(bytes, 0xC2, 3, ByteKind::kSyncC2);
  put(bytes, 0xFC, 1);
  put(bytes, kGapByte, 50);
  const uint32_t recordsBegin = static_cast<uint32_t>(bytes.size());
  uint32_t recordsEnd = recordsBegin;
  for (const SectorPlan& sector : sectors) {
    putSector(bytes, sector, gap3 > 0 ? static_cast<uint32_t>(gap3) : 0);
    recordsEnd = static_cast<uint32_t>(bytes.size() - (gap3 > 0 ? gap3 : 0));
  }
  // A small shortage can round to a gap of 0, so the length is tested as well as the sign. Past
  // this test the padding count below cannot wrap.
  if (gap3 < 0 || bytes.size() > length) {
    size_t data = 0;
    for (const SectorPlan& sector : sectors) data += sector.data.size();
    ToolLine() << sectors.size() << " sectors of " << data
               << " bytes in all do not fit a track of " << length << " bytes";
    return false;
  }
  put(bytes, kGapByte, static_cast<uint32_t>(length - bytes.size()));
  out.bytes = std::move(bytes);
  out.recordsBegin = recordsBegin;
  out.recordsEnd = recordsEnd;
  return true;
}

void unformattedTrack(const Layout& layout, Prng& noise, TrackBytes& out) {
  out.bytes.assign(trackBytes(layout), TrackByte{});
  for (TrackByte& b : out.bytes) b.value = noise.byte();
  out.recordsBegin = 0;
  out.recordsEnd = 0;
}

}  // namespace brantor_tools
