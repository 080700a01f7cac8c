// The KryoFlux stream reader against streams built by hand as the board's
// own software and Greaseweazle write them, and against hostile ones.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flux/kryoflux_stream.h"
#include "flux_fixtures.h"
#include "support/stream_capture.h"

namespace brantor_tools {
namespace {

using tool_tests::dtcInfoText;
using tool_tests::greaseweazleInfoText;
using tool_tests::KryoFluxStream;

struct Decoded {
  bool ok = false;
  FluxTimeline timeline;
  std::string err;
};

Decoded decode(const std::vector<uint8_t>& bytes) {
  StreamCapture err(std::cerr);
  Decoded d;
  d.ok = decodeKryoFluxStream(bytes, "track00.0.raw", d.timeline);
  d.err = err.text();
  return d;
}

std::vector<uint32_t> cellsOf(uint32_t count, uint32_t seed) {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < count; ++i) out.push_back(48 + (i * 29 + seed) % 50);
  return out;
}

TEST(KryoFluxStream, DefaultClocksAreTheBoards) {
  EXPECT_NEAR(static_cast<double>(kKryoFluxSampleHz), 24027428.5714, 1e-3);
  EXPECT_NEAR(static_cast<double>(kKryoFluxIndexHz), 3003428.5714, 1e-3);
}

// As the board's software writes it: KFInfo, StreamInfo blocks along the
// way, indexes inside flux cells (each named by the flux that follows it,
// with the samples since the one before), the last index at StreamEnd's
// position, and EOF with its size of 0x0D0D, then bytes that are not read.
TEST(KryoFluxStream, ReadsADtcStreamAndPutsEachIndexOnTheTimeLine) {
  for (uint32_t revolutions : {2u, 5u, 10u}) {
    SCOPED_TRACE(revolutions);
    KryoFluxStream s;
    s.info("host_date=2018.03.27, host_time=18:30:00").info(dtcInfoText()).streamInfo();
    std::vector<uint64_t> transitions, indexes;
    uint64_t t = 0;
    auto add = [&](const std::vector<uint32_t>& cells) {
      for (uint32_t c : cells) {
        s.flux(c);
        transitions.push_back(t += c);
      }
    };
    add(cellsOf(30, 1));  // before the first index
    for (uint32_t r = 0; r < revolutions; ++r) {
      s.index(20, 1000 * r);  // 20 samples into the cell the next flux ends
      indexes.push_back(t + 20);
      add({70});
      add(cellsOf(200 + r, r));
      s.streamInfo(12).nop(2);
      add({0x10000 + 300, 3000});  // an overflow, a Flux3
    }
    s.index(40);  // at StreamEnd's position: it ends the last revolution
    indexes.push_back(t + 40);
    s.streamEnd().eof().raw({0x0C, 0x01});
    const Decoded d = decode(s.bytes());
    ASSERT_TRUE(d.ok) << d.err;
    EXPECT_EQ(d.err, "");
    EXPECT_EQ(d.timeline.tickHz, static_cast<long double>(24027428.5714285));
    EXPECT_EQ(d.timeline.transitions, transitions);
    EXPECT_EQ(d.timeline.indexes, indexes);
  }
}

// As Greaseweazle writes it: its clocks in KFInfo, no StreamInfo, an
// index at stream position 0, and each later index block one flux late:
// after the flux the index fell in, its samples counted from that flux's
// start. An index 33 ticks into the cell that ends at transition 299 is
// there, not a cell later.
TEST(KryoFluxStream, ReadsAGreaseweazleStreamAtItsOwnClock) {
  for (double hz : {72e6, 24027428.5714285, 84e6}) {
    SCOPED_TRACE(hz);
    KryoFluxStream s;
    s.info(greaseweazleInfoText(hz)).index(0);
    const std::vector<uint32_t> cells = cellsOf(300, 7);
    s.fluxes(cells).index(33).fluxes(cells).index(5).flux(288).streamEnd().eof();
    const Decoded d = decode(s.bytes());
    ASSERT_TRUE(d.ok) << d.err;
    EXPECT_NEAR(static_cast<double>(d.timeline.tickHz), hz, 1e-6);
    ASSERT_EQ(d.timeline.indexes.size(), 3u);
    ASSERT_EQ(d.timeline.transitions.size(), 601u);
    EXPECT_EQ(d.timeline.indexes[0], 0u);
    EXPECT_EQ(d.timeline.indexes[1], d.timeline.transitions[298] + 33);
    EXPECT_EQ(d.timeline.indexes[2], d.timeline.transitions[598] + 5);
  }
}

// Greaseweazle's index after an overflow: written after the Ovl16 whose
// span it fell in, the samples counted from before it.
TEST(KryoFluxStream, ReadsAGreaseweazleIndexInsideALongCell) {
  KryoFluxStream s;
  s.info(greaseweazleInfoText(24027428.5714285)).index(0).flux(100).raw({0x0B});
  s.index(0x8000).raw({0x20}).flux(100).streamEnd().eof();
  const Decoded d = decode(s.bytes());
  ASSERT_TRUE(d.ok) << d.err;
  EXPECT_EQ(d.timeline.transitions, (std::vector<uint64_t>{100, 100 + 0x10020, 200 + 0x10020}));
  EXPECT_EQ(d.timeline.indexes, (std::vector<uint64_t>{0, 100 + 0x8000}));
}

TEST(KryoFluxStream, DecodesEveryKindOfBlock) {
  KryoFluxStream s;
  s.index(0)
      .raw({0x0E})                // Flux1, the smallest
      .raw({0xFF})                // Flux1, the largest
      .raw({0x00, 0x0D})          // Flux2 below Flux1's range
      .raw({0x07, 0xFF})          // Flux2, the largest
      .raw({0x08, 0x09, 0x55, 0x0A, 0x66, 0x77})  // Nop1, Nop2, Nop3
      .raw({0x0C, 0x12, 0x34})    // Flux3
      .raw({0x0B, 0x0B, 0x20})    // two overflows and a Flux1
      .outOfBand(0x42, {1, 2, 3})  // a type of later boards: skipped
      .index(0)
      .streamEnd()
      .eof();
  const Decoded d = decode(s.bytes());
  ASSERT_TRUE(d.ok) << d.err;
  std::vector<uint64_t> expected;
  uint64_t t = 0;
  for (uint64_t v : {0x0Eu, 0xFFu, 0x0Du, 0x7FFu, 0x1234u, 0x20020u}) expected.push_back(t += v);
  EXPECT_EQ(d.timeline.transitions, expected);
  EXPECT_EQ(d.timeline.indexes, (std::vector<uint64_t>{0, t + 1}));
}

// Indexes are sent when the board can, so one may come after flux that
// followed it; its position still says where it belongs.
TEST(KryoFluxStream, PlacesALateIndexBlockByItsPosition) {
  KryoFluxStream s;
  s.index(0).fluxes({100, 100, 100});
  const uint32_t position = s.position();
  s.fluxes({100, 100}).indexAt(position, 50).flux(100).streamEnd().eof();
  const Decoded d = decode(s.bytes());
  ASSERT_TRUE(d.ok) << d.err;
  EXPECT_EQ(d.timeline.indexes, (std::vector<uint64_t>{0, 350}));
}

// One-byte fluxes come in long runs, read eight at a time; an index whose
// position falls inside a run, at no multiple of eight, still goes where
// the position says.
TEST(KryoFluxStream, PlacesAnIndexInsideALongRunOfOneByteFluxes) {
  const std::vector<uint32_t> run(45, 100);
  for (uint32_t before : {0u, 1u, 21u, 40u}) {
    KryoFluxStream s;
    s.index(0).fluxes(run);
    const uint32_t start = s.position();  // of the second run; the block comes after it
    s.fluxes(run).indexAt(start + before, 50).fluxes(run).streamEnd().eof();
    const Decoded d = decode(s.bytes());
    ASSERT_TRUE(d.ok) << d.err;
    ASSERT_EQ(d.timeline.transitions.size(), 135u);
    EXPECT_EQ(d.timeline.indexes, (std::vector<uint64_t>{0, (45 + before) * 100 + 50})) << before;
  }
}

// An index's time stays inside the cell its position names, whatever its
// sample count says.
TEST(KryoFluxStream, KeepsAnIndexInsideTheCellItsPositionNames) {
  KryoFluxStream s;
  s.index(0).fluxes({100, 100}).index(5000).fluxes({100, 100}).streamEnd().eof();
  const Decoded d = decode(s.bytes());
  ASSERT_TRUE(d.ok) << d.err;
  EXPECT_EQ(d.timeline.indexes, (std::vector<uint64_t>{0, 300}));
}

TEST(KryoFluxStream, RefusesDamagedAndHostileStreamsWithAMessage) {
  auto good = [] {
    KryoFluxStream s;
    s.info(dtcInfoText()).streamInfo().index(10).fluxes(cellsOf(50, 3)).streamInfo();
    return s;
  };
  auto finished = [](KryoFluxStream s) { return s.index(10).streamEnd().eof().bytes(); };
  const std::vector<uint8_t> whole = finished(good());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  const Case cases[] = {
      {"empty", {}, "no StreamEnd block"},
      {"cut in the flux", std::vector<uint8_t>(whole.begin(), whole.end() - 60),
       "no StreamEnd block"},
      {"cut inside a Flux3", good().raw({0x0C, 0x01}).bytes(), "cut short inside a block"},
      {"cut inside a block header", good().raw({0x0D, 0x03}).bytes(), "cut short inside a block"},
      {"cut inside StreamEnd",
       std::vector<uint8_t>(whole.begin(), whole.end() - 4 - 6), "cut short inside a block"},
      {"StreamInfo out of step", finished(good().flux(100).streamInfoAt(3)),
       "StreamInfo says stream position 3"},
      {"StreamEnd out of step", good().index(10).streamEndAt(7).eof().bytes(),
       "StreamEnd says stream position 7"},
      {"StreamEnd reports a buffer overflow", good().index(10).streamEnd(1).eof().bytes(),
       "StreamEnd reports error 1 (the board's buffer overflowed)"},
      {"StreamEnd reports no index", good().streamEnd(2).eof().bytes(),
       "StreamEnd reports error 2 (no index signal)"},
      {"flux after StreamEnd", good().index(1).streamEnd().flux(100).eof().bytes(),
       "flux after StreamEnd"},
      {"short Index block", finished(good().outOfBand(2, {1, 2, 3, 4})), "Index block of 4 bytes"},
      {"index positions going back", good().index(0).indexAt(2, 0).streamEnd().eof().bytes(),
       "not after the one before it"},
      {"index at the same position twice", good().index(0).index(3).streamEnd().eof().bytes(),
       "not after the one before it"},
      {"index past the stream", good().indexAt(100000, 0).streamEnd().eof().bytes(),
       "past the stream's end"},
      {"no index at all",
       KryoFluxStream().info(dtcInfoText()).fluxes(cellsOf(50, 1)).streamEnd().eof().bytes(),
       "no index pulse in the stream"},
      {"no flux at all", KryoFluxStream().index(0).raw({0x0B, 0x0B}).streamEnd().eof().bytes(),
       "no flux transition in the stream"},
      {"sck=0", finished(good().info("sck=0, ick=0")), "KFInfo gives sck=0"},
      {"sck=1e15", finished(good().info("name=x, sck=1e15")), "KFInfo gives sck=1e15"},
      {"sck not a number", finished(good().info("sck=fast")), "KFInfo gives sck=fast"},
      {"sck=nan", finished(good().info("sck=nan")), "KFInfo gives sck=nan"},
      {"ick=0", finished(good().info("sck=24000000, ick=0")), "KFInfo gives ick=0"},
      {"ick=1e15", finished(good().info("ick=1e15")), "KFInfo gives ick=1e15"},
      {"an hour of overflows",
       [] {
         KryoFluxStream s;
         s.index(0).flux(100);
         for (int i = 0; i < 1400000; ++i) s.raw({0x0B});
         return s.flux(100).index(0).streamEnd().eof().bytes();
       }(),
       "longer than any capture of a track side"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Decoded d = decode(c.bytes);
    EXPECT_FALSE(d.ok);
    EXPECT_NE(d.err.find(c.message), std::string::npos) << d.err;
    EXPECT_EQ(d.err.rfind("track00.0.raw: ", 0), 0u) << d.err;
  }
  EXPECT_TRUE(decode(whole).ok);
}

}  // namespace
}  // namespace brantor_tools
