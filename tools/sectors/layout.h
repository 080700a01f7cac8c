// The shape of a disk: how many tracks, sides and sectors, how large the
// sectors are and at which density they are recorded.
#ifndef TOOLS_SECTORS_LAYOUT_H_
#define TOOLS_SECTORS_LAYOUT_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace brantor_tools {

struct Layout {
  uint32_t tracks = 0;
  uint32_t sides = 0;
  uint32_t sectors = 0;      // numbered 1 to sectors on every track side
  uint32_t sectorSize = 0;   // 128, 256, 512 or 1024
  bool highDensity = false;  // 1 us cells instead of 2 us
  uint32_t interleave = 1;
  uint32_t gap3 = 0;         // preferred gap 3; shortened where a track needs it
};

// Fixed bytes of every track: gap 4a, sync, index mark, gap 1.
inline constexpr uint32_t kTrackHeadBytes = 80 + 12 + 4 + 50;
// Bytes of one sector besides its data and gap 3: sync, ID record, gap 2,
// sync, data mark and data CRC.
inline constexpr uint32_t kSectorOverheadBytes = 12 + 4 + 6 + 22 + 12 + 4 + 2;

// What a layout is for: tracks to be formatted must hold their sectors at
// the density given; a sector image's layout only says where sectors go.
enum class LayoutUse { kTracks, kSectorImage };

// Parses "TRACKSxSIDESxSECTORSxSIZE" with an optional "hd" or "dd" suffix,
// e.g. 80x2x16x256 or 80x2x18x512hd. Prints what is wrong and returns false.
bool parseLayout(const std::string& text, Layout& out, LayoutUse use = LayoutUse::kTracks);

// One revolution at 300 rpm: 100,000 cells of 2 us, or 200,000 of 1 us.
uint32_t trackBytes(const Layout& layout);
double cellSeconds(const Layout& layout);

uint8_t sizeCode(uint32_t sectorSize);

// Gap 3 for a track of `sectorCount` sectors: the preferred gap, or the
// longest that still fits the track. Negative when nothing fits.
int64_t fittingGap3(const Layout& layout, uint32_t sectorCount);

// The order in which sector numbers pass the head.
uint32_t sectorAtPosition(const Layout& layout, uint32_t position);

// A raw sector image holds the sectors in track, side, sector order.
size_t imageBytes(const Layout& layout);
size_t sectorOffset(const Layout& layout, uint32_t track, uint32_t side, uint32_t sector);

}  // namespace brantor_tools

#endif  // TOOLS_SECTORS_LAYOUT_H_
