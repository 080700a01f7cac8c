#include "cli/settings.h"

#include "cli/number_text.h"

namespace {

// Track numbers are 8-bit: only the low bits of what was typed count.
uint8_t readTrack(const std::string& text) {
  return static_cast<uint8_t>(readInteger(text.c_str()) & 0xFFu);
}

// One item: "N" or "A-B", split at its first "-" only.
void markItem(const std::string& item, int side,
              std::array<uint8_t, kTrackSlots>& selection) {
  size_t dash = item.find('-');
  uint8_t first = readTrack(item.substr(0, dash));
  uint8_t last = dash == std::string::npos ? first : readTrack(item.substr(dash + 1));
  for (int track = first; track <= last; ++track) {
    auto t = static_cast<uint8_t>(track);
    if (side == 0 || side == 2) selection[trackSlot(t, 0)] = 1;
    if (side == 1 || side == 2) selection[trackSlot(t, 1)] = 1;
  }
}

}  // namespace

void Settings::parseTrackList(std::string list, int side) {
  size_t comma;
  while ((comma = list.find(',')) != std::string::npos) {
    markItem(list.substr(0, comma), side, trackSelection);
    list.erase(0, comma + 1);
  }
  if (!list.empty()) markItem(list, side, trackSelection);
}
