/*
 * Turns the words of --tracks and --side into values, printing the expected form when they do not
 * fit. Both parsers write to `out` only on success.
 */
#include "base/track_choice.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <string_view>

#include "base/tool_messages.h"

namespace brantor_tools {
namespace {

constexpr uint32_t kLastTrack = 255;  // a capture numbers its tracks in one byte

bool badTracks(const std::string& text) {
  ToolLine() << "--tracks " << text
             << ": expected tracks and ranges from 0 to 255, such as 0-39,41";
  return false;
}

// The whole text must be one number: "4x" stops short of the end, and an empty text or one too
// large for 32 bits gives an error.
bool readTrack(std::string_view text, uint32_t& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size() && out <= kLastTrack;
}

}  // namespace

bool parseTrackSet(const std::string& text, std::set<uint32_t>& out) {
  std::set<uint32_t> tracks;
  size_t start = 0;
  // The `<=` lets an empty text or a trailing comma yield one last empty item, which readTrack
  // refuses. For "0-39,41" the items start at 0 and 5, and the next start, 8, is past the length
  // of 7.
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view item(text.data() + start, comma - start);
    const size_t dash = item.find('-');
    uint32_t first = 0, last = 0;
    // With no dash, substr takes the whole item.
    if (!readTrack(item.substr(0, dash), first)) return badTracks(text);
    last = first;
    if (dash != std::string_view::npos && !readTrack(item.substr(dash + 1), last))
      return badTracks(text);
    if (last < first) return badTracks(text);
    // Tracks named twice, as in "0-5,3", merge in the set.
    for (uint32_t t = first; t <= last; ++t) tracks.insert(t);
    start = comma + 1;
  }
  out = std::move(tracks);
  return true;
}

bool parseSideChoice(const std::string& text, std::optional<uint32_t>& out) {
  if (text == "0" || text == "1") {
    out = static_cast<uint32_t>(text[0] - '0');
    return true;
  }
  if (text == "both") {
    out.reset();
    return true;
  }
  ToolLine() << "--side " << text << ": expected 0, 1 or both";
  return false;
}

}  // namespace brantor_tools
