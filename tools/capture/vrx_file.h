// VRX capture files: records of "VRX0", sample rate, track, side,
// revolution count, revolution lengths, tail length and one byte per flux
// interval, all numbers little-endian.
#ifndef TOOLS_CAPTURE_VRX_FILE_H_
#define TOOLS_CAPTURE_VRX_FILE_H_

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "capture/flux_capture.h"

namespace brantor_tools {

struct VrxRecord {
  uint32_t sampleRate = 0;
  uint8_t track = 0;
  uint8_t side = 0;
  FluxCapture flux;
};

// A record as it lies in a file's bytes, its intervals left where they are.
struct VrxRecordView {
  uint32_t sampleRate = 0;
  uint8_t track = 0;
  uint8_t side = 0;
  std::vector<uint32_t> revolutionLengths;
  uint32_t tailLength = 0;
  // Exactly the revolutions and the tail. Valid while the file's bytes are.
  std::span<const uint8_t> intervals;
};

std::vector<uint8_t> encodeVrxRecord(const VrxRecord& record);

// What may follow the last record. The converter stops at a piece too short
// to hold a record header, so a reader that shows what it would read does
// the same.
enum class VrxTail { kNothing, kShortPieceIgnored };

// Reads every record of a file's bytes. Prints what is wrong and returns
// false on a malformed file.
bool parseVrx(std::span<const uint8_t> file, std::vector<VrxRecord>& out,
              VrxTail tail = VrxTail::kNothing);
// The same, without copying any record's intervals.
bool parseVrxViews(std::span<const uint8_t> file, std::vector<VrxRecordView>& out,
                   VrxTail tail = VrxTail::kNothing);

// The intervals of revolution `index` of a record (0 is the first); the
// index one past the last revolution is the tail. Valid while `flux` is.
// REQUIRES: index <= revolutionLengths.size(), and the lengths add up to no
// more than the intervals (as parseVrx checks).
std::span<const uint8_t> stretchOf(const FluxCapture& flux, size_t index);

}  // namespace brantor_tools

#endif  // TOOLS_CAPTURE_VRX_FILE_H_
