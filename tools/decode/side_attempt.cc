#include "decode/side_attempt.h"

#include <algorithm>
#include <memory>

#include "capture/window_choice.h"
#include "decode/across_index.h"
#include "mfm/flux_pll.h"
#include "mfm/mfm_decoder.h"
#include "mfm/sector_record.h"

namespace brantor_tools {
namespace {

// A controller waits for a sector's data mark only so long after its ID
// (the WD1793 43 bytes, in MFM); the parser waits for the next sync
// however far. A data record further than this from its ID is another
// sector's, whose own ID was lost, and belongs to no sector here: taken for
// this one, it would read well with another sector's data.
constexpr uint32_t kDataWithinBytes = 64;

SectorRead sectorOfId(const SectorRecord& id) {
  SectorRead s;
  s.track = id.track;
  s.side = id.side;
  s.sector = id.sector;
  s.sizeCode = id.sizeCode;
  s.state = SectorState::kNoData;
  return s;
}

// The parser reads a data record only after a good ID, and the record
// carries that ID's fields: it belongs to the last sector found, unless that
// one already has its data.
bool attachData(SectorRecord& data, uint32_t idOffset, std::vector<SectorRead>& sectors) {
  if (sectors.empty() || data.byteOffset - idOffset > kDataWithinBytes) return false;
  SectorRead& s = sectors.back();
  if (s.state != SectorState::kNoData || s.sector != data.sector || s.sizeCode != data.sizeCode)
    return false;
  s.state = data.crcOk ? SectorState::kGood : SectorState::kDataCrcError;
  s.deleted = data.mark == kDeletedDataMark;
  s.data = std::move(data.data);
  return true;
}

// An ID whose syncs the index falls among or just before: up to its three
// A1s may be framed after the index, then its mark.
constexpr size_t kSyncsAfterIndex = 3;
// The byte a controller writes before an ID's syncs, for the clock to lock.
constexpr uint8_t kPreambleByte = 0x00;

bool endsPast(const SectorRecord& record, size_t indexByte) {
  const size_t length = record.mark == kIdMark ? 4 + 2 : sectorSize(record.sizeCode) + 2;
  return size_t{record.byteOffset} + length > indexByte;
}

// Whether the revolution alone ends inside a record, in an ID's preamble or
// syncs, or after a good ID whose data record may still follow past it.
bool openAtIndex(uint32_t parserState, const DecodedTrack& decoded,
                 const std::vector<uint8_t>& bytes) {
  const size_t indexByte = bytes.size();
  const std::vector<SectorRecord>& records = decoded.records;
  // An A1 cut by the index, or one whose cells the framer had not weighed
  // yet, leaves the parser seeking a sync: after the preamble, or after the
  // out-of-phase syncs the framer finds in the first A1's cells.
  if (parserState == SeekSync) {
    if (indexByte == 0) return false;
    if (bytes.back() == kPreambleByte) return true;
    const std::vector<uint16_t>& marks = decoded.markOffsets;
    return !marks.empty() && (marks.back() == static_cast<uint16_t>(indexByte - 1) ||
                              marks.back() == static_cast<uint16_t>(indexByte - 2));
  }
  if (parserState != SeekDataSync) return true;
  for (auto r = records.rbegin(); r != records.rend(); ++r)
    if (r->mark == kIdMark) return indexByte - r->byteOffset <= kDataWithinBytes;
  return false;
}

// Whether the parser stops inside an ID record, or between its syncs and
// its mark.
bool cutInItsId(uint32_t parserState) {
  return parserState == SeekIdMark || parserState == ReadId;
}

// The sectors of `records` whose IDs begin before the index, with their
// data wherever it lies. An ID whose mark lies past the index, up to
// `lastId`, had its syncs begin before it; unless the revolution's start
// already shows it whole, it counts here.
void collectSectors(std::vector<SectorRecord>& records, size_t indexByte, size_t lastId,
                    AttemptResult& result) {
  std::vector<SectorRead>& sectors = result.read.sectors;
  uint32_t idOffset = 0;
  for (SectorRecord& record : records) {
    if (record.mark == kIdMark) {
      if (!beganBeforeIndex(record.byteOffset, lastId)) break;
      if (!beganBeforeIndex(record.byteOffset, indexByte) &&
          (!record.crcOk || std::any_of(sectors.begin(), sectors.end(), [&](const SectorRead& s) {
            return s.sameId(sectorOfId(record));
          })))
        break;
      ++result.idRecords;
      idOffset = record.byteOffset;
      if (!record.crcOk) continue;
      sectors.push_back(sectorOfId(record));
      if (endsPast(record, indexByte)) result.acrossIndex.push_back(sectors.size() - 1);
    } else {
      const size_t before = sectors.size();
      if (attachData(record, idOffset, sectors) && endsPast(record, indexByte) &&
          (result.acrossIndex.empty() || result.acrossIndex.back() != before - 1))
        result.acrossIndex.push_back(before - 1);
    }
  }
  for (const SectorRead& s : sectors) result.good += s.good() ? 1 : 0;
}

// Whether the revolution holds any ID or data mark, whatever became of its
// record (see SideMarks): the parser keeps a data record only after a good
// ID, so a mark is looked for among the sync bytes too.
bool anyMark(const DecodedTrack& decoded, const std::vector<uint8_t>& bytes) {
  for (const SectorRecord& record : decoded.records)
    if (record.crcOk) return true;
  // The offsets keep their low 16 bits: on a longer track they wrap.
  if (bytes.size() > 0x10000) return !decoded.records.empty();
  size_t run = 0;  // sync bytes A1 in a row, ending at the one before
  for (size_t i = 0; i < decoded.markOffsets.size(); ++i) {
    const size_t at = decoded.markOffsets[i];
    const bool follows = i > 0 && size_t{decoded.markOffsets[i - 1]} + 1 == at;
    run = at < bytes.size() && bytes[at] == 0xA1 ? (follows ? run + 1 : 1) : 0;
    const bool nextIsSync = i + 1 < decoded.markOffsets.size() &&
                            size_t{decoded.markOffsets[i + 1]} == at + 1;
    if (run < kSyncsBeforeMark || nextIsSync || at + 1 >= bytes.size()) continue;
    const uint8_t next = bytes[at + 1];
    if (next == kIdMark || next == kDataMark || next == kDeletedDataMark) return true;
  }
  return false;
}

}  // namespace

PllSettings pllSettingsOf(const Attempt& attempt) {
  PllSettings settings;
  if (attempt.pllPhase > 0.0f) settings.phaseAdjust = attempt.pllPhase;
  return settings;
}

AttemptResult decodeAttempt(const FluxTrack& flux, const Attempt& attempt, bool keepBytes) {
  AttemptResult result;
  MfmDecoder decoder;
  if (attempt.pll)
    decoder.convertFluxWithPll(&flux, attempt.window, attempt.revolution, pllSettingsOf(attempt));
  else
    decoder.convertFlux(&flux, attempt.window, attempt.revolution,
                        MfmDecoder::Keeping::kIntervals);
  // Every side's bytes go through one buffer a thread: fresh memory for
  // each would cost more in page faults than the framing that fills it.
  thread_local std::vector<uint8_t> scratch;
  scratch.clear();
  std::unique_ptr<DecodedTrack> decoded = decoder.decodeInto(attempt.revolution, scratch);
  if (!decoded) return result;
  result.decoded = true;
  const size_t indexByte = scratch.size();
  std::vector<SectorRecord>* records = &decoded->records;
  std::unique_ptr<DecodedTrack> across;
  size_t lastId = indexByte;  // where an ID that the index passes may end its syncs
  const bool open = openAtIndex(decoder.parserState, *decoded, scratch);
  if (open) {
    thread_local std::vector<uint8_t> spanBytes;
    spanBytes.clear();
    IndexSpan span;
    if (decodeAcrossIndex(flux, attempt, kCellsToFinishARecord, spanBytes, span, indexByte) &&
        span.cellsAfter > 0) {
      across = std::move(span.decoded);
      records = &across->records;
      if (decoder.parserState == SeekIdMark || decoder.parserState == SeekSync)
        lastId += kSyncsAfterIndex + 1;
    }
  }
  collectSectors(*records, indexByte, lastId, result);
  // Nothing after the index, or too little, to finish what it cut. (Syncs
  // not yet framed at the index may be an ID's, or only its preamble.)
  if (open && result.acrossIndex.empty() && decoder.parserState != SeekSync) {
    result.cutByIndex = 1;
    result.idsCutByIndex = cutInItsId(decoder.parserState) ? 1 : 0;
  }
  result.read.trackBytes = indexByte;
  result.read.marks = anyMark(*decoded, scratch) ? SideMarks::kSome : SideMarks::kNone;
  if (keepBytes) {
    result.bytes = scratch;
    result.marks = std::move(decoded->markOffsets);
  }
  return result;
}

std::string describeAttempt(const Attempt& attempt, bool severalCaptures) {
  std::string text;
  if (severalCaptures) text = "capture " + std::to_string(attempt.capture + 1) + " ";
  text += "revolution " + std::to_string(unsigned{attempt.revolution});
  if (attempt.otherWindow) text += " at window " + windowText(attempt.window * 1e6) + " us";
  if (attempt.pll) text += attempt.pllPhase > 0.0f ? " with the slow PLL" : " with the PLL";
  return text;
}

}  // namespace brantor_tools
