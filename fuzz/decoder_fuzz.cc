// libFuzzer target for the MFM decoder: any capture and any bit window must
// convert and decode within the storage cap, and converting one revolution
// only, packed or kept as intervals, must decode it exactly as a full
// conversion does. The same holds of conversion by the phase-locked clock,
// whose clock runs through the revolutions before the one kept, and of
// Amiga sectors framed from packed cells or from intervals.
//
// Input: 4 bytes bit window (float bits, little-endian), 4 bytes sample
// rate, 1 byte revolution count (taken modulo 6), 2 bytes per revolution
// length, 1 byte revolution to decode; the rest is the intervals, and what
// the revolutions leave of them is the tail.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "input/flux_track.h"
#include "mfm/amiga_sector.h"
#include "mfm/crc16.h"
#include "mfm/flux_pll.h"
#include "mfm/mfm_decoder.h"
#include "support/framing_model.h"

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t take(size_t bytes) {
    uint32_t value = 0;
    for (size_t i = 0; i < bytes && pos_ < size_; ++i) value |= uint32_t{data_[pos_++]} << (8 * i);
    return value;
  }
  size_t left() const { return size_ - pos_; }
  const uint8_t* rest() const { return data_ + pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

FluxTrack trackFrom(Input& in, float& window, uint8_t& revolution) {
  const uint32_t windowBits = in.take(4);
  std::memcpy(&window, &windowBits, sizeof window);
  FluxTrack track;
  track.sampleRate = in.take(4);
  const uint32_t count = in.take(1) % 6;
  for (uint32_t i = 0; i < count; ++i) track.revolutionLengths.push_back(in.take(2));
  revolution = static_cast<uint8_t>(in.take(1));
  track.intervals = std::vector<uint8_t>(in.rest(), in.rest() + in.left());
  // Revolutions take what there is; the tail gets the remainder.
  size_t left = track.intervals.size();
  for (uint32_t& length : track.revolutionLengths) {
    if (length > left) length = static_cast<uint32_t>(left);
    left -= length;
  }
  track.tailLength = static_cast<uint32_t>(left);
  return track;
}

bool sameTrack(const DecodedTrack& a, const DecodedTrack& b) {
  return a.bytes == b.bytes && a.markOffsets == b.markOffsets && a.records == b.records;
}

void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  float window = 0;
  uint8_t revolution = 0;
  const FluxTrack track = trackFrom(in, window, revolution);

  MfmDecoder full;
  full.convertFlux(&track, window);
  check(full.revolutionCells.size() == track.revolutionLengths.size());
  for (uint32_t cells : full.revolutionCells) check(cells % 8 == 0);
  check(full.tailCells % 8 == 0);
  // Every stretch keeps at most the cap, plus the final byte.
  check(full.cellBytes.size() <=
        (track.revolutionLengths.size() + 1) * (MfmDecoder::kMaxStretchCells / 8) + 1);
  check(full.decode(0) != nullptr);

  MfmDecoder one;
  one.convertFlux(&track, window, revolution);
  const auto expected = full.decode(revolution);
  const auto actual = one.decode(revolution);
  check((expected == nullptr) == (actual == nullptr));
  if (expected != nullptr && revolution != 0) check(sameTrack(*expected, *actual));

  // Kept as intervals and framed from them: the same counts and decode.
  MfmDecoder viaIntervals;
  viaIntervals.convertFlux(&track, window, revolution, MfmDecoder::Keeping::kIntervals);
  check(viaIntervals.revolutionCells == one.revolutionCells);
  const auto framed = viaIntervals.decode(revolution);
  check((framed == nullptr) == (actual == nullptr));
  if (actual != nullptr) check(sameTrack(*framed, *actual));
  // The same without steps worked out ahead.
  MfmDecoder stepByStep;
  stepByStep.workStepsAhead = false;
  stepByStep.convertFlux(&track, window, revolution, MfmDecoder::Keeping::kIntervals);
  const auto plain = stepByStep.decode(revolution);
  check((plain == nullptr) == (actual == nullptr));
  if (actual != nullptr) check(sameTrack(*plain, *actual));

  // By the clock that follows the flux: bounded the same way, and one
  // revolution kept decodes as it does from the whole stream.
  MfmDecoder pllFull;
  pllFull.convertFluxWithPll(&track, window, 0, PllSettings{});
  check(pllFull.revolutionCells.size() == track.revolutionLengths.size());
  for (uint32_t cells : pllFull.revolutionCells) check(cells % 8 == 0);
  check(pllFull.tailCells % 8 == 0);
  check(pllFull.cellBytes.size() <=
        (track.revolutionLengths.size() + 1) * (MfmDecoder::kMaxStretchCells / 8) + 1);
  check(pllFull.decode(0) != nullptr);
  MfmDecoder pllOne;
  pllOne.convertFluxWithPll(&track, window, revolution, PllSettings{});
  const auto pllExpected = pllFull.decode(revolution);
  const auto pllActual = pllOne.decode(revolution);
  check((pllExpected == nullptr) == (pllActual == nullptr));
  check((pllActual == nullptr) == (actual == nullptr));
  if (pllExpected != nullptr && revolution != 0) check(sameTrack(*pllExpected, *pllActual));

  // Amiga sectors: the same whether framed from packed cells or from the
  // intervals, each record whole and of the sector's length.
  MfmDecoder amigaPacked;
  amigaPacked.recordFormat = RecordFormat::kAmiga;
  amigaPacked.convertFlux(&track, window, revolution);
  MfmDecoder amigaIntervals;
  amigaIntervals.recordFormat = RecordFormat::kAmiga;
  amigaIntervals.convertFlux(&track, window, revolution, MfmDecoder::Keeping::kIntervals);
  const auto amigaA = amigaPacked.decode(revolution);
  const auto amigaB = amigaIntervals.decode(revolution);
  check((amigaA == nullptr) == (actual == nullptr) && (amigaB == nullptr) == (actual == nullptr));
  if (amigaA != nullptr) {
    check(sameTrack(*amigaA, *amigaB));
    for (const SectorRecord& r : amigaA->records) {
      check(r.mark == kAmigaSectorMark && r.data.size() == kAmigaSectorBytes);
      check(decodeAmigaSector(r).whole);
    }
  }

  // The framing agrees with a plain cell-by-cell one. Only the kept
  // revolution is stored, from the first byte on.
  if (actual != nullptr && revolution != 0) {
    const uint32_t cells = one.revolutionCells[revolution - 1u];
    if (cells <= MfmDecoder::kMaxStretchCells) {
      check(sameTrack(*actual, framing_model::frameCellByCell(
                                   framing_model::unpack(one.cellBytes.data(), cells))));
    }
  }
  return 0;
}
