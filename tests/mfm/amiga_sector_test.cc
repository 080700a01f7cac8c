// Amiga sectors through the decoder: hand-built tracks framed from their
// cells, by a fixed window and by the PLL, then split into their parts.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mfm/amiga_sector.h"
#include "mfm/flux_pll.h"
#include "mfm/mfm_decoder.h"
#include "mfm_test_util.h"
#include "support/amiga_writer.h"

namespace mfm_test {
namespace {

std::vector<AmigaSector> amigaSectors(const DecodedTrack& track) {
  std::vector<AmigaSector> out;
  for (const SectorRecord& r : track.records)
    if (r.mark == kAmigaSectorMark) out.push_back(decodeAmigaSector(r));
  return out;
}

std::unique_ptr<DecodedTrack> decodeAmiga(const FluxTrack& track, uint8_t revolution,
                                          bool pll = false) {
  MfmDecoder decoder;
  decoder.recordFormat = RecordFormat::kAmiga;
  if (pll) decoder.convertFluxWithPll(&track, kWindow, 0, PllSettings{});
  else decoder.convertFlux(&track, kWindow);
  return decoder.decode(revolution);
}

// A first flux transition, a gap of 00 bytes, the sectors, and more gap.
Cells trackWith(const std::vector<AmigaSectorPlan>& plans) {
  MfmWriter writer;
  writer.pattern(0x8002).repeat(0x00, 20);
  for (const AmigaSectorPlan& p : plans) writeAmigaSector(writer, p);
  writer.repeat(0x00, 20);
  return writer.cells();
}

std::vector<uint8_t> noise(uint32_t seed, size_t n) {
  std::vector<uint8_t> out(n);
  for (uint8_t& b : out) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 16);
  }
  return out;
}

// Checksums worked out by hand: info FF 00 00 0B splits into 55000005 and
// 55000001, whose XOR is 4; a first data byte of 80 leaves only 40000000
// among the odd halves; a last byte of 01 only 00000001 among the even.
TEST(AmigaSectorTest, KnownAnswers) {
  struct Case {
    const char* name;
    AmigaSectorPlan plan;
    uint32_t headerChecksum;
    uint32_t dataChecksum;
  };
  AmigaSectorPlan plain;
  AmigaSectorPlan firstBit = plain;
  firstBit.data[0] = 0x80;
  AmigaSectorPlan lastBit = plain;
  lastBit.data[511] = 0x01;
  AmigaSectorPlan both = plain;
  both.data[0] = 0x80;
  both.data[511] = 0x01;
  both.track = 0x9F;
  both.sector = 10;
  both.sectorsToGap = 1;
  both.label[15] = 0x02;  // odd half 00000001 in the label's last longword
  const Case cases[] = {
      {"zeros", plain, 0x00000004, 0},
      {"first data bit odd", firstBit, 0x00000004, 0x40000000},
      {"last data bit even", lastBit, 0x00000004, 0x00000001},
      // info FF 9F 0A 01: 55450500 ^ 55150001, and the label's 1.
      {"last track, last sector", both, 0x00500500, 0x40000001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = decodeAmiga(trackOfCells(trackWith({c.plan})), 1);
    ASSERT_TRUE(decoded);
    const std::vector<AmigaSector> sectors = amigaSectors(*decoded);
    ASSERT_EQ(sectors.size(), 1u);
    const AmigaSector& s = sectors[0];
    EXPECT_EQ(s.format, 0xFF);
    EXPECT_EQ(s.track, c.plan.track);
    EXPECT_EQ(s.sector, c.plan.sector);
    EXPECT_EQ(s.sectorsToGap, c.plan.sectorsToGap);
    EXPECT_EQ(std::vector<uint8_t>(s.label.begin(), s.label.end()), c.plan.label);
    EXPECT_EQ(s.headerChecksumComputed, c.headerChecksum);
    EXPECT_EQ(s.headerChecksumRead, c.headerChecksum);
    EXPECT_EQ(s.dataChecksumComputed, c.dataChecksum);
    EXPECT_EQ(s.dataChecksumRead, c.dataChecksum);
    EXPECT_TRUE(s.headerOk());
    EXPECT_TRUE(s.dataOk());
    EXPECT_EQ(s.data, c.plan.data);
  }
}

// Each checksum judges its own part only; a spoiled bit of data, written
// with the checksum of the data meant, fails the data alone.
TEST(AmigaSectorTest, ChecksumsFailApart) {
  AmigaSectorPlan good;
  good.data = noise(7, 512);
  AmigaSectorPlan badHeader = good;
  badHeader.headerFault = 0x00000100;
  AmigaSectorPlan badData = good;
  badData.dataFault = 0x10000000;
  const auto decoded = decodeAmiga(trackOfCells(trackWith({good, badHeader, badData})), 1);
  ASSERT_TRUE(decoded);
  const std::vector<AmigaSector> s = amigaSectors(*decoded);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_TRUE(s[0].headerOk() && s[0].dataOk());
  EXPECT_FALSE(s[1].headerOk());
  EXPECT_TRUE(s[1].dataOk());
  EXPECT_TRUE(s[2].headerOk());
  EXPECT_FALSE(s[2].dataOk());
  for (const AmigaSector& sector : s) EXPECT_EQ(sector.data, good.data);
}

// Data of any kind holds, at some cell, the pattern of the C2 sync out of
// phase; taken for a sync, it would frame the rest of the sector a cell off.
TEST(AmigaSectorTest, NoSyncCountsInsideASector) {
  std::vector<AmigaSectorPlan> plans(11);
  for (uint8_t i = 0; i < 11; ++i) {
    plans[i].sector = i;
    plans[i].sectorsToGap = static_cast<uint8_t>(11 - i);
    plans[i].data = noise(100u + i, 512);
  }
  const FluxTrack track = trackOfCells(trackWith(plans));
  for (bool pll : {false, true}) {
    SCOPED_TRACE(pll ? "PLL" : "fixed window");
    const auto decoded = decodeAmiga(track, 1, pll);
    ASSERT_TRUE(decoded);
    const std::vector<AmigaSector> s = amigaSectors(*decoded);
    ASSERT_EQ(s.size(), 11u);
    for (uint8_t i = 0; i < 11; ++i) {
      EXPECT_EQ(s[i].sector, i);
      EXPECT_TRUE(s[i].headerOk() && s[i].dataOk()) << "sector " << unsigned{i};
      EXPECT_EQ(s[i].data, plans[i].data);
    }
  }
}

// A sector cut by the index: its revolution alone ends inside it, and the
// stream framed on into the next revolution holds it whole, its sync before
// the cells of the first revolution run out.
TEST(AmigaSectorTest, SectorAcrossTheIndex) {
  AmigaSectorPlan plan;
  plan.data = noise(3, 512);
  const Cells cells = trackWith({plan});
  const size_t cut = 20 * 16 + 3000;  // inside the sector's data
  std::vector<uint8_t> intervals = intervalsFor(cells);
  size_t firstLength = 0;
  for (size_t c = 0, i = 0; i < intervals.size(); ++i) {
    c += intervals[i] / kTicksPerCell;
    if (c >= cut) {
      firstLength = i + 1;
      break;
    }
  }
  const std::vector<uint8_t> first(intervals.begin(), intervals.begin() + firstLength);
  const std::vector<uint8_t> rest(intervals.begin() + firstLength, intervals.end());
  const FluxTrack track = makeTrack({first, rest});
  {
    const auto alone = decodeAmiga(track, 1);
    ASSERT_TRUE(alone);
    EXPECT_TRUE(amigaSectors(*alone).empty());
  }
  MfmDecoder decoder;
  decoder.recordFormat = RecordFormat::kAmiga;
  decoder.convertFlux(&track, kWindow);
  const auto whole = decoder.decode(0);
  ASSERT_TRUE(whole);
  const std::vector<AmigaSector> s = amigaSectors(*whole);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(s[0].headerOk() && s[0].dataOk());
  EXPECT_EQ(s[0].data, plan.data);
  // The sync that counts is the second: the lead-in, 22 bytes of 00 and the
  // first sync come before it.
  EXPECT_EQ(s[0].cellIndex, 16 + 22 * 16 + 16);
  EXPECT_LT(static_cast<uint32_t>(s[0].cellIndex), decoder.revolutionCells[0]);
}

// The IBM parser is untouched by the other: the same track read as IBM
// finds no record at all.
TEST(AmigaSectorTest, IbmParserFindsNothing) {
  const auto decoded = decodeTrack(trackOfCells(trackWith({AmigaSectorPlan{}})), 1);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->records.empty());
}

}  // namespace
}  // namespace mfm_test
