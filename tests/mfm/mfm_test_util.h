// Fixture builders for the decoder tests: flux captures whose intervals
// give back chosen cells, and comparisons of decoded tracks.

#ifndef MFM_MFM_TEST_UTIL_H_
#define MFM_MFM_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "input/flux_track.h"
#include "mfm/crc16.h"
#include "mfm/mfm_decoder.h"
#include "mfm/sector_record.h"
#include "support/mfm_flux.h"

namespace mfm_test {

// A capture from per-revolution interval lists and a tail.
inline FluxTrack makeTrack(const std::vector<std::vector<uint8_t>>& revolutions,
                           const std::vector<uint8_t>& tail = {}, uint32_t rate = kRate) {
  FluxTrack track;
  track.sampleRate = rate;
  std::vector<uint8_t> intervals;
  for (const auto& revolution : revolutions) {
    intervals.insert(intervals.end(), revolution.begin(), revolution.end());
    track.revolutionLengths.push_back(static_cast<uint32_t>(revolution.size()));
  }
  intervals.insert(intervals.end(), tail.begin(), tail.end());
  track.intervals = std::move(intervals);
  track.tailLength = static_cast<uint32_t>(tail.size());
  return track;
}

// A capture of one revolution holding exactly `cells`.
inline FluxTrack trackOfCells(const Cells& cells) { return makeTrack({intervalsFor(cells)}); }

// Converts `track` at the test window and decodes `revolution`.
inline std::unique_ptr<DecodedTrack> decodeTrack(const FluxTrack& track, uint8_t revolution) {
  MfmDecoder decoder;
  decoder.convertFlux(&track, kWindow);
  return decoder.decode(revolution);
}

inline std::string describe(const SectorRecord& r) {
  std::ostringstream out;
  out << std::hex << "mark " << unsigned{r.mark} << " id " << unsigned{r.track} << ' '
      << unsigned{r.side} << ' ' << unsigned{r.sector} << ' ' << unsigned{r.sizeCode}
      << " crc " << r.crcRead << '/' << r.crcComputed << (r.crcOk ? " ok" : " bad") << std::dec
      << " cell " << r.cellIndex << " offset " << r.byteOffset << " data " << r.data.size()
      << ':';
  for (uint8_t b : r.data) out << ' ' << unsigned{b};
  return out.str();
}

// Records compared whole, and shown field by field where they differ.
inline void expectSameRecords(const std::vector<SectorRecord>& actual,
                              const std::vector<SectorRecord>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_TRUE(actual[i] == expected[i]) << "record " << i << "\n  got  " << describe(actual[i])
                                          << "\n  want " << describe(expected[i]);
  }
}

inline void expectSameTrack(const DecodedTrack& actual, const DecodedTrack& expected) {
  EXPECT_EQ(actual.bytes, expected.bytes);
  EXPECT_EQ(actual.markOffsets, expected.markOffsets);
  expectSameRecords(actual.records, expected.records);
}

}  // namespace mfm_test

#endif  // MFM_MFM_TEST_UTIL_H_
