// SCP files and KryoFlux streams built by hand, byte by byte, as the
// boards' own software writes them, for the flux readers' tests.
#ifndef TESTS_TOOLS_FLUX_FIXTURES_H_
#define TESTS_TOOLS_FLUX_FIXTURES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace brantor_tools::tool_tests {

// --- SCP ---------------------------------------------------------------

struct ScpRevolution {
  uint32_t indexTime = 0;         // 25 ns units
  std::vector<uint16_t> words;    // as stored, 0 carrying 65536
};

struct ScpTrack {
  uint32_t entry = 0;
  std::vector<ScpRevolution> revolutions;
};

struct ScpSpec {
  uint8_t version = 0;
  uint8_t diskType = 0x80;
  uint8_t revolutions = 3;  // the header's count; tracks may hold fewer (padded empty)
  uint8_t flags = 0x23;     // index-cued, 96 tpi, footer: as Greaseweazle writes
  uint8_t cellWidth = 0;
  uint8_t heads = 0;
  uint8_t resolution = 0;
  std::vector<ScpTrack> tracks;
  bool footer = true;       // Greaseweazle's: application name and "FPCS" at the end
  bool timestamp = false;   // older files: a date as text after the tracks
};

// The words that store these intervals (ticks), a 0 for each 65536 carried.
std::vector<uint16_t> scpWords(const std::vector<uint32_t>& intervals);

// Offsets of track data in file order (table, then tracks by entry).
std::vector<uint8_t> buildScp(const ScpSpec& spec);

// Where track `entry` of a file built from `spec` starts (its "TRK").
uint32_t scpTrackOffset(const ScpSpec& spec, uint32_t entry);

// --- KryoFlux streams ----------------------------------------------------

class KryoFluxStream {
 public:
  // One flux of `ticks`, in the shortest blocks: Ovl16 for each 65536,
  // then Flux1, Flux2 or Flux3.
  KryoFluxStream& flux(uint32_t ticks);
  KryoFluxStream& fluxes(const std::vector<uint32_t>& ticks);
  KryoFluxStream& nop(int bytes);  // 1, 2 or 3
  // An Index block naming stream position `position` (the current one
  // when omitted), with its sample count and index clock count.
  KryoFluxStream& index(uint32_t samples, uint32_t indexClock = 0);
  KryoFluxStream& indexAt(uint32_t position, uint32_t samples, uint32_t indexClock = 0);
  KryoFluxStream& streamInfo(uint32_t transferMs = 0);
  KryoFluxStream& streamInfoAt(uint32_t position);
  KryoFluxStream& streamEnd(uint32_t result = 0);
  KryoFluxStream& streamEndAt(uint32_t position, uint32_t result = 0);
  KryoFluxStream& info(const std::string& text);  // KFInfo, with its NUL
  KryoFluxStream& outOfBand(uint8_t type, const std::vector<uint8_t>& payload);
  KryoFluxStream& eof();  // 0x0D 0x0D, size 0x0D0D
  KryoFluxStream& raw(const std::vector<uint8_t>& bytes);

  uint32_t position() const { return position_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t position_ = 0;
};

// --- From a VRX record ----------------------------------------------------

// The record's revolutions as an SCP track at 40 MHz (its tail left out, as
// Greaseweazle leaves out flux after the last index), each transition
// rounded from its absolute time; each index time ends at its revolution's
// last transition.
ScpTrack scpTrackFromRecord(uint32_t entry, uint32_t sampleRate,
                            const std::vector<uint32_t>& revolutionLengths,
                            const std::vector<uint8_t>& intervals);

// The record as a stream at the board's clock: an index a tick into the
// first interval of each revolution and one after the last, the tail after
// it, StreamInfo along the way.
std::vector<uint8_t> kryoFluxStreamFromRecord(uint32_t sampleRate,
                                              const std::vector<uint32_t>& revolutionLengths,
                                              const std::vector<uint8_t>& intervals);

// KFInfo texts as the two writers put them.
std::string dtcInfoText();
std::string greaseweazleInfoText(double sampleHz);

}  // namespace brantor_tools::tool_tests

#endif  // TESTS_TOOLS_FLUX_FIXTURES_H_
