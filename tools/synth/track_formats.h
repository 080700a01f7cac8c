// Disks whose tracks are not all formatted alike: a run of tracks may hold
// other sector numbers and sizes than the rest (a game disk with a
// protection track, a system track of a format apart), and a side may carry
// another head number in its IDs than the side it is on.
#ifndef TOOLS_SYNTH_TRACK_FORMATS_H_
#define TOOLS_SYNTH_TRACK_FORMATS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sectors/layout.h"

namespace brantor_tools {

// `count` sectors of `size` bytes numbered first, first + 1, ...
struct SectorRun {
  uint32_t count = 0;
  uint32_t size = 0;
  uint32_t first = 1;
  bool operator==(const SectorRun&) const = default;
};

// The sectors of one track side in the order they pass the head, run after
// run; `interleave` orders the sectors within each run.
struct SideFormat {
  std::vector<SectorRun> runs;
  uint32_t interleave = 1;
  uint32_t gap3 = 0;  // preferred; shortened where the track needs it

  // A side with no runs is unformatted: no mark on it at all.
  bool formatted() const { return !runs.empty(); }
  uint32_t sectorCount() const;
  size_t dataBytes() const;
  // The size of sector number `sector`, or nullopt when the side has none.
  std::optional<uint32_t> sizeOf(uint32_t sector) const;
  // The sector numbers in the order they pass the head.
  std::vector<uint32_t> order() const;
};

// Tracks firstTrack to lastTrack of one side, or of both.
struct FormatRange {
  uint32_t firstTrack = 0;
  uint32_t lastTrack = 0;
  std::optional<uint32_t> side;
  SideFormat format;
};

struct DiskFormats {
  Layout layout;                    // the tracks, sides, density and the usual format
  std::vector<FormatRange> ranges;  // where they overlap the last one given wins
  std::optional<uint8_t> side1Head;  // the head number side 1's IDs carry, if not 1

  SideFormat formatOf(uint32_t track, uint32_t side) const;
  // The head number the IDs of `side` carry.
  uint8_t idHead(uint32_t side) const;
  // A raw sector image holds every side's sectors in track, side, run
  // order, each run's sectors in ascending number.
  size_t imageBytes() const;
  // Where sector `sector` of a side starts in the raw image, or nullopt when
  // the side has no such sector.
  std::optional<size_t> sectorOffset(uint32_t track, uint32_t side, uint32_t sector) const;
};

// The usual format of a layout: sectors 1 to N, its interleave and gap 3.
SideFormat layoutFormat(const Layout& layout);

// "TRACKS[:SIDE]:RUN[+RUN...]" where TRACKS is "N" or "N-M", and a RUN is
// "COUNTxSIZE[@FIRST]" with FIRST in decimal or, with 0x, hexadecimal: e.g.
// "0-39:9x512@0x41" or "2:1:5x1024+1x256@0x10"; or "TRACKS[:SIDE]:unformatted"
// for tracks with no sector at all. Checks the run against
// `layout` (sizes, sector numbers up to 255, that the sectors fit a track of
// its density). Prints what is wrong and returns false.
bool parseFormatRange(const std::string& text, const Layout& layout, FormatRange& out);

}  // namespace brantor_tools

#endif  // TOOLS_SYNTH_TRACK_FORMATS_H_
