#include "mfm/flux_pll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "input/flux_track.h"
#include "mfm/mfm_decoder.h"
#include "mfm/mfm_test_util.h"
#include "support/flux_shapes.h"

namespace {

using mfm_test::FluxShape;
using mfm_test::kRate;
using mfm_test::kWindow;

// A double-density track of nine 512-byte sectors at the tests' 16 ticks a
// cell.
const mfm_test::Cells& doubleDensityTrack() {
  static const mfm_test::Cells cells = mfm_test::sectoredTrackCells(
      mfm_test::TrackFormat{.sectors = 9, .sizeCode = 2, .gap3 = 84, .trackBytes = 6250});
  return cells;
}
constexpr size_t kSectors = 9;

FluxTrack shapedTrack(const FluxShape& shape, int revolutions = 1) {
  return mfm_test::shapedTrack(doubleDensityTrack(), shape, kRate, revolutions);
}

std::unique_ptr<DecodedTrack> fixedDecode(const FluxTrack& track, float window,
                                          uint8_t revolution = 1) {
  MfmDecoder decoder;
  decoder.convertFlux(&track, window, revolution);
  return decoder.decode(revolution);
}

std::unique_ptr<DecodedTrack> pllDecode(const FluxTrack& track, float window,
                                        uint8_t revolution = 1,
                                        const PllSettings& settings = PllSettings{}) {
  MfmDecoder decoder;
  decoder.convertFluxWithPll(&track, window, revolution, settings);
  return decoder.decode(revolution);
}

// Sectors whose data record reads with a good CRC after a good ID.
size_t goodSectors(const DecodedTrack* track) {
  if (track == nullptr) return 0;
  std::set<uint8_t> good;
  for (const SectorRecord& record : track->records) {
    if (record.mark == kDataMark && record.crcOk) good.insert(record.sector);
  }
  return good.size();
}

void expectSameStream(const MfmDecoder& actual, const MfmDecoder& expected) {
  EXPECT_EQ(actual.revolutionCells, expected.revolutionCells);
  EXPECT_EQ(actual.tailCells, expected.tailCells);
  EXPECT_EQ(actual.cellBytes, expected.cellBytes);
}

// On flux that keeps to its cells the clock has nothing to follow: every
// interval lands near a boundary, and the cells are the fixed window's.
TEST(FluxPllTest, CleanTracksReadAsTheFixedWindowReadsThem) {
  struct Case {
    std::string name;
    FluxShape shape;
  };
  const Case cases[] = {
      {"exact", FluxShape{}},
      {"jitter", FluxShape{.jitter = 0.06, .seed = 3}},
      {"a little fast", FluxShape{.speed = 1.03, .jitter = 0.04, .seed = 4}},
      {"a little slow", FluxShape{.speed = 0.97, .jitter = 0.04, .seed = 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FluxTrack track = shapedTrack(c.shape, 3);
    MfmDecoder fixed;
    fixed.convertFlux(&track, kWindow);
    MfmDecoder pll;
    pll.convertFluxWithPll(&track, kWindow, 0, PllSettings{});
    expectSameStream(pll, fixed);
    for (uint8_t r = 1; r <= 3; ++r) {
      SCOPED_TRACE(testing::Message() << "revolution " << unsigned{r});
      const auto expected = fixed.decode(r);
      ASSERT_NE(expected, nullptr);
      EXPECT_EQ(goodSectors(expected.get()), kSectors);
      const auto whole = pll.decode(r);
      ASSERT_NE(whole, nullptr);
      mfm_test::expectSameTrack(*whole, *expected);
      // One revolution kept: the clock ran through the ones before it.
      const auto one = pllDecode(track, kWindow, r);
      ASSERT_NE(one, nullptr);
      mfm_test::expectSameTrack(*one, *expected);
    }
  }
}

// Held at nominal, and put back on each flux, the clock is the fixed window:
// each interval is rounded on its own at the same scale. So it packs and
// counts exactly as convertFlux does, whatever the counts, as long as no
// interval is under half a cell (which the clock adds to the next, and the
// fixed window drops).
TEST(FluxPllTest, ClockHeldAndResetEveryFluxIsTheFixedWindow) {
  const PllSettings held{.periodAdjust = 0.5f, .phaseAdjust = 1, .periodBand = 0};
  std::mt19937 random(17);
  const float windows[] = {2e-6f, 1.3e-6f, 3.1e-6f, 1e-7f, 1e-9f};
  for (float window : windows) {
    SCOPED_TRACE(window);
    const float scale = MfmDecoder::cellsPerTick(kRate, window);
    const int shortest = std::min(255, static_cast<int>(std::ceil(0.5 / scale)));
    std::uniform_int_distribution<int> ticks(shortest, 255);
    std::vector<std::vector<uint8_t>> revolutions(3);
    for (auto& revolution : revolutions) {
      revolution.resize(500 + random() % 500);
      for (uint8_t& t : revolution) t = static_cast<uint8_t>(ticks(random));
    }
    revolutions[1].clear();  // an empty revolution between two
    const FluxTrack track = mfm_test::makeTrack(revolutions, {40, 200, 17});
    for (uint8_t keep = 0; keep <= 4; ++keep) {
      SCOPED_TRACE(keep);
      MfmDecoder fixed;
      fixed.convertFlux(&track, window, keep);
      MfmDecoder pll;
      pll.convertFluxWithPll(&track, window, keep, held);
      expectSameStream(pll, fixed);
      for (uint8_t r = 0; r <= 4; ++r) {
        const auto expected = fixed.decode(r);
        const auto actual = pll.decode(r);
        ASSERT_EQ(actual == nullptr, expected == nullptr) << "revolution " << unsigned{r};
        if (expected != nullptr) mfm_test::expectSameTrack(*actual, *expected);
      }
    }
  }
}

// Flux between two of a cell's fluxes (a glitch), or an interval of no
// ticks, belongs to the interval it splits.
TEST(FluxPllTest, IntervalsUnderHalfACellJoinTheNext) {
  const FluxTrack clean = shapedTrack(FluxShape{.jitter = 0.04, .seed = 8});
  std::vector<uint8_t> split;
  for (size_t i = 0; i < clean.intervals.size(); ++i) {
    const uint8_t ticks = clean.intervals[i];
    if (i % 40 == 7) {
      split.insert(split.end(), {0, 3, static_cast<uint8_t>(ticks - 3)});
    } else {
      split.push_back(ticks);
    }
  }
  const FluxTrack glitched = mfm_test::makeTrack({split});
  const auto expected = pllDecode(clean, kWindow);
  const auto actual = pllDecode(glitched, kWindow);
  ASSERT_NE(actual, nullptr);
  EXPECT_EQ(goodSectors(actual.get()), kSectors);
  mfm_test::expectSameTrack(*actual, *expected);
}

// Tracks whose speed changes within the revolution by more than a fixed
// window can take: every window of a fine sweep loses a sector, and the
// clock, started at the window the track was written with, reads them all.
TEST(FluxPllTest, ReadsWarpedTracksThatEveryFixedWindowLoses) {
  struct Case {
    std::string name;
    FluxShape shape;
  };
  const Case cases[] = {
      {"warped", FluxShape{.warp = 0.13, .jitter = 0.03, .seed = 21}},
      {"warped twice a turn", FluxShape{.warp = 0.12, .warpCycles = 2, .jitter = 0.04, .seed = 22}},
      {"slow and warped", FluxShape{.speed = 0.92, .warp = 0.12, .jitter = 0.03, .seed = 23}},
      {"fast and warped", FluxShape{.speed = 1.08, .warp = 0.12, .jitter = 0.03, .seed = 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FluxTrack track = shapedTrack(c.shape);
    for (int step = -40; step <= 40; ++step) {
      const float window = kWindow * (1 + 0.005f * static_cast<float>(step));
      EXPECT_LT(goodSectors(fixedDecode(track, window).get()), kSectors) << "window " << window;
    }
    // The window of the track's average speed, as a histogram of its
    // intervals would advise.
    const float window = static_cast<float>(kWindow / c.shape.speed);
    EXPECT_EQ(goodSectors(pllDecode(track, window).get()), kSectors);
  }
}

// Off speed beyond the band the clock may move in, with nothing else wrong:
// the phase alone keeps up within the rest of half a cell.
TEST(FluxPllTest, ReadsOffSpeedTracksAtTheNominalWindow) {
  const double speeds[] = {0.90, 0.94, 1.06, 1.10};
  for (double speed : speeds) {
    SCOPED_TRACE(speed);
    const FluxTrack track = shapedTrack(FluxShape{.speed = speed, .jitter = 0.04, .seed = 31});
    EXPECT_EQ(goodSectors(pllDecode(track, kWindow).get()), kSectors);
  }
}

// Captures no drive delivers, at windows and settings no caller should
// give: the storage stays within its cap and every count whole bytes.
TEST(FluxPllTest, HostileCapturesStayWithinTheCap) {
  const std::vector<uint8_t> zeros(20000, 0);
  // Enough to reach the cap at the nominal window: 16 cells each.
  const std::vector<uint8_t> longest(70000, 255);
  std::vector<uint8_t> alternating(20000, 0);
  for (size_t i = 1; i < alternating.size(); i += 2) alternating[i] = 255;
  const FluxTrack tracks[] = {
      mfm_test::makeTrack({}),
      mfm_test::makeTrack({{}, {}}, {}),
      mfm_test::makeTrack({zeros, {}}, {1, 2, 3}),
      mfm_test::makeTrack({longest, longest}, longest),
      mfm_test::makeTrack({alternating}, zeros),
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  const float windows[] = {kWindow, 1e-12f, 1e-30f, 1e30f, 0, -kWindow, nan, infinity};
  const PllSettings settings[] = {
      PllSettings{},
      PllSettings{.periodAdjust = nan, .phaseAdjust = nan, .periodBand = nan},
      PllSettings{.periodAdjust = 7, .phaseAdjust = -2, .periodBand = 40},
      PllSettings{.periodAdjust = infinity, .phaseAdjust = infinity, .periodBand = infinity},
  };
  const size_t stretchBytes = MfmDecoder::kMaxStretchCells / 8;
  for (size_t t = 0; t < std::size(tracks); ++t) {
    const FluxTrack& track = tracks[t];
    for (float window : windows) {
      for (const PllSettings& pll : settings) {
        for (uint8_t keep : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
          SCOPED_TRACE(testing::Message() << "track " << t << " window " << window << " keep "
                                          << unsigned{keep} << " settings " << pll.periodAdjust
                                          << '/' << pll.phaseAdjust << '/' << pll.periodBand);
          MfmDecoder decoder;
          decoder.convertFluxWithPll(&track, window, keep, pll);
          const size_t revolutions = track.revolutionLengths.size();
          if (keep <= revolutions) {
            EXPECT_EQ(decoder.revolutionCells.size(), keep == 0 ? revolutions : keep);
          }
          for (uint32_t cells : decoder.revolutionCells) EXPECT_EQ(cells % 8, 0u);
          EXPECT_EQ(decoder.tailCells % 8, 0u);
          EXPECT_LE(decoder.cellBytes.size(),
                    (keep == 0 ? revolutions + 1 : 1) * stretchBytes + 1);
          const auto decoded = decoder.decode(keep);
          EXPECT_EQ(decoded != nullptr, keep <= revolutions);
          if (!(std::isfinite(MfmDecoder::cellsPerTick(kRate, window)) &&
                MfmDecoder::cellsPerTick(kRate, window) > 0)) {
            MfmDecoder fixed;
            fixed.convertFlux(&track, window, keep);
            expectSameStream(decoder, fixed);
          }
        }
      }
    }
  }
}

TEST(FluxPllTest, NullTrackChangesNothing) {
  const FluxTrack track = shapedTrack(FluxShape{});
  MfmDecoder decoder;
  decoder.convertFluxWithPll(&track, kWindow, 1, PllSettings{});
  const std::vector<uint8_t> before = decoder.cellBytes;
  decoder.convertFluxWithPll(nullptr, kWindow, 1, PllSettings{});
  EXPECT_EQ(decoder.cellBytes, before);
  EXPECT_EQ(goodSectors(decoder.decode(1).get()), kSectors);
}

}  // namespace
