/*
 * Turns a layout text into numbers and derives from them where each sector goes, on the track and
 * in a raw image. parseLayout fills a local Layout, gives it the usual interleave and preferred
 * gap 3, and copies it out only once checkRanges accepts it. The other functions compute from the
 * layout they are given and check nothing, so they rely on those ranges.
 */
#include "sectors/layout.h"

#include <charconv>
#include <iostream>
#include <vector>

#include "base/tool_messages.h"

namespace brantor_tools {
namespace {

// Called before the size is checked: an odd size gets 116 here and is refused by checkRanges
// afterwards.
uint32_t preferredGap3(uint32_t sectorSize) {
  switch (sectorSize) {
    case 128: return 27;
    case 256: return 54;
    case 512: return 84;
    default: return 116;
  }
}

// 16 sectors of 256 bytes are usually formatted 1, 9, 2, 10, ...: the host
// needs the time of one sector to take in the one before.
uint32_t usualInterleave(const Layout& layout) {
  return layout.sectors == 16 && layout.sectorSize == 256 ? 2 : 1;
}

// Numbers that are missing, signed or too large for 32 bits fail in from_chars. Whatever follows
// the fourth goes to `rest` unjudged: "80x2x9x512hd" leaves "hd".
bool readNumbers(const std::string& text, uint32_t (&numbers)[4], std::string& rest) {
  const char* p = text.data();
  const char* end = p + text.size();
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (p == end || (*p != 'x' && *p != 'X')) return false;
      ++p;
    }
    const auto [next, error] = std::from_chars(p, end, numbers[i]);
    if (error != std::errc()) return false;
    p = next;
  }
  rest.assign(p, end);
  return true;
}

// Takes a copy, so that trying the other density leaves the caller's layout alone.
bool fitsHighDensity(Layout l) {
  l.highDensity = true;
  return fittingGap3(l, l.sectors) >= 1;
}

// The first problem found is the one printed. The fit comes last, as it needs a valid sector count
// and size.
bool checkRanges(const Layout& l, const std::string& text, LayoutUse use) {
  const char* problem = nullptr;
  if (l.tracks < 1 || l.tracks > 256) problem = "tracks must be 1 to 256";
  else if (l.sides < 1 || l.sides > 2) problem = "sides must be 1 or 2";
  else if (l.sectors < 1 || l.sectors > 255) problem = "sectors must be 1 to 255";
  else if (l.sectorSize != 128 && l.sectorSize != 256 && l.sectorSize != 512 &&
           l.sectorSize != 1024)
    problem = "sector size must be 128, 256, 512 or 1024";
  else if (use == LayoutUse::kTracks && fittingGap3(l, l.sectors) < 1)
    problem = l.highDensity || !fitsHighDensity(l)
                  ? "the sectors do not fit one track"
                  : "the sectors do not fit one double-density track (add hd for high density)";
  if (problem == nullptr) return true;
  ToolLine() << "layout " << text << ": " << problem;
  return false;
}

}  // namespace

bool parseLayout(const std::string& text, Layout& out, LayoutUse use) {
  uint32_t n[4] = {};
  std::string density;
  if (!readNumbers(text, n, density) ||
      (density != "" && density != "hd" && density != "dd")) {
    ToolLine() << "layout " << text
               << ": expected TRACKSxSIDESxSECTORSxSIZE[hd], e.g. 80x2x9x512";
    return false;
  }
  Layout layout;
  layout.tracks = n[0];
  layout.sides = n[1];
  layout.sectors = n[2];
  layout.sectorSize = n[3];
  layout.highDensity = density == "hd";
  layout.interleave = usualInterleave(layout);
  layout.gap3 = preferredGap3(layout.sectorSize);
  if (!checkRanges(layout, text, use)) return false;
  // Reached only on success; after a failure the caller's layout is unchanged.
  out = layout;
  return true;
}

// An MFM byte takes 16 cells, so 6250 * 16 * 2 us is 0.2 s, one revolution. Change this together
// with cellSeconds.
uint32_t trackBytes(const Layout& layout) { return layout.highDensity ? 12500 : 6250; }

double cellSeconds(const Layout& layout) { return layout.highDensity ? 1e-6 : 2e-6; }

uint8_t sizeCode(uint32_t sectorSize) {
  uint8_t code = 0;
  while ((128u << code) < sectorSize) ++code;
  return code;
}

// For 512-byte sectors at double density, 9 leave 6250 - 146 - 9 * 574 = 938 bytes, 104 each, so
// the preferred 84 stands; 10 leave 364, so the gap shrinks to 36; 11 give -19. Signed arithmetic
// keeps that last case from wrapping to a huge gap.
int64_t fittingGap3(const Layout& layout, uint32_t sectorCount) {
  // Without sectors nothing limits the gap, and the division below would be by zero.
  if (sectorCount == 0) return layout.gap3;
  const int64_t room = int64_t{trackBytes(layout)} - kTrackHeadBytes -
                       int64_t{sectorCount} * (kSectorOverheadBytes + layout.sectorSize);
  const int64_t widest = room / sectorCount;
  return widest < int64_t{layout.gap3} ? widest : int64_t{layout.gap3};
}

// With 16 sectors and interleave 2, sectors 1 to 8 take the even slots; 9 lands on slot 0 again,
// finds it taken and moves to 1, giving 1, 9, 2, 10. `position` counts from 0 and must be below
// layout.sectors.
uint32_t sectorAtPosition(const Layout& layout, uint32_t position) {
  std::vector<uint32_t> slots(layout.sectors, 0);
  uint32_t slot = 0;
  for (uint32_t sector = 1; sector <= layout.sectors; ++sector) {
    while (slots[slot] != 0) slot = (slot + 1) % layout.sectors;
    slots[slot] = sector;
    slot = (slot + layout.interleave) % layout.sectors;
  }
  return slots[position];
}

size_t imageBytes(const Layout& layout) {
  return size_t{layout.tracks} * layout.sides * layout.sectors * layout.sectorSize;
}

// Tracks and sides count from 0, sectors from 1. In 80x2x9x512, track 1 side 0 sector 1 has index
// 18 and offset 9216.
size_t sectorOffset(const Layout& layout, uint32_t track, uint32_t side, uint32_t sector) {
  const size_t index = (size_t{track} * layout.sides + side) * layout.sectors + (sector - 1);
  return index * layout.sectorSize;
}

}  // namespace brantor_tools
