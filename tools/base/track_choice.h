// Which tracks and sides a tool is told to look at: the same words for
// every tool, "--tracks 0-39,41" and "--side 0", "1" or "both".
#ifndef TOOLS_BASE_TRACK_CHOICE_H_
#define TOOLS_BASE_TRACK_CHOICE_H_

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace brantor_tools {

// "0-39,41": the tracks listed, each at most 255. On a fault prints
// "TOOL: --tracks TEXT: ..." and leaves `out` as it was.
bool parseTrackSet(const std::string& text, std::set<uint32_t>& out);

// "0" or "1" sets `out`, "both" empties it. On a fault prints
// "TOOL: --side TEXT: ..." and leaves `out` as it was.
bool parseSideChoice(const std::string& text, std::optional<uint32_t>& out);

}  // namespace brantor_tools

#endif  // TOOLS_BASE_TRACK_CHOICE_H_
