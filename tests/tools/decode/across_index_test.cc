// Decoding on past a revolution's closing index: a track whose index falls
// in the middle of a sector, at each place a record can be cut, read from a
// capture whose flux runs on into the next revolution, or into a tail, or
// ends at the index.
#include "decode/across_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "decode/side_attempt.h"
#include "mfm/flux_pll.h"
#include "mfm/mfm_decoder.h"
#include "support/mfm_flux.h"
#include "support/mfm_writer.h"

namespace brantor_tools {
namespace {

using mfm_test::Cells;
using mfm_test::MfmWriter;

constexpr uint8_t kSectors = 4;
constexpr uint8_t kSizeCode = 1;  // 256 bytes
constexpr uint8_t kCutSector = 2;

std::vector<uint8_t> dataOf(uint8_t sector) {
  std::vector<uint8_t> data(sectorSize(kSizeCode));
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(sector * 37 + i * 11);
  return data;
}

// Where in sector kCutSector the index falls.
enum class Cut { kAmongIdSyncs, kInId, kBetweenIdAndData, kInData, kBeforeItsGap, kIntoIdSyncs };

struct Track {
  Cells cells;
  size_t cut = 0;  // the cell the capture's index is at
};

// One turn of a track of kSectors sectors, and the cell of the cut;
// kIntoIdSyncs cuts `cells` cells after the ID's syncs begin (negative: in
// the preamble before them).
Track trackCutAt(Cut cut, int cells = 0) {
  MfmWriter w;
  w.repeat(0x4E, 40);
  size_t at = 0;
  for (uint8_t s = 1; s <= kSectors; ++s) {
    const bool here = s == kCutSector;
    if (here && cut == Cut::kBeforeItsGap) at = w.cells().size();
    w.repeat(0x4E, 8).repeat(0x00, 12);
    if (here && cut == Cut::kAmongIdSyncs) at = w.cells().size() + 16 * 2 + 4;
    if (here && cut == Cut::kIntoIdSyncs)
      at = static_cast<size_t>(static_cast<int>(w.cells().size()) + cells);
    if (here && cut == Cut::kInId) at = w.cells().size() + 16 * 6;
    mfm_test::writeMarkedRecord(w, kIdMark, {0, 0, s, kSizeCode});
    if (here && cut == Cut::kBetweenIdAndData) at = w.cells().size() + 16 * 10;
    w.repeat(0x4E, 22).repeat(0x00, 12);
    if (here && cut == Cut::kInData) at = w.cells().size() + 16 * 100;
    mfm_test::writeMarkedRecord(w, kDataMark, dataOf(s));
    w.repeat(0x4E, 24);
  }
  w.repeat(0x4E, 200);
  // An interval begins at a 1: the index goes to the next one.
  const Cells& c = w.cells();
  while (c[at] == 0) ++at;
  return {c, at};
}

// `revolutions` turns of the track from its cut, then `tailCells` more.
FluxTrack capture(const Track& track, int revolutions, size_t tailCells) {
  Cells turn(track.cells.begin() + static_cast<std::ptrdiff_t>(track.cut), track.cells.end());
  turn.insert(turn.end(), track.cells.begin(),
              track.cells.begin() + static_cast<std::ptrdiff_t>(track.cut));
  const std::vector<uint8_t> one = mfm_test::intervalsFor(turn);
  FluxTrack flux;
  flux.sampleRate = mfm_test::kRate;
  std::vector<uint8_t> all;
  for (int r = 0; r < revolutions; ++r) {
    all.insert(all.end(), one.begin(), one.end());
    flux.revolutionLengths.push_back(static_cast<uint32_t>(one.size()));
  }
  if (tailCells > 0) {
    Cells tailPart(turn.begin(), turn.begin() + static_cast<std::ptrdiff_t>(tailCells));
    while (tailPart.back() == 0) tailPart.pop_back();  // end on a transition
    const std::vector<uint8_t> tail = mfm_test::intervalsFor(tailPart);
    all.insert(all.end(), tail.begin(), tail.end() - 1);  // the last one runs on past it
    flux.tailLength = static_cast<uint32_t>(tail.size() - 1);
  }
  flux.intervals = FluxIntervals(std::move(all));
  return flux;
}

Attempt attemptAt(uint8_t revolution, bool pll) {
  Attempt a;
  a.revolution = revolution;
  a.window = mfm_test::kWindow;
  a.pll = pll;
  return a;
}

struct Case {
  const char* name;
  Cut cut;
  bool idCut;  // the index cuts the ID itself
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class CutByTheIndex : public ::testing::TestWithParam<std::tuple<Case, bool>> {};

// Each sector once, good, with its data.
void expectEachSectorOnce(const AttemptResult& result) {
  ASSERT_EQ(result.read.sectors.size(), kSectors);
  std::set<uint8_t> seen;
  for (const SectorRead& read : result.read.sectors) {
    EXPECT_TRUE(seen.insert(read.sector).second) << "sector " << unsigned{read.sector} << " twice";
    EXPECT_TRUE(read.good()) << "sector " << unsigned{read.sector};
    EXPECT_EQ(read.data, dataOf(read.sector)) << "sector " << unsigned{read.sector};
  }
}

// In track order from the index: the sectors after the cut one, then the
// ones before it, then the cut one (`cutLast`) or the cut one first.
void expectEverySectorGood(const AttemptResult& result, bool cutLast) {
  ASSERT_EQ(result.read.sectors.size(), kSectors);
  for (uint8_t i = 0; i < kSectors; ++i) {
    const uint8_t s = static_cast<uint8_t>((kCutSector - 1 + i + (cutLast ? 1 : 0)) % kSectors + 1);
    const SectorRead& read = result.read.sectors[i];
    EXPECT_EQ(read.sector, s);
    EXPECT_TRUE(read.good()) << "sector " << unsigned{s};
    EXPECT_EQ(read.data, dataOf(s)) << "sector " << unsigned{s};
  }
}

// Into the next revolution and into the tail alike, the cut sector reads
// whole, once, and is the one said to need the index crossed; the sectors
// of the next turn that the decode runs on into do not count.
TEST_P(CutByTheIndex, ReadWholeFromTheFluxAfterTheIndex) {
  const auto& [c, pll] = GetParam();
  const Track track = trackCutAt(c.cut);
  for (const FluxTrack& flux : {capture(track, 2, 0), capture(track, 1, 8000)}) {
    const AttemptResult result = decodeAttempt(flux, attemptAt(1, pll), true);
    ASSERT_TRUE(result.decoded);
    expectEverySectorGood(result, true);
    EXPECT_EQ(result.acrossIndex, std::vector<size_t>{kSectors - 1u});
    EXPECT_EQ(result.cutByIndex, 0u);
    EXPECT_EQ(result.idRecords, kSectors);
  }
}

// The last revolution with nothing after it: the cut record is reported,
// as an ID when it is one; nothing past the index is made up.
TEST_P(CutByTheIndex, WithNothingAfterTheIndexTheCutIsCounted) {
  const auto& [c, pll] = GetParam();
  const FluxTrack flux = capture(trackCutAt(c.cut), 2, 0);
  const AttemptResult result = decodeAttempt(flux, attemptAt(2, pll), false);
  ASSERT_TRUE(result.decoded);
  EXPECT_TRUE(result.acrossIndex.empty());
  EXPECT_EQ(result.cutByIndex, 1u);
  EXPECT_EQ(result.idsCutByIndex, c.idCut ? 1u : 0u);
  size_t good = 0;
  for (const SectorRead& s : result.read.sectors) good += s.good() ? 1 : 0;
  EXPECT_EQ(good, kSectors - 1u);
  EXPECT_EQ(result.read.sectors.size(), c.idCut ? kSectors - 1u : kSectors);
}

// Up to the index the span is the revolution decoded alone, byte for byte
// and record for record, so a UDI track and every sector before the cut
// are what they were.
TEST_P(CutByTheIndex, UpToTheIndexTheSpanIsTheRevolutionAlone) {
  const auto& [c, pll] = GetParam();
  const FluxTrack flux = capture(trackCutAt(c.cut), 2, 0);
  const Attempt attempt = attemptAt(1, pll);
  MfmDecoder alone;
  if (pll)
    alone.convertFluxWithPll(&flux, attempt.window, 1, PllSettings{});
  else
    alone.convertFlux(&flux, attempt.window, 1);
  std::unique_ptr<DecodedTrack> own = alone.decode(1);
  ASSERT_NE(own, nullptr);

  std::vector<uint8_t> bytes;
  IndexSpan span;
  ASSERT_TRUE(decodeAcrossIndex(flux, attempt, kCellsToFinishARecord, bytes, span));
  EXPECT_EQ(span.indexByte, own->bytes.size());
  ASSERT_GT(bytes.size(), span.indexByte);
  EXPECT_TRUE(std::equal(own->bytes.begin(), own->bytes.end(), bytes.begin()));
  ASSERT_GE(span.decoded->records.size(), own->records.size());
  for (size_t i = 0; i < own->records.size(); ++i)
    EXPECT_EQ(span.decoded->records[i], own->records[i]) << "record " << i;
  // The bytes kept for a UDI track are the revolution's own.
  EXPECT_EQ(decodeAttempt(flux, attempt, true).bytes, own->bytes);
  EXPECT_GE(span.cellsAfter, kCellsToFinishARecord);
  EXPECT_LT(span.cellsAfter, kCellsToFinishARecord + 16u);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, CutByTheIndex,
    ::testing::Combine(::testing::Values(Case{"AmongIdSyncs", Cut::kAmongIdSyncs, true},
                                         Case{"InId", Cut::kInId, true},
                                         Case{"BetweenIdAndData", Cut::kBetweenIdAndData, false},
                                         Case{"InData", Cut::kInData, false}),
                       ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "WithPll" : "");
    });

// Wherever among an ID's preamble and syncs the index falls, the ID counts
// once: at the end of the revolution where its syncs begin before the
// index, else at its start, where the syncs left whole still read.
TEST(AcrossIndex, AnIndexAmongTheSyncsCountsTheIdOnce) {
  for (int cells = -24; cells <= 3 * 16 + 8; cells += 2) {
    for (bool pll : {false, true}) {
      SCOPED_TRACE(std::to_string(cells) + (pll ? " cells, PLL" : " cells"));
      const Track track = trackCutAt(Cut::kIntoIdSyncs, cells);
      const AttemptResult result = decodeAttempt(capture(track, 2, 0), attemptAt(1, pll), false);
      expectEachSectorOnce(result);
      EXPECT_EQ(result.idRecords, kSectors);
    }
  }
}

// An index in the gap before a sector cuts nothing: the revolution is
// decoded once, and its last sector is the one the next turn begins with.
TEST(AcrossIndex, AnIndexInAGapIsNotCrossed) {
  const FluxTrack flux = capture(trackCutAt(Cut::kBeforeItsGap), 2, 0);
  for (uint8_t r : {1, 2}) {
    const AttemptResult result = decodeAttempt(flux, attemptAt(r, false), false);
    expectEverySectorGood(result, false);
    EXPECT_TRUE(result.acrossIndex.empty());
    EXPECT_EQ(result.cutByIndex, 0u);
  }
}

TEST(AcrossIndex, ARevolutionTheCaptureLacksIsNoSpan) {
  const FluxTrack flux = capture(trackCutAt(Cut::kInData), 1, 0);
  std::vector<uint8_t> bytes;
  IndexSpan span;
  EXPECT_FALSE(decodeAcrossIndex(flux, attemptAt(2, false), 1000, bytes, span));
  EXPECT_FALSE(decodeAcrossIndex(flux, attemptAt(0, false), 1000, bytes, span));
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(span.decoded, nullptr);
  // The last revolution: nothing after it, and the span is the revolution.
  ASSERT_TRUE(decodeAcrossIndex(flux, attemptAt(1, false), 1000, bytes, span));
  EXPECT_EQ(span.cellsAfter, 0u);
  EXPECT_EQ(span.intervalsAfter, 0u);
  EXPECT_EQ(bytes.size(), span.indexByte);
}

}  // namespace
}  // namespace brantor_tools
