// SCP flux files. A 16-byte header ("SCP", version, disk type, revolutions,
// first and last track, flags, cell width, heads, resolution, and a 32-bit
// sum of every byte from 0x10 to the end), then 168 track offsets counted
// from the file's start (0: no track; entry n is cylinder n >> 1, head
// n & 1). Each track begins "TRK" and its entry number, then for each
// revolution its index time (25 ns units), its length in flux words and the
// offset of its words from the track header. Flux words are big-endian and
// 16 bits; a word of 0 adds 65536 ticks to the next one. A tick is 25 ns
// times (resolution + 1). Every other number is little-endian.
#ifndef TOOLS_FLUX_SCP_FILE_H_
#define TOOLS_FLUX_SCP_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "flux/bounded_file.h"
#include "flux/flux_source.h"

namespace brantor_tools {

// Track offsets are 32-bit counts from the file's start, so no writer puts
// a track past 4 GiB; a larger file is not an SCP capture. The file is read
// a track at a time, so its size does not bound the memory used.
inline constexpr FileKind kScpFile{"SCP file", uint64_t{1} << 32};

class ScpFile : public FluxSource {
 public:
  // Reads the header and the track table of `path` and, unless `reading`
  // says every side will be read, sums the file for its checksum (a
  // mismatch is only a warning). Prints what is wrong and returns false
  // when the file cannot be read as SCP at all: not a file, too large, no
  // signature, cut short in its table, extended mode, a cell width other
  // than 16 bits, or no revolutions.
  bool open(const std::string& path, FluxReading reading = FluxReading::kAnySides);
  // The same for bytes in memory, called `name` in messages.
  bool openBytes(std::vector<uint8_t> bytes, const std::string& name,
                 FluxReading reading = FluxReading::kAnySides);

  const std::vector<FluxSide>& sides() const override { return sides_; }
  // Revolutions go back to back on one time line. Prints what is wrong and
  // returns false when the track's header or flux lies outside the file,
  // starts inside the header, shares bytes with another revolution's flux
  // (this track's or another's), claims more words than a track side
  // holds, runs on past kLongestSideSeconds, or holds no transition.
  bool readSide(size_t index, FluxTimeline& out) const override;
  bool readSideAsVrx(size_t index, uint32_t sampleRate, VrxSide& out) const override;
  const std::string& name() const override { return file_.name(); }

  // Words decoded at a time: their times stay in the processor's nearest
  // cache on their way to a record.
  static constexpr size_t kPiece = 2048;

  // What the header says, for reports.
  uint8_t revolutions() const { return revolutions_; }
  uint8_t heads() const { return heads_; }
  long double tickHz() const { return tickHz_; }
  // Known at open, or, opened for kEverySide, once allSidesRead() is done.
  bool checksumMatches() const { return checksumMatches_; }

  // Opened for kEverySide: sums what no side's reading summed, then
  // compares and warns as open would have. REQUIRES: no side is being
  // read meanwhile.
  void allSidesRead() override;

 private:
  bool readHeader();
  bool listTracks();
  // The checksum, in scp_checksum.cc: the whole file summed at once, or
  // planned so that reading every side sums most of it on the way.
  bool sumWholeFile();
  bool planChecksum();
  void warnOfChecksum(uint32_t sum, const char* how);
  // A stretch of the file's bytes: [at, end).
  struct Stretch {
    uint64_t at = 0;
    uint64_t end = 0;
  };
  bool sumStretch(Stretch stretch, uint32_t& sum) const;
  void sideSummed(size_t index, uint32_t sum) const;
  struct Revolution {
    uint32_t indexTime = 0;   // 25 ns units
    uint32_t words = 0;
    uint32_t dataOffset = 0;  // from the track header
  };
  std::string readRevolutions(uint32_t entry, std::vector<Revolution>& out,
                              uint8_t& number) const;
  void mapSides();
  void findSharedFlux();
  // Where an index may go: after the last transition before the start of
  // a revolution (if any), no later than the first after it (if any).
  struct IndexRoom {
    uint64_t before = 0;
    bool hasBefore = false;
    uint64_t after = 0;
    bool hasAfter = false;
  };
  bool prepareSide(size_t index, std::string& where, std::vector<Revolution>& revolutions,
                   uint64_t& words) const;
  template <typename Sink>
  bool decodeFlux(size_t index, const std::string& where,
                  const std::vector<Revolution>& revolutions, Sink& sink,
                  std::vector<IndexRoom>& rooms, uint64_t& transitions) const;
  void placeIndexes(const std::vector<Revolution>& revolutions, const std::vector<IndexRoom>& rooms,
                    std::vector<uint64_t>& indexes) const;

  BoundedFile file_;
  uint8_t revolutions_ = 0;
  uint8_t heads_ = 0;
  uint8_t resolution_ = 0;
  bool indexCued_ = true;
  long double tickHz_ = 0.0L;
  bool checksumMatches_ = true;
  uint32_t statedChecksum_ = 0;
  // Opened for kEverySide: the sum of the bytes outside every side's flux,
  // each side's flux as its reading summed it, and the stretches of flux
  // of each side for the sides no reading summed.
  bool summingAsRead_ = false;
  uint32_t outsideSum_ = 0;
  std::vector<std::vector<Stretch>> fluxOfSide_;
  // Each written only by the thread that reads its side.
  mutable std::vector<uint32_t> sumOfSide_;
  mutable std::vector<uint8_t> sideWasSummed_;
  uint32_t tableEntries_ = 0;
  std::vector<uint32_t> offsets_;  // the track table, as far as it reaches
  std::vector<FluxSide> sides_;
  std::vector<uint32_t> entryOfSide_;  // table entry of each of sides_
  // Where a side's flux lies in bytes that another revolution's flux also
  // claims: no writer stores flux twice, and a file that points many
  // revolutions at one block would cost memory and time many times its
  // size.
  struct SharedFlux {
    bool shared = false;
    uint32_t revolution = 0;       // this side's, from 0
    uint32_t otherEntry = 0;
    uint32_t otherRevolution = 0;  // from 0
    uint64_t at = 0;               // the first byte both claim
  };
  std::vector<SharedFlux> sharedOfSide_;
};

}  // namespace brantor_tools

#endif  // TOOLS_FLUX_SCP_FILE_H_
