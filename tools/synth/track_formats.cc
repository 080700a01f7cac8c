/*
 * Reads the text description of a track range into a format, and works out where sectors lie on a
 * disk whose tracks differ. Parsing splits the text, reads numbers through a moving pointer, and
 * hands a range over only after its runs pass the checks on size, numbering and room. Lookups go
 * through formatOf, which picks a range or falls back to the layout; the image size is summed from
 * its answers, and so are sector offsets once there are ranges.
 */
#include "synth/track_formats.h"

#include <algorithm>
#include <charconv>
#include <iostream>

#include "base/tool_messages.h"

namespace brantor_tools {
namespace {

// The gap 3 formatters usually leave after sectors of this size.
uint32_t usualGap3(uint32_t sectorSize) {
  if (sectorSize <= 128) return 27;
  if (sectorSize <= 256) return 54;
  if (sectorSize <= 512) return 84;
  return 116;
}

// Leaves p at the first character after the number, so the caller decides what may follow. The
// length test makes a bare "0x" read as decimal 0 with p at the x. Signs, spaces and values over
// 32 bits fail.
bool readNumber(const char*& p, const char* end, uint32_t& out) {
  int base = 10;
  if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  const auto [next, error] = std::from_chars(p, end, out, base);
  if (error != std::errc()) return false;
  p = next;
  return true;
}

// "9x512@0x41" gives count 9, size 512 and first 65. An @ with nothing after it fails, as does
// text left over at the end.
bool readRun(const std::string& text, SectorRun& run) {
  const char* p = text.data();
  const char* end = p + text.size();
  if (!readNumber(p, end, run.count) || p == end || (*p != 'x' && *p != 'X')) return false;
  ++p;
  if (!readNumber(p, end, run.size)) return false;
  run.first = 1;
  if (p != end && *p == '@' && !readNumber(++p, end, run.first)) return false;
  return p == end;
}

// A single number makes a range of one track, and "9-3" is refused. parseFormatRange relies on
// that order when it compares only lastTrack with the layout.
bool readTracks(const std::string& text, FormatRange& range) {
  const char* p = text.data();
  const char* end = p + text.size();
  if (!readNumber(p, end, range.firstTrack)) return false;
  range.lastTrack = range.firstTrack;
  if (p != end && *p == '-' && !readNumber(++p, end, range.lastTrack)) return false;
  return p == end && range.firstTrack <= range.lastTrack;
}

// Empty pieces are kept, so the result has at least one element, and a doubled or trailing
// separator leaves an empty text that the readers refuse.
std::vector<std::string> split(const std::string& text, char at) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t i = text.find(at); i != std::string::npos; i = text.find(at, from)) {
    parts.push_back(text.substr(from, i - from));
    from = i + 1;
  }
  parts.push_back(text.substr(from));
  return parts;
}

const char* runProblem(const SectorRun& run) {
  if (run.count < 1 || run.count > 255) return "a run holds 1 to 255 sectors";
  bool powerOfTwo = false;
  for (uint32_t code = 0; code <= 6; ++code) powerOfTwo |= run.size == (128u << code);
  if (!powerOfTwo) return "sector sizes are 128, 256, ... 8192";
  if (run.first + run.count - 1 > 255) return "sector numbers end at 255";
  return nullptr;
}

const char* sideProblem(const Layout& layout, const SideFormat& format) {
  for (const SectorRun& run : format.runs)
    if (const char* problem = runProblem(run)) return problem;
  std::vector<bool> taken(256, false);
  // Runs may overlap, as 9x512 and 1x256@5 do at sector 5. sizeOf and sectorOffset stop at the
  // first run that has the number, so the second sector could not be reached.
  for (uint32_t sector : format.order()) {
    if (taken[sector]) return "a sector number comes twice";
    taken[sector] = true;
  }
  const int64_t room = int64_t{trackBytes(layout)} - kTrackHeadBytes -
                       int64_t{format.sectorCount()} * kSectorOverheadBytes -
                       static_cast<int64_t>(format.dataBytes());
  // Every sector needs at least a byte of gap 3 after it.
  if (room < int64_t{format.sectorCount()}) return "the sectors do not fit one track";
  return nullptr;
}

bool inRange(const FormatRange& range, uint32_t track, uint32_t side) {
  return track >= range.firstTrack && track <= range.lastTrack &&
         (!range.side || *range.side == side);
}

}  // namespace

uint32_t SideFormat::sectorCount() const {
  uint32_t n = 0;
  for (const SectorRun& run : runs) n += run.count;
  return n;
}

size_t SideFormat::dataBytes() const {
  size_t n = 0;
  for (const SectorRun& run : runs) n += size_t{run.count} * run.size;
  return n;
}

std::optional<uint32_t> SideFormat::sizeOf(uint32_t sector) const {
  for (const SectorRun& run : runs)
    if (sector >= run.first && sector < run.first + run.count) return run.size;
  return std::nullopt;
}

std::vector<uint32_t> SideFormat::order() const {
  std::vector<uint32_t> sectors;
  for (const SectorRun& run : runs) {
    Layout shape;
    shape.sectors = run.count;
    // An interleave not below the run's length falls back to 1: with interleave 3, a run of one
    // sector beside a run of nine uses 1 while the nine use 3.
    shape.interleave = interleave < run.count ? interleave : 1;
    for (uint32_t position = 0; position < run.count; ++position)
      sectors.push_back(run.first - 1 + sectorAtPosition(shape, position));
  }
  return sectors;
}

SideFormat layoutFormat(const Layout& layout) {
  SideFormat format;
  format.runs = {SectorRun{layout.sectors, layout.sectorSize, 1}};
  format.interleave = layout.interleave;
  format.gap3 = layout.gap3;
  return format;
}

SideFormat DiskFormats::formatOf(uint32_t track, uint32_t side) const {
  for (auto range = ranges.rbegin(); range != ranges.rend(); ++range)
    if (inRange(*range, track, side)) return range->format;
  return layoutFormat(layout);
}

uint8_t DiskFormats::idHead(uint32_t side) const {
  return side == 1 && side1Head ? *side1Head : static_cast<uint8_t>(side);
}

size_t DiskFormats::imageBytes() const {
  size_t n = 0;
  for (uint32_t track = 0; track < layout.tracks; ++track)
    for (uint32_t side = 0; side < layout.sides; ++side) n += formatOf(track, side).dataBytes();
  return n;
}

std::optional<size_t> DiskFormats::sectorOffset(uint32_t track, uint32_t side,
                                                uint32_t sector) const {
  const SideFormat format = formatOf(track, side);
  if (!format.sizeOf(sector)) return std::nullopt;
  // The qualifier is needed because this member hides the layout function of the same name.
  if (ranges.empty()) return brantor_tools::sectorOffset(layout, track, side, sector);
  size_t offset = 0;
  // Adds up the sides before this one: for track 1, side 1 of a two-sided disk these are 0/0, 0/1
  // and 1/0.
  for (uint32_t t = 0; t <= track; ++t)
    for (uint32_t s = 0; s < layout.sides && (t < track || s < side); ++s)
      offset += formatOf(t, s).dataBytes();
  // Interleave plays no part here: in 9x512@0x41, sector 0x43 starts 2 * 512 = 1024 bytes into its
  // run.
  for (const SectorRun& run : format.runs) {
    if (sector >= run.first && sector < run.first + run.count)
      return offset + size_t{sector - run.first} * run.size;
    offset += size_t{run.count} * run.size;
  }
  return std::nullopt;
}

bool parseFormatRange(const std::string& text, const Layout& layout, FormatRange& out) {
  const std::vector<std::string> parts = split(text, ':');
  FormatRange range;
  bool read = (parts.size() == 2 || parts.size() == 3) && readTracks(parts.front(), range);
  if (read && parts.size() == 3) {
    uint32_t side = 0;
    const char* p = parts[1].data();
    read = readNumber(p, p + parts[1].size(), side) && p == parts[1].data() + parts[1].size();
    range.side = side;
  }
  uint32_t largest = 0;
  // An unformatted range keeps its list of runs empty, which is what formatted() tests.
  const bool unformatted = read && parts.back() == "unformatted";
  for (const std::string& runText :
       read && !unformatted ? split(parts.back(), '+') : std::vector<std::string>{}) {
    SectorRun run;
    read = read && readRun(runText, run);
    range.format.runs.push_back(run);
    largest = std::max(largest, run.size);
  }
  if (!read) {
    ToolLine() << "track format " << text
               << ": expected TRACKS[:SIDE]:COUNTxSIZE[@FIRST][+...], e.g. 0-39:9x512@0x41, "
                  "or TRACKS[:SIDE]:unformatted";
    return false;
  }
  // The largest sector sets gap 3 for the whole side: 5x1024+1x256 gets 116.
  range.format.gap3 = usualGap3(largest);
  const char* problem = nullptr;
  if (range.lastTrack >= layout.tracks) problem = "the tracks lie outside the layout";
  else if (range.side && *range.side >= layout.sides) problem = "the side lies outside the layout";
  else problem = sideProblem(layout, range.format);
  if (problem != nullptr) {
    ToolLine() << "track format " << text << ": " << problem;
    return false;
  }
  // On failure the returns above leave `out` with its old value.
  out = std::move(range);
  return true;
}

}  // namespace brantor_tools
