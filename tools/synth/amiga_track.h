// AmigaDOS tracks for the synthesizer: the sectors written one after
// another in one go, as an Amiga writes a whole track, and the rest of the
// revolution a gap of 00 bytes. Written from the format's description on
// its own, so that reading its disks checks the converter's Amiga decoding.
#ifndef TOOLS_SYNTH_AMIGA_TRACK_H_
#define TOOLS_SYNTH_AMIGA_TRACK_H_

#include <cstdint>
#include <vector>

#include "sectors/layout.h"
#include "synth/track_bytes.h"

namespace brantor_tools {

// 11 sectors a track side at 2 us cells, 22 at 1 us; 80 cylinders, 2 heads.
inline constexpr uint32_t kAmigaCylinders = 80;
inline constexpr uint32_t kAmigaSectorsDd = 11;
inline constexpr uint32_t kAmigaSectorsHd = 22;
inline constexpr uint32_t kAmigaSectorSize = 512;

// The layout of an Amiga disk, its sectors numbered from 0.
Layout amigaLayout(bool highDensity);

// Lays out one track side: each sector in `sectors` at the place of its
// number (idSector, from 0), its info naming track idTrack * 2 + idSide;
// a sector not in the list leaves its place to the gap. badIdCrc spoils the
// header checksum, badDataCrc the data checksum. Prints a message and
// returns false when a sector number has no place on the track.
bool buildAmigaTrack(const Layout& layout, const std::vector<SectorPlan>& sectors,
                     TrackBytes& out);

}  // namespace brantor_tools

#endif  // TOOLS_SYNTH_AMIGA_TRACK_H_
