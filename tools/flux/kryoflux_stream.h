// KryoFlux stream files: the flux of one track side as the board sent it,
// a byte stream of blocks. Flux1 is one byte 0x0E-0xFF; Flux2 a byte
// 0x00-0x07 and one more, the value being both as a big-endian number; Flux3
// is 0x0C and a big-endian 16-bit value; Nop1, Nop2 and Nop3 (0x08-0x0A)
// fill one to three bytes; Ovl16 (0x0B) adds 65536 to the next flux. An
// out-of-band block (0x0D) carries a type, a 16-bit little-endian size and
// that many bytes: StreamInfo (1) and StreamEnd (3) give the stream
// position they were sent at, Index (2) the position of the flux the index
// fell in and the sample count since the flux before it, KFInfo (4)
// "name=value, ..." text, and EOF (0x0D) ends the file whatever its size
// field says. Stream positions count the bytes of all blocks but the
// out-of-band ones.
#ifndef TOOLS_FLUX_KRYOFLUX_STREAM_H_
#define TOOLS_FLUX_KRYOFLUX_STREAM_H_

#include <cstdint>
#include <string>
#include <vector>

#include "flux/flux_timeline.h"

namespace brantor_tools {

// The board's sample clock, 18.432 MHz * 73 / 14 / 4 (about 24,027,428.57
// Hz), and its index clock, an eighth of that; KFInfo's sck= and ick= say
// otherwise for files written at other clocks.
constexpr long double kKryoFluxSampleHz = 18432000.0L * 73 / 14 / 4;
constexpr long double kKryoFluxIndexHz = kKryoFluxSampleHz / 8;

// One track side at the board's clock is at most a few MB even for many
// revolutions of noise (a flux byte per 14 ticks is 1.7 MB a second); 32
// MiB leaves ten times that, and a file read whole stays far from memory's
// limits.
constexpr uint64_t kMaxKryoFluxFileBytes = uint64_t{32} << 20;

// Decodes one stream file's bytes into `out`'s transitions, indexes and
// tickHz (its cylinder and head are left as they are). Each index goes on
// the time line at the stream position it names plus its sample count,
// kept after the transition before that position and no later than the one
// the position names; an index at StreamEnd's position ends the last
// revolution and is kept. Prints "<name>: ..." and returns false when the
// stream is cut short or damaged (StreamInfo or StreamEnd at a position
// other than the stream's, an error result in StreamEnd, index positions
// going back or past the end), when its clocks are not plausible, or when
// it holds no index or no transition.
bool decodeKryoFluxStream(const std::vector<uint8_t>& bytes, const std::string& name,
                          FluxTimeline& out);

}  // namespace brantor_tools

#endif  // TOOLS_FLUX_KRYOFLUX_STREAM_H_
