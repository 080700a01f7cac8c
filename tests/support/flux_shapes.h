// Tracks of sectors for tests and benchmarks, and the flux that carries
// their cells as a drive would deliver it: off speed, with the speed
// changing within the revolution (warp), and with every flux transition a
// little early or late (jitter).

#ifndef SUPPORT_FLUX_SHAPES_H_
#define SUPPORT_FLUX_SHAPES_H_

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "input/flux_track.h"
#include "mfm/sector_record.h"
#include "support/mfm_writer.h"

namespace mfm_test {

// A track as a controller formats it: the index gap and mark, then
// `sectors` sectors numbered from 1, each an ID record and a data record of
// random bytes, then gap up to `trackBytes`.
struct TrackFormat {
  uint8_t sectors = 18;
  uint8_t sizeCode = 2;
  uint8_t gap3 = 84;
  size_t trackBytes = 12500;  // 300 rpm at 500 kbit/s
  uint8_t cylinder = 0;
  uint32_t seed = 5;
};

inline Cells sectoredTrackCells(const TrackFormat& format) {
  std::mt19937 random(format.seed);
  MfmWriter writer;
  writer.repeat(0x4E, 80).repeat(0x00, 12).syncC2(3).byte(0xFC).repeat(0x4E, 50);
  for (uint8_t sector = 1; sector <= format.sectors; ++sector) {
    writer.repeat(0x00, 12);
    writeMarkedRecord(writer, kIdMark, {format.cylinder, 0, sector, format.sizeCode});
    writer.repeat(0x4E, 22).repeat(0x00, 12);
    std::vector<uint8_t> data(sectorSize(format.sizeCode));
    for (uint8_t& b : data) b = static_cast<uint8_t>(random());
    writeMarkedRecord(writer, kDataMark, data);
    writer.repeat(0x4E, format.gap3);
  }
  const size_t written = writer.cells().size() / 16;
  if (written < format.trackBytes) writer.repeat(0x4E, format.trackBytes - written);
  return writer.cells();
}

// How the flux departs from the cells' own clock.
struct FluxShape {
  double ticksPerCell = 16;  // at nominal speed
  double speed = 1;          // 1.1: the disk turns 10% fast, each cell 10% shorter
  double warp = 0;           // the speed changes by up to this share within the revolution
  double warpCycles = 1;     // ... over this many whole cycles a revolution
  double jitter = 0;         // standard deviation of each transition's time, in cells
  uint32_t seed = 1;
};

// `revolutions` turns of a track holding `cells`, captured at `sampleRate`:
// one interval from each 1 to the next, the first from the index, which
// comes a cell before the track's first cell. The flux runs on from one
// turn into the next, and each interval belongs to the turn it ends in.
// Transition times are placed on the shaped clock first and rounded to
// ticks after, so that rounding never adds up. Intervals longer than 255
// ticks are cut to 255.
inline FluxTrack shapedTrack(const Cells& cells, const FluxShape& shape, uint32_t sampleRate,
                             int revolutions = 1) {
  constexpr double kPi = 3.14159265358979323846;
  std::mt19937 random(shape.seed);
  std::normal_distribution<double> jitter(0.0, shape.jitter > 0 ? shape.jitter : 1.0);
  FluxTrack track;
  track.sampleRate = sampleRate;
  std::vector<uint8_t> intervals;
  double time = shape.ticksPerCell / shape.speed;
  int64_t lastTick = 0;
  for (int r = 0; r < revolutions; ++r) {
    const size_t before = intervals.size();
    for (size_t i = 0; i < cells.size(); ++i) {
      const double turned = static_cast<double>(i) / static_cast<double>(cells.size());
      const double speed =
          shape.speed * (1 + shape.warp * std::sin(2 * kPi * shape.warpCycles * turned));
      const double cellTicks = shape.ticksPerCell / speed;
      if (cells[i]) {
        const double noise = shape.jitter > 0 ? jitter(random) * cellTicks : 0.0;
        const int64_t tick = std::llround(time + noise);
        const int64_t ticks = tick - lastTick;
        intervals.push_back(static_cast<uint8_t>(ticks < 1 ? 1 : (ticks > 255 ? 255 : ticks)));
        lastTick = tick;
      }
      time += cellTicks;
    }
    track.revolutionLengths.push_back(static_cast<uint32_t>(intervals.size() - before));
  }
  track.intervals = std::move(intervals);
  return track;
}

}  // namespace mfm_test

#endif  // SUPPORT_FLUX_SHAPES_H_
