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

// The phase adjust of a slower clock, tried after the usual one. An Amiga
// sector is framed whole (1088 bytes of cells, more than twice an IBM data
// record's) and a single slip spoils it: on jittery flux, a clock that
// judges each flux against a phase averaged over more of them reads more
// of them (a synthesized disk 2 % fast, warped 4 % three times a turn and
// jittered by 260 ns read 805 sectors at 0.15, 22 at the usual 0.6).
inline constexpr float kAmigaSlowPllPhase = 0.15f;

// Decodes `attempt` of `flux` as Amiga sectors. Each sector read is
// a SectorRead of size code 2, its track and side those its info names
// (track / 2, track % 2): good with both checksums good, a data CRC error
// with a bad data checksum. A sector whose header checksum fails (or whose
// format is not AmigaDOS's) makes no sector, but counts in idRecords, as
// every sector found does. A sector begun before the index that the
// capture ends inside sets cutByIndex and idsCutByIndex to 1. No track
// bytes are kept.
AttemptResult decodeAmigaAttempt(const FluxTrack& flux, const Attempt& attempt);

}  // namespace brantor_tools

#endif  // TOOLS_DECODE_AMIGA_ATTEMPT_H_
