// The measurements behind PllSettings' defaults: sectors read from
// synthesized high-density tracks (18 x 512 bytes, 24 ticks a cell) that are
// noisy, off speed, warped, or all three, at a grid of period adjustments,
// phase adjustments and bands, beside the fixed window.
//
// Usage: brantor_pll_tuning [seeds]   (revolutions per scenario, default 4)
// Prints, for each setting, the good sectors of each scenario summed over
// its revolutions, best total first.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "input/flux_track.h"
#include "mfm/flux_pll.h"
#include "mfm/mfm_decoder.h"
#include "support/flux_shapes.h"

namespace {

// Scores decoder settings by the sectors they read from distorted synthetic tracks. One set of
// cells is first shaped into the revolutions of every scenario, and each setting then decodes
// those same revolutions, so rows compare directly. A decode function is measured into a row of
// counts, for the fixed windows and for each point of the grid, and the rows are printed under the
// scenario names. Tracks, counts and column headings are matched by position alone, so they must
// keep the scenarios' order.
constexpr uint32_t kSampleRate = 24000000;
constexpr float kBitWindow = 1e-6f;
constexpr double kTicksPerCell = 24;

// The name heads a column 8 characters wide, so a longer one would push the headings after it out
// of line.
struct Scenario {
  std::string name;
  mfm_test::FluxShape shape;
};

std::vector<Scenario> scenarios() {
  auto shape = [](double speed, double warp, double cycles, double jitter) {
    return mfm_test::FluxShape{.ticksPerCell = kTicksPerCell, .speed = speed, .warp = warp,
                               .warpCycles = cycles, .jitter = jitter};
  };
  // Every data record written again by a drive up to `speed` off.
  auto rewritten = [&](double speed, double jitter) {
    mfm_test::FluxShape rewrite = shape(1, 0, 1, jitter);
    // The stretches come from the default TrackFormat, the same one main writes its cells in. If
    // the two differed, the rewritten stretches would no longer fall on the data records.
    rewrite.rewritten = mfm_test::dataRecordWrites(mfm_test::TrackFormat{});
    rewrite.rewrittenSpeed = speed;
    return rewrite;
  };
  // Intervals each off on their own, uniformly.
  auto wander = [&](double share) {
    // Jitter stays at 0 here, so these scenarios show wander by itself.
    mfm_test::FluxShape wandering = shape(1, 0, 1, 0);
    wandering.wander = share;
    return wandering;
  };
  return {
      {"noise.08", shape(1, 0, 1, 0.08)},      {"noise.10", shape(1, 0, 1, 0.10)},
      {"noise.12", shape(1, 0, 1, 0.12)},      {"slow12", shape(0.88, 0, 1, 0.06)},
      {"slow8", shape(0.92, 0, 1, 0.06)},      {"fast8", shape(1.08, 0, 1, 0.06)},
      {"fast12", shape(1.12, 0, 1, 0.06)},     {"warp10", shape(1, 0.10, 1, 0.06)},
      {"warp14", shape(1, 0.14, 1, 0.06)},     {"warp18", shape(1, 0.18, 1, 0.06)},
      {"warp8x4", shape(1, 0.08, 4, 0.08)},    {"warp12x8", shape(1, 0.12, 8, 0.06)},
      {"mixed", shape(0.93, 0.08, 1, 0.10)},   {"rewrit3", rewritten(0.03, 0.06)},
      {"rewrit6", rewritten(0.06, 0.06)},       {"wander.2", wander(0.20)},
      {"wander.3", wander(0.30)},              {"wander.4", wander(0.40)},
  };
}

// Counts sector numbers, not records: the set keeps a number once, so a sector that turns up twice
// scores 1. ID records and data with a wrong CRC do not count, and a null track scores 0.
size_t goodSectors(const DecodedTrack* track) {
  if (track == nullptr) return 0;
  std::set<uint8_t> good;
  for (const SectorRecord& record : track->records) {
    if (record.mark == kDataMark && record.crcOk) good.insert(record.sector);
  }
  return good.size();
}

struct Row {
  std::string name;
  std::vector<size_t> good;  // per scenario
  // The sum of good, by which main sorts the grid.
  size_t total = 0;
};

// The outer vector holds the scenarios and the inner ones their revolutions. Decode is called once
// for each revolution and returns its good sectors, so with 4 seeds a scenario's count can reach 4
// x 18 = 72.
template <class Decode>
Row measure(const std::string& name, const std::vector<std::vector<FluxTrack>>& tracks,
            Decode decode) {
  Row row{name, {}, 0};
  for (const auto& scenario : tracks) {
    size_t good = 0;
    for (const FluxTrack& track : scenario) good += decode(track);
    row.good.push_back(good);
    row.total += good;
  }
  return row;
}

void print(const std::vector<Scenario>& all, const std::vector<Row>& rows) {
  std::printf("%-24s", "setting");
  for (const Scenario& s : all) std::printf(" %8s", s.name.c_str());
  std::printf(" %6s\n", "total");
  for (const Row& row : rows) {
    std::printf("%-24s", row.name.c_str());
    for (size_t good : row.good) std::printf(" %8zu", good);
    std::printf(" %6zu\n", row.total);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is no number; max raises that, and negative counts, to 1, so there
  // is a revolution to measure in each scenario.
  const int seeds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
  const mfm_test::Cells cells = mfm_test::sectoredTrackCells(mfm_test::TrackFormat{});
  const std::vector<Scenario> all = scenarios();
  std::vector<std::vector<FluxTrack>> tracks;
  for (const Scenario& scenario : all) {
    tracks.emplace_back();
    for (int seed = 0; seed < seeds; ++seed) {
      // A copy, so the scenario's own shape stays as it was. Seeds run 100, 101 and so on, the
      // same for each scenario.
      mfm_test::FluxShape shape = scenario.shape;
      shape.seed = 100 + static_cast<uint32_t>(seed);
      tracks.back().push_back(mfm_test::shapedTrack(cells, shape, kSampleRate));
    }
  }
  std::printf("%d revolutions of 18 sectors per scenario: %d sectors at most each\n\n", seeds,
              seeds * 18);

  std::vector<Row> fixed;
  fixed.push_back(measure("fixed, nominal", tracks, [](const FluxTrack& track) {
    MfmDecoder decoder;
    decoder.convertFlux(&track, kBitWindow, 1);
    // The decoded track is a temporary that lives to the end of the full expression, long enough
    // for goodSectors to read it through the bare pointer.
    return goodSectors(decoder.decode(1).get());
  }));
  fixed.push_back(measure("fixed, best of 0.8-1.2", tracks, [](const FluxTrack& track) {
    size_t best = 0;
    // Tries 81 windows, from 0.8 us at step -40 to 1.2 us at step 40, and keeps the best count for
    // each revolution on its own. Step 0 is the nominal window, so this row does not fall below
    // the one before it.
    for (int step = -40; step <= 40; ++step) {
      MfmDecoder decoder;
      decoder.convertFlux(&track, kBitWindow * (1 + 0.005f * static_cast<float>(step)), 1);
      best = std::max(best, goodSectors(decoder.decode(1).get()));
    }
    return best;
  }));
  // Printed apart from the grid, so the sort below does not mix these rows with the clock's.
  print(all, fixed);
  std::printf("\n");

  std::vector<Row> rows;
  // 7 periods x 6 phases x 4 bands make 168 settings. With 18 scenarios of 4 revolutions each
  // setting decodes 72 tracks, 12,096 in all, so every value added here lengthens the run
  // noticeably.
  for (float period : {0.0f, 0.005f, 0.01f, 0.02f, 0.03f, 0.05f, 0.08f}) {
    for (float phase : {0.1f, 0.2f, 0.3f, 0.45f, 0.6f, 0.75f}) {
      for (float band : {0.1f, 0.15f, 0.2f, 0.25f}) {
        // Filled by position, in the same order as the row's name shows them.
        const PllSettings settings{period, phase, band};
        char name[64];
        std::snprintf(name, sizeof name, "pll %.3f/%.2f/%.2f", period, phase, band);
        // measure copies the name into its Row and is done with the lambda when it returns, so the
        // buffer and the settings captured by reference need to last only for this pass.
        rows.push_back(measure(name, tracks, [&](const FluxTrack& track) {
          MfmDecoder decoder;
          decoder.convertFluxWithPll(&track, kBitWindow, 1, settings);
          return goodSectors(decoder.decode(1).get());
        }));
      }
    }
  }
  // Settings with equal totals keep the grid's order: smaller period first, then smaller phase,
  // then smaller band.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.total > b.total; });
  print(all, rows);
  return 0;
}
