#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "input/flux_track.h"
#include "mfm/mfm_decoder.h"
#include "mfm/mfm_test_util.h"

namespace {

using mfm_test::makeTrack;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMaxFloat = std::numeric_limits<float>::max();

struct ScaleCase {
  uint32_t rate;
  float window;
  float expected;
};

TEST(CellsPerTickTest, ExtendedPrecisionRoundedToFloat) {
  const ScaleCase cases[] = {
      {8000000, 2e-6f, 0.0625f},
      {8000000, 1e-6f, 0.125f},
      {8000000, -2e-6f, -0.0625f},
      // double arithmetic rounds these two to 0x1.2471b8p-8 and 0x1.66a54p-11.
      {112048715, 2e-6f, 0x1.2471bap-8f},
      {730927911, 2e-6f, 0x1.66a53ep-11f},
      // Past the float range: 2^128 exactly, and 1 / the smallest window.
      {1, 0x1p-128f, kInf},
      {1, 0x1p-149f, kInf},
      {1, -0x1p-149f, -kInf},
      // Just inside it: 2^128 / (1 + 2^-21).
      {1, 0x1.000008p-128f, 0x1.fffffp+127f},
      {0, 2e-6f, kInf},
      {8000000, 0.0f, kInf},
      {8000000, -0.0f, -kInf},
  };
  for (const ScaleCase& c : cases) {
    EXPECT_EQ(MfmDecoder::cellsPerTick(c.rate, c.window), c.expected)
        << "rate " << c.rate << " window " << std::hexfloat << c.window;
  }
  EXPECT_LT(MfmDecoder::cellsPerTick(1, 0x1.000008p-128f), kMaxFloat);
}

TEST(CellsPerTickTest, UndefinedQuotientsAreNaN) {
  EXPECT_TRUE(std::isnan(MfmDecoder::cellsPerTick(8000000, std::nanf(""))));
  EXPECT_TRUE(std::isnan(MfmDecoder::cellsPerTick(0, kInf)));  // inf / inf
}

struct CountCase {
  float scale;
  uint8_t ticks;
  uint64_t expected;
};

TEST(CellCountTest, RoundsHalfUpAndRefusesBadScales) {
  const CountCase cases[] = {
      {0.0625f, 0, 0},   {0.0625f, 7, 0},    {0.0625f, 8, 1},  {0.0625f, 24, 2},
      {0.0625f, 40, 3},  {0.0625f, 48, 3},   {0.0625f, 255, 16}, {0.125f, 255, 32},
      {0.5f, 1, 1},      {0.25f, 1, 0},      {0.25f, 2, 1},
      {0.0f, 255, 0},    {-0.0625f, 255, 0}, {kInf, 1, 0},     {-kInf, 1, 0},
      {std::nanf(""), 1, 0},
      {0x1p-149f, 255, 0},
      {0x1p40f, 255, uint64_t{255} << 40},
      {0x1p54f, 255, uint64_t{255} << 54},
      // Clamped at 2^62, a multiple of 8 like every product that large.
      {0x1p55f, 255, uint64_t{1} << 62},
      {kMaxFloat, 255, uint64_t{1} << 62},
      {kMaxFloat, 0, 0},
  };
  for (const CountCase& c : cases) {
    EXPECT_EQ(MfmDecoder::cellCount(c.scale, c.ticks), c.expected)
        << "scale " << std::hexfloat << c.scale << " ticks " << unsigned{c.ticks};
  }
}

struct ConvertCase {
  std::string name;
  std::vector<std::vector<uint8_t>> revolutions;
  std::vector<uint8_t> tail;
  std::vector<uint8_t> cellBytes;
  std::vector<uint32_t> revolutionCells;
  uint32_t tailCells;
  uint32_t rate = mfm_test::kRate;
  float window = mfm_test::kWindow;
};

TEST(ConvertFluxTest, PacksCellsAndCountsEachRevolution) {
  const float nan = std::nanf("");
  const ConvertCase cases[] = {
      // 2, 3, 4 cells: 10 100 1000, then the tail's 10.
      {"worked example", {{32, 48, 64}}, {33}, {0xA4, 0x40}, {8}, 0},
      {"zero-tick interval adds nothing", {{32, 0, 48, 64}}, {33}, {0xA4, 0x40}, {8}, 0},
      {"a short interval's time is dropped", {{32, 7, 48, 64}}, {7, 33}, {0xA4, 0x40}, {8}, 0},
      {"halves round up", {{40, 40, 40}}, {}, {0x92, 0x00}, {8}, 0},
      {"whole bytes still end with 0x00", {{32, 32, 32, 32}}, {}, {0xAA, 0x00}, {8}, 0},
      {"pending cells open the next revolution",
       {{32, 48, 64}, {32, 32, 32, 32}}, {}, {0xA4, 0x55, 0x00}, {8, 8}, 0},
      {"empty revolutions count 0",
       {{}, {32, 48, 64}, {}}, {}, {0xA4, 0x00}, {0, 8, 0}, 0},
      {"no revolutions: all tail", {}, {32, 48, 64}, {0xA4, 0x00}, {}, 8},
      {"nothing at all", {}, {}, {0x00}, {}, 0},
      {"long interval in whole bytes", {}, {255}, {0x80, 0x00, 0x00, 0x00, 0x00}, {}, 32,
       8000000, 1e-6f},
      // 100, then 1 and 31 zeros: 1001 0000, three zero bytes, 3 zeros pending.
      {"long interval after pending cells", {{24}}, {255},
       {0x90, 0x00, 0x00, 0x00, 0x00}, {0}, 32, 8000000, 1e-6f},
      {"rate 0", {{32, 48}, {64}}, {33}, {0x00}, {0, 0}, 0, 0, 2e-6f},
      {"window 0", {{32, 48}, {64}}, {33}, {0x00}, {0, 0}, 0, 8000000, 0.0f},
      {"window NaN", {{32, 48}, {64}}, {33}, {0x00}, {0, 0}, 0, 8000000, nan},
      {"negative window", {{32, 48}, {64}}, {33}, {0x00}, {0, 0}, 0, 8000000, -2e-6f},
  };
  for (const ConvertCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FluxTrack track = makeTrack(c.revolutions, c.tail, c.rate);
    MfmDecoder decoder;
    decoder.convertFlux(&track, c.window);
    EXPECT_EQ(decoder.cellBytes, c.cellBytes);
    EXPECT_EQ(decoder.revolutionCells, c.revolutionCells);
    EXPECT_EQ(decoder.tailCells, c.tailCells);
    EXPECT_EQ(decoder.pendingCells, 0u);
  }
}

// The stream as a cell-by-cell model builds it: every cell in a vector,
// the counts from the running total at each revolution's end.
struct ModelStream {
  std::vector<uint8_t> cellBytes;
  std::vector<uint32_t> revolutionCells;
  uint32_t tailCells = 0;
  mfm_test::Cells cells;
  std::vector<size_t> cellsThrough;  // cells of the stream up to each revolution's end

  // What a conversion keeping only `revolution` stores: its whole bytes,
  // then the cells left pending at its end, left-aligned.
  std::vector<uint8_t> keptBytes(size_t revolution) const {
    const size_t start = revolution == 1 ? 0 : cellsThrough[revolution - 2] / 8 * 8;
    const size_t end = cellsThrough[revolution - 1];
    mfm_test::Cells kept(cells.begin() + static_cast<std::ptrdiff_t>(start),
                         cells.begin() + static_cast<std::ptrdiff_t>(end));
    std::vector<uint8_t> bytes = mfm_test::packCells(kept);
    if (kept.size() % 8 == 0) bytes.push_back(0x00);
    return bytes;
  }
};

ModelStream modelStream(const FluxTrack& track, float window) {
  const float scale = MfmDecoder::cellsPerTick(track.sampleRate, window);
  mfm_test::Cells cells;
  ModelStream model;
  size_t next = 0;
  uint64_t countedBytes = 0;
  auto convert = [&](uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
      const uint64_t count = MfmDecoder::cellCount(scale, track.intervals[next++]);
      for (uint64_t c = 0; c < count; ++c) cells.push_back(c == 0);
    }
    const uint64_t wholeBytes = cells.size() / 8;
    const uint32_t counted = static_cast<uint32_t>((wholeBytes - countedBytes) * 8);
    countedBytes = wholeBytes;
    return counted;
  };
  for (uint32_t length : track.revolutionLengths) {
    model.revolutionCells.push_back(convert(length));
    model.cellsThrough.push_back(cells.size());
  }
  model.tailCells = convert(track.tailLength);
  model.cellBytes = mfm_test::packCells(cells);
  if (cells.size() % 8 == 0) model.cellBytes.push_back(0x00);
  model.cells = cells;
  return model;
}

// Revolution r kept as intervals against the same revolution packed: the
// same counts and the same decode; only the final byte is packed, unless
// the window makes some interval too long to be framed from intervals.
void expectKeptAsIntervals(const FluxTrack& track, float window, uint8_t r,
                           MfmDecoder& packed) {
  SCOPED_TRACE("kept as intervals, revolution " + std::to_string(r));
  MfmDecoder viaIntervals;
  viaIntervals.convertFlux(&track, window, r, MfmDecoder::Keeping::kIntervals);
  EXPECT_EQ(viaIntervals.revolutionCells, packed.revolutionCells);
  const float scale = MfmDecoder::cellsPerTick(track.sampleRate, window);
  if (MfmDecoder::cellCount(scale, 255) <= MfmDecoder::kMostCellsFromIntervals) {
    EXPECT_EQ(viaIntervals.cellBytes, std::vector<uint8_t>{packed.cellBytes.back()});
  } else {
    EXPECT_EQ(viaIntervals.cellBytes, packed.cellBytes);
  }
  const auto expected = packed.decode(r);
  const auto actual = viaIntervals.decode(r);
  ASSERT_NE(expected, nullptr);
  ASSERT_NE(actual, nullptr);
  mfm_test::expectSameTrack(*actual, *expected);
}

TEST(ConvertFluxTest, MatchesCellByCellModelOnRandomCaptures) {
  std::mt19937 random(12345);
  const float windows[] = {2e-6f, 1e-6f, 3.3e-7f, 5e-5f};
  for (int round = 0; round < 200; ++round) {
    std::vector<std::vector<uint8_t>> revolutions(random() % 6);
    for (auto& revolution : revolutions) {
      revolution.resize(random() % 40);
      for (auto& interval : revolution) interval = static_cast<uint8_t>(random());
    }
    std::vector<uint8_t> tail(random() % 20);
    for (auto& interval : tail) interval = static_cast<uint8_t>(random());
    const FluxTrack track = makeTrack(revolutions, tail);
    const float window = windows[round % 4];
    SCOPED_TRACE("round " + std::to_string(round));

    const ModelStream model = modelStream(track, window);
    MfmDecoder decoder;
    decoder.convertFlux(&track, window);
    EXPECT_EQ(decoder.cellBytes, model.cellBytes);
    EXPECT_EQ(decoder.revolutionCells, model.revolutionCells);
    EXPECT_EQ(decoder.tailCells, model.tailCells);

    // Keeping one revolution: those before it are only counted, and the
    // cells they carry into it must be exactly the model's.
    for (size_t r = 1; r <= revolutions.size(); ++r) {
      MfmDecoder one;
      one.convertFlux(&track, window, static_cast<uint8_t>(r));
      EXPECT_EQ(one.cellBytes, model.keptBytes(r)) << "revolution " << r;
      EXPECT_EQ(one.revolutionCells,
                std::vector<uint32_t>(model.revolutionCells.begin(),
                                      model.revolutionCells.begin() + static_cast<std::ptrdiff_t>(r)));
      expectKeptAsIntervals(track, window, static_cast<uint8_t>(r), one);
    }
  }
}

// Revolutions long enough to cross the fast packer's 1024-interval runs,
// with intervals that switch it between pairs, single intervals and the
// slow path (0 cells, or more than 32).
TEST(ConvertFluxTest, MatchesCellByCellModelAcrossLongRuns) {
  std::mt19937 random(777);
  // At 8 MHz and 2 us, an interval of t ticks is t / 16 cells; at 0.33 us,
  // t / 2.64: up to 97.
  const float windows[] = {2e-6f, 3.3e-7f};
  for (int round = 0; round < 12; ++round) {
    std::vector<std::vector<uint8_t>> revolutions(1 + random() % 3);
    for (auto& revolution : revolutions) {
      revolution.resize(1000 + random() % 4000);
      // Mostly MFM-like intervals of 2 to 4 cells, then a stray one.
      for (auto& interval : revolution) {
        interval = static_cast<uint8_t>(random() % 50 == 0 ? random() : 32 + 16 * (random() % 3));
      }
    }
    const FluxTrack track = makeTrack(revolutions, {48, 64});
    const float window = windows[round % 2];
    SCOPED_TRACE("round " + std::to_string(round));
    const ModelStream model = modelStream(track, window);
    MfmDecoder decoder;
    decoder.convertFlux(&track, window);
    EXPECT_EQ(decoder.cellBytes, model.cellBytes);
    EXPECT_EQ(decoder.revolutionCells, model.revolutionCells);
    EXPECT_EQ(decoder.tailCells, model.tailCells);
    for (size_t r = 1; r <= revolutions.size(); ++r) {
      MfmDecoder one;
      one.convertFlux(&track, window, static_cast<uint8_t>(r));
      EXPECT_EQ(one.cellBytes, model.keptBytes(r)) << "revolution " << r;
      expectKeptAsIntervals(track, window, static_cast<uint8_t>(r), one);
    }
  }
}

// A revolution longer than the storage cap: the fast packer hands over to
// the slow path inside its margin below the cap, and what is kept is the
// model's first cells exactly, then the cells pending at the end; the count
// stays exact.
TEST(ConvertFluxTest, MatchesCellByCellModelAcrossTheStorageCap) {
  std::mt19937 random(4242);
  for (uint32_t extra : {0u, 5u, 1000u, 40000u}) {
    SCOPED_TRACE("extra " + std::to_string(extra));
    std::vector<uint8_t> intervals;
    uint64_t cells = 0;
    // Counts of 1 to 40 cells at 8 MHz and 1 us (t / 8 cells each).
    while (cells < MfmDecoder::kMaxStretchCells + extra) {
      const uint8_t ticks = static_cast<uint8_t>(random() % 4 == 0 ? 8 + random() % 248
                                                                    : 16 + 8 * (random() % 3));
      intervals.push_back(ticks);
      cells += MfmDecoder::cellCount(MfmDecoder::cellsPerTick(mfm_test::kRate, 1e-6f), ticks);
    }
    const FluxTrack track = makeTrack({intervals}, {});
    const ModelStream model = modelStream(track, 1e-6f);
    for (uint8_t keep : {0, 1}) {
      MfmDecoder decoder;
      decoder.convertFlux(&track, 1e-6f, keep);
      const size_t keptBytes = MfmDecoder::kMaxStretchCells / 8;
      ASSERT_EQ(decoder.cellBytes.size(), keptBytes + 1);
      EXPECT_TRUE(std::equal(decoder.cellBytes.begin(),
                             decoder.cellBytes.begin() + static_cast<std::ptrdiff_t>(keptBytes),
                             model.cellBytes.begin()));
      // The last byte: the cells left pending at the very end.
      const size_t pending = model.cells.size() % 8;
      uint8_t last = 0;
      for (size_t i = 0; i < pending; ++i) {
        last = static_cast<uint8_t>(last | model.cells[model.cells.size() - pending + i] << (7 - i));
      }
      EXPECT_EQ(decoder.cellBytes.back(), last);
      EXPECT_EQ(decoder.revolutionCells, model.revolutionCells);
    }
  }
}

TEST(ConvertFluxTest, NullTrackChangesNothing) {
  const FluxTrack track = makeTrack({{32, 48, 64}}, {33});
  MfmDecoder decoder;
  decoder.convertFlux(&track, mfm_test::kWindow);
  decoder.convertFlux(nullptr, mfm_test::kWindow);
  EXPECT_EQ(decoder.cellBytes, (std::vector<uint8_t>{0xA4, 0x40}));
  EXPECT_EQ(decoder.revolutionCells, (std::vector<uint32_t>{8}));
}

TEST(ConvertFluxTest, EachConversionReplacesTheLast) {
  const FluxTrack first = makeTrack({{32, 48, 64}, {32, 32}}, {33});
  const FluxTrack second = makeTrack({{64, 64}}, {});
  MfmDecoder once;
  once.convertFlux(&first, mfm_test::kWindow);
  MfmDecoder again;
  again.convertFlux(&first, mfm_test::kWindow);
  again.convertFlux(&second, mfm_test::kWindow);
  EXPECT_EQ(again.cellBytes, (std::vector<uint8_t>{0x88, 0x00}));
  EXPECT_EQ(again.revolutionCells, (std::vector<uint32_t>{8}));
  again.convertFlux(&first, mfm_test::kWindow);
  EXPECT_EQ(again.cellBytes, once.cellBytes);
  EXPECT_EQ(again.revolutionCells, once.revolutionCells);
  EXPECT_EQ(again.tailCells, once.tailCells);
}

}  // namespace
