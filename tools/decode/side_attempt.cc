#include "decode/side_attempt.h"

#include <memory>

#include "capture/window_choice.h"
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
void attachData(SectorRecord& data, uint32_t idOffset, std::vector<SectorRead>& sectors) {
  if (sectors.empty() || data.byteOffset - idOffset > kDataWithinBytes) return;
  SectorRead& s = sectors.back();
  if (s.state != SectorState::kNoData || s.sector != data.sector || s.sizeCode != data.sizeCode)
    return;
  s.state = data.crcOk ? SectorState::kGood : SectorState::kDataCrcError;
  s.deleted = data.mark == kDeletedDataMark;
  s.data = std::move(data.data);
}

}  // namespace

AttemptResult decodeAttempt(const FluxTrack& flux, const Attempt& attempt, bool keepBytes) {
  AttemptResult result;
  MfmDecoder decoder;
  if (attempt.pll)
    decoder.convertFluxWithPll(&flux, attempt.window, attempt.revolution, PllSettings{});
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
  uint32_t idOffset = 0;
  for (SectorRecord& record : decoded->records) {
    if (record.mark == kIdMark) {
      ++result.idRecords;
      idOffset = record.byteOffset;
      if (record.crcOk) result.read.sectors.push_back(sectorOfId(record));
    } else {
      attachData(record, idOffset, result.read.sectors);
    }
  }
  for (const SectorRead& s : result.read.sectors) result.good += s.good() ? 1 : 0;
  result.read.trackBytes = scratch.size();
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
  if (attempt.pll) text += " with the PLL";
  return text;
}

}  // namespace brantor_tools
