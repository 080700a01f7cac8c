// What udiinspect prints about an image.
#ifndef TOOLS_UDIINSPECT_INSPECT_REPORT_H_
#define TOOLS_UDIINSPECT_INSPECT_REPORT_H_

#include <ostream>
#include <vector>

#include "udi/udi_image.h"
#include "udi/udi_records.h"

namespace brantor_tools {

// The header in one line and the checksum in another. Returns false when
// the checksum is not one the chosen reader accepts.
bool reportHeaderAndChecksum(const UdiImage& image, bool strict, std::ostream& out);

// A line per track side, and with `listRecords` a line per record.
// `records` holds each track's records, as findRecords gives them.
void reportTracks(const UdiImage& image, const std::vector<std::vector<UdiRecord>>& records,
                  bool listRecords, std::ostream& out);

}  // namespace brantor_tools

#endif  // TOOLS_UDIINSPECT_INSPECT_REPORT_H_
