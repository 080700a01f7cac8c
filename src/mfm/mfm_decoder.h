// The MFM decoder of one track side: flux intervals -> bit cells -> MFM bytes,
// sync marks and ID/data records.
//
// Cells are packed eight to a byte in time order, the earliest cell of each
// byte in bit 7. Every revolution starts on a byte boundary: the 0 to 7 cells
// left pending at the end of one revolution open the first byte of the next,
// and are counted there.
//
// Storage is bounded: of each revolution (and of the tail) at most
// kMaxStretchCells cells are kept. A stretch that long frames into at least
// 65536 bytes (a byte is emitted every 16 cells at the latest), more than a
// UDI block can hold, so no stretch that can be written loses a cell. The
// counts in `revolutionCells` and the cells carried from one revolution into
// the next stay exact whatever is kept.
//
// A conversion may instead keep the one revolution it is asked for as its
// intervals (Keeping::kIntervals): decode then builds that revolution's
// cells from the intervals as it frames them, with the same counts, the same
// cells carried in and the same cap, and nothing is packed.

#ifndef MFM_MFM_DECODER_H_
#define MFM_MFM_DECODER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "input/flux_track.h"
#include "mfm/sector_record.h"

struct PllSettings;

// The result of one decode.
struct DecodedTrack {
  std::vector<uint8_t> bytes;         // every byte emitted, sync bytes included
  std::vector<uint16_t> markOffsets;  // index in `bytes` of each sync byte, low 16 bits
  std::vector<SectorRecord> records;  // every record completed, good CRC or bad
};

// States of the record parser (values of `parserState`).
enum ParserState : uint32_t {
  SeekSync = 0,      // waiting for a sync A1
  SeekIdMark = 1,    // after sync A1s: FE
  ReadId = 2,        // four ID bytes, two CRC bytes
  SeekDataSync = 3,  // after a good ID: a sync A1
  SeekDataMark = 4,  // after sync A1s following a good ID: FB, F8 or FE
  ReadData = 5,      // data bytes, two CRC bytes
  // Amiga sectors (amiga_sector.h):
  SeekAmigaSector = 6,  // after a sync A1: the first byte that is not one
  ReadAmigaSector = 7,  // the sector's bytes after its syncs
};

// Which records the parser looks for after a sync.
enum class RecordFormat : uint8_t {
  kIbm,    // ID and data records, each after its marks
  kAmiga,  // whole sectors right after their syncs (amiga_sector.h)
};

class MfmDecoder {
 public:
  // Cells kept of one revolution or of the tail; see the file comment.
  static constexpr uint32_t kMaxStretchCells = 16u * 65536u;

  // How convertFlux keeps the revolution it is asked to keep.
  enum class Keeping {
    kPacked,     // its cells packed into cellBytes
    kIntervals,  // a view of its intervals, framed by decode without packing
  };
  // The longest interval, in cells, that framing from intervals takes: two
  // of them fit the 64-bit register beside 32 cells not yet framed. A
  // window so small that some interval is longer keeps the cells packed.
  static constexpr uint32_t kMostCellsFromIntervals = 16;
  // The longest count for which a stretch's cells are summed as thresholds
  // reached (see CellCounts).
  static constexpr uint32_t kMostThresholds = 16;

  // 1 / sampleRate / bitWindow in extended precision, rounded to float.
  // Infinite when the quotient exceeds the float range.
  static float cellsPerTick(uint32_t sampleRate, float bitWindow);

  // Cells that one interval of `ticks` becomes: scale * ticks rounded half up.
  // 0 for a scale that is negative or not finite. Counts beyond 2^62 are
  // clamped to a value with the same remainder modulo 8 (all that later
  // revolutions can see of them).
  static uint64_t cellCount(float cellsPerTick, uint8_t ticks);

  // Turns `track` (null: nothing happens) into the packed cell stream with
  // the window `bitWindow` in seconds. `keepRevolution` 0 keeps every
  // revolution and the tail; r keeps only the cells of revolution r (the
  // ones before it are only counted, nothing after it is converted), which
  // is all that decode(r) needs: `revolutionCells` then holds the counts of
  // revolutions 1 to r, `tailCells` is 0, and when the track has fewer than
  // r revolutions nothing is converted at all. Replaces any earlier stream.
  // `keeping` kIntervals (with r >= 1) keeps revolution r as a view of its
  // intervals, when none is longer than kMostCellsFromIntervals cells:
  // `cellBytes` then holds only the final byte, and the track's intervals
  // must stay valid until the last decode.
  void convertFlux(const FluxTrack* track, float bitWindow, uint8_t keepRevolution = 0,
                   Keeping keeping = Keeping::kPacked);

  // As convertFlux with Keeping::kPacked, but each interval's cells are
  // counted by a clock that follows the flux (flux_pll.h), starting at the
  // window `bitWindow` at the first interval of the track and running on
  // through every revolution it converts or counts. Intervals too short to
  // make a cell are added to the next. A window whose scale is 0, negative
  // or not finite converts as convertFlux does. Then decode frames the
  // cells as it frames convertFlux's.
  void convertFluxWithPll(const FluxTrack* track, float bitWindow, uint8_t keepRevolution,
                          const PllSettings& pll);

  // Frames the cells of `revolution` (1 to 255; 0: the whole stream) into
  // bytes, sync marks and records. Null when the revolution does not exist,
  // or was not kept by the last convertFlux (after keepRevolution r, every
  // revolution but r, and 0, give null). Revolution 0 frames the kept cells
  // from the start up to the end of the first stretch that hit the cap.
  std::unique_ptr<DecodedTrack> decode(uint8_t revolution);

  // As decode, but the bytes are appended to `bytes`, and the result's own
  // are left empty; its offsets count from the first byte appended.
  std::unique_ptr<DecodedTrack> decodeInto(uint8_t revolution, std::vector<uint8_t>& bytes);

  // The room that decoding a stretch of `cells` cells makes for its bytes
  // before it begins: more than it frames unless it meets many syncs out of
  // phase.
  static size_t framedBytesRoom(uint64_t cells) {
    return static_cast<size_t>(std::min<uint64_t>(cells, kMaxStretchCells) / 16 +
                               std::min<uint64_t>(cells, kMaxStretchCells) / 256 + 64);
  }

  // Feeds one emitted byte to the record parser. Sets `recordBytesLeft` when
  // it accepts a mark. Returns the finished record when this byte ended one,
  // else null; the record is valid only until the next call, so copy it.
  const SectorRecord* parseByte(uint8_t byte, bool atSync, int32_t& recordBytesLeft,
                                int32_t cellIndex, uint32_t byteOffset);

  // --- Bit cells ---
  uint32_t pendingCells = 0;  // cells in cellRegister not yet packed, 0..7 between intervals
  uint32_t cellRegister = 0;  // most recent cells, newest in bit 0
  uint64_t packedCells = 0;   // cells packed since the current revolution began

  // --- Record parser ---
  // Whether data records keep their data bytes. Without them a record is
  // otherwise the same, its CRC checked over the bytes all the same: for a
  // caller that needs only where the records are and what they say.
  bool keepRecordData = true;
  // Whether framing from intervals may work their steps out ahead with
  // vector instructions where the processor has them (interval_steps.h).
  // The result is the same either way; off, the tests reach the other way.
  bool workStepsAhead = true;
  RecordFormat recordFormat = RecordFormat::kIbm;
  uint32_t parserState = SeekSync;
  uint32_t bytesLeft = 0;
  uint16_t crc = 0;
  SectorRecord current;

  // --- The stream ---
  std::vector<uint8_t> cellBytes;
  std::vector<uint32_t> revolutionCells;  // cells of each revolution (saturated at 2^32 - 8)
  uint32_t tailCells = 0;

 private:
  // Where the kept cells of one revolution (or the tail) lie in cellBytes,
  // or, kept as intervals, where they come from.
  struct KeptStretch {
    uint32_t firstByte = 0;
    uint32_t cells = 0;  // <= kMaxStretchCells, a multiple of 8
    const uint8_t* intervals = nullptr;  // kept as intervals: its first interval
    uint32_t intervalCount = 0;
    uint32_t carriedCells = 0;     // cells carried in from the revolution before, 0..7
    uint32_t carriedRegister = 0;  // those cells, the newest in bit 0
  };
  std::vector<KeptStretch> kept_;  // one per revolution, then one for the tail
  uint8_t keepRevolution_ = 0;
  bool storing_ = false;  // whether the stretch being converted is kept
  // For a revolution kept as intervals, the cells of each interval length.
  uint8_t intervalCells_[256] = {};
  uint32_t intervalLongest_ = 0;  // the most cells of any interval length

  // The cells of each of the 256 interval lengths at one scale, and what
  // the fast paths need to know of them.
  struct CellCounts {
    uint64_t cells[256];
    uint32_t longestShort;  // the longest count of 32 cells or fewer (at least 1)
    uint64_t longest;       // the longest count of all
    bool summable;          // no count so large that summing a stretch could wrap
    // Counts never fall as the ticks grow, so a count is how many of these
    // thresholds the ticks reach: entry k - 1 is the fewest ticks that make
    // k cells. Set up when the longest count is at most kMostThresholds.
    bool byThresholds;
    uint8_t thresholds[kMostThresholds];
  };

  // Conversion (flux_to_cells.cc).
  static CellCounts countsAt(float cellsPerTick);
  void resetStream(uint8_t keepRevolution);
  void convertStretch(const CellCounts& counts, const uint8_t* intervals, uint32_t length,
                      bool store);
  void openStretch(bool store);
  void packIntervals(const CellCounts& counts, const uint8_t* intervals, uint32_t length);
  template <bool kStore>
  uint32_t packShortIntervals(const CellCounts& counts, const uint8_t* intervals,
                              uint32_t length);
  void countStretch(const CellCounts& counts, const uint8_t* intervals, uint32_t length);
  static uint64_t sumOfCounts(const CellCounts& counts, const uint8_t* intervals,
                              uint32_t length);
  void keepIntervals(const CellCounts& counts, const uint8_t* intervals, uint32_t length);
  uint32_t closeStretch();
  void packInterval(uint64_t cells);
  void packByte(uint8_t cells);
  void packZeroBytes(uint64_t bytes);
  void appendFinalByte();

  // Conversion by the phase-locked clock (flux_pll.cc).
  struct PllClock;
  static const CellCounts& countsAsCells();
  void convertStretchWithPll(PllClock& clock, const uint8_t* intervals, uint32_t length,
                             bool store);

  // Framing (mfm_framer.cc).
  bool decodeInto(uint8_t revolution, std::vector<uint8_t>& bytes, DecodedTrack& out);
  bool keptStretchOf(uint8_t revolution, KeptStretch& stretch) const;
  // Framing reads its cells through a source: packed cells, or intervals.
  struct Framer;
  template <class Cells>
  void frameStretch(Cells& cells, uint32_t cellCount, std::vector<uint8_t>& bytes,
                    DecodedTrack& out);
  template <class Cells>
  bool frameRecordData(Cells& cells, Framer& framer, DecodedTrack& out);
  template <class Cells>
  bool frameGap(Cells& cells, Framer& framer, DecodedTrack& out);
  template <class Cells>
  bool frameWhole(Cells& cells, Framer& framer, DecodedTrack& out);
  template <class Cells>
  void frameCell(Cells& cells, Framer& framer, DecodedTrack& out);
  void emitByte(uint8_t byte, bool atSync, Framer& framer, int32_t windowStart,
                DecodedTrack& out);

  // Record parser (record_parser.cc).
  void startIdRecord(int32_t cellIndex, uint32_t byteOffset, int32_t& recordBytesLeft);
  void startDataRecord(uint8_t mark, int32_t cellIndex, uint32_t byteOffset,
                       int32_t& recordBytesLeft);
  const SectorRecord* readIdByte(uint8_t byte);
  const SectorRecord* readDataByte(uint8_t byte);
  // Whether a byte that is not a sync byte leaves the parser as it is.
  bool waitingForSync() const;
  // How many of the next bytes, at most `limit`, are data bytes of the
  // record being read that do not end it; 0 outside a record's data.
  uint32_t recordDataAhead(uint32_t limit) const;
  // Takes `n` such bytes at once, as readDataByte would one by one.
  void readDataBytes(const uint8_t* bytes, uint32_t n);
  void finishRecord(uint8_t lowCrcByte);

  // Amiga sectors (amiga_record_parser.cc).
  const SectorRecord* parseAmigaByte(uint8_t byte, bool atSync, int32_t& recordBytesLeft,
                                     int32_t cellIndex, uint32_t byteOffset);
  uint32_t amigaBytesAhead(uint32_t limit) const;
  void readAmigaBytes(const uint8_t* bytes, uint32_t n);
};

#endif  // MFM_MFM_DECODER_H_
