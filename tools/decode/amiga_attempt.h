// One way of reading an Amiga track side, decoded by the converter's own
// decoder into the sectors its checksums pass. An Amiga track is written in
// one go and starts anywhere, so a revolution is framed on past its closing
// index, into the revolution after it or the flux after the last, far
// enough to finish a sector whose sync came before the index; a sector
// counts for the revolution its sync lies in.
#ifndef TOOLS_DECODE_AMIGA_ATTEMPT_H_
#define TOOLS_DECODE_AMIGA_ATTEMPT_H_

#include "decode/side_attempt.h"
#include "input/flux_track.h"

namespace brantor_tools {

// Decodes `attempt` of `flux` as Amiga sectors. Each sector read is
// a SectorRead of size code 2, its track and side those its info names
// (track / 2, track % 2): good with both checksums good, a data CRC error
// with a bad data checksum. A sector whose header checksum fails (or whose
// format is not AmigaDOS's) makes no sector, but counts in idRecords, as
// every sector found does. No track bytes are kept.
AttemptResult decodeAmigaAttempt(const FluxTrack& flux, const Attempt& attempt);

}  // namespace brantor_tools

#endif  // TOOLS_DECODE_AMIGA_ATTEMPT_H_
