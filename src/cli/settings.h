// The one record of the command line, shared read-only by every part of the run.
//
// The driver is its only writer; loaders and savers receive it by reference.
// `trackSelection` holds one byte per track and side, numbered like the track
// table (track * 2 + side): not 0 means the track side is taken when loaded.

#ifndef CLI_SETTINGS_H_
#define CLI_SETTINGS_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "input/flux_track.h"

struct Settings {
  std::string inputFormat;
  std::vector<std::string> inputPaths;
  std::string outputFormat;
  std::string outputFileName;
  std::string optionA;
  std::string optionH;
  bool optionS = false;
  uint8_t revolution = 1;
  int32_t optionM = 0;
  int32_t forcedSampleRate = 0;
  int32_t optionL = 0;
  std::array<uint8_t, kTrackSlots> trackSelection{};
  float bitWindow = 2e-6f;

  // Marks the tracks of `list` ("0,40-79" and the like) on side `side`
  // (0, 1, or 2 for both) in `trackSelection`. Only ever sets bytes; accepts
  // every text, reading what is not a number as 0.
  void parseTrackList(std::string list, int side);
};

#endif  // CLI_SETTINGS_H_
