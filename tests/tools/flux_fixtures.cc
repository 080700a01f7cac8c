/*
 * Builds flux captures in memory as byte vectors, in two formats. An SCP file comes from one
 * declarative spec in a single pass: header and offset table first, then the tracks, then the
 * optional trailers, with the checksum filled in last. A KryoFlux stream grows through chained
 * calls that append blocks, while a running position counts the in-band bytes so that index and
 * info blocks can name places in the stream. Two converters turn a record's byte-sized intervals
 * into these formats by rescaling absolute times to the target clock and encoding the differences.
 */
#include "flux_fixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/byte_order.h"

namespace brantor_tools::tool_tests {
namespace {

// The 16-byte header plus 168 four-byte offsets: 16 + 672 = 688 = 0x2B0. Track data starts here.
constexpr uint32_t kTableEnd = 0x2B0;

// Must match what buildScp writes for a track, or scpTrackOffset drifts. Headers are counted by
// the spec's revolutions, words by the track's own: 3 revolutions holding 10 words in all take 4 +
// 36 + 20 = 60 bytes.
uint32_t trackBytes(const ScpSpec& spec, const ScpTrack& track) {
  uint32_t bytes = 4 + 12u * spec.revolutions;
  for (const ScpRevolution& r : track.revolutions) bytes += 2u * static_cast<uint32_t>(r.words.size());
  return bytes;
}

}  // namespace

std::vector<uint16_t> scpWords(const std::vector<uint32_t>& intervals) {
  std::vector<uint16_t> words;
  for (uint32_t ticks : intervals) {
    // 70000 ticks become 0, 4464: the zero carries 65536 and the next word the rest.
    for (; ticks >= 65536; ticks -= 65536) words.push_back(0);
    words.push_back(static_cast<uint16_t>(ticks));
  }
  return words;
}

uint32_t scpTrackOffset(const ScpSpec& spec, uint32_t entry) {
  uint32_t at = kTableEnd;
  for (const ScpTrack& track : spec.tracks) {
    if (track.entry == entry) return at;
    at += trackBytes(spec, track);
  }
  // No track has this entry. A real offset is never 0, since tracks start at kTableEnd.
  return 0;
}

std::vector<uint8_t> buildScp(const ScpSpec& spec) {
  std::vector<uint8_t> f = {'S', 'C', 'P', spec.version, spec.diskType, spec.revolutions, 0,
                            0, spec.flags, spec.cellWidth, spec.heads, spec.resolution};
  uint32_t lastEntry = 0;
  for (const ScpTrack& t : spec.tracks) lastEntry = std::max(lastEntry, t.entry);
  f[7] = static_cast<uint8_t>(lastEntry);
  appendLe32(f, 0);  // checksum, below
  // Entries with no track keep offset 0.
  f.resize(kTableEnd, 0);
  for (const ScpTrack& track : spec.tracks) {
    const uint32_t start = static_cast<uint32_t>(f.size());
    // The entry must be below 168 for its offset to land inside the table.
    writeLe32(&f[16 + 4 * track.entry], start);
    f.insert(f.end(), {'T', 'R', 'K', static_cast<uint8_t>(track.entry)});
    // Data offsets count from the track's "TRK", so the first words lie just past the revolution
    // headers, at 40 for 3 revolutions.
    uint32_t data = 4 + 12u * spec.revolutions;
    for (uint32_t r = 0; r < spec.revolutions; ++r) {
      const ScpRevolution empty;
      // A track with fewer revolutions than the header announces gets zeroed headers for the rest,
      // which keeps the header block at its fixed size.
      const ScpRevolution& rev = r < track.revolutions.size() ? track.revolutions[r] : empty;
      appendLe32(f, rev.indexTime);
      appendLe32(f, static_cast<uint32_t>(rev.words.size()));
      appendLe32(f, rev.words.empty() ? 0 : data);
      data += 2u * static_cast<uint32_t>(rev.words.size());
    }
    for (const ScpRevolution& rev : track.revolutions)
      for (uint16_t w : rev.words) {
        // Flux words are big-endian, unlike the little-endian header fields.
        f.push_back(static_cast<uint8_t>(w >> 8));
        f.push_back(static_cast<uint8_t>(w & 0xFF));
      }
  }
  if (spec.timestamp) {
    const char* date = "12/15/2026 20:31:28";
    f.insert(f.end(), date, date + std::strlen(date));
  }
  if (spec.footer) {
    const std::string app = "Greaseweazle 1.23";
    // The footer points back at the name, so its offset is taken before the length and text are
    // appended.
    const uint32_t appAt = static_cast<uint32_t>(f.size());
    appendLe16(f, static_cast<uint16_t>(app.size()));
    f.insert(f.end(), app.begin(), app.end());
    f.push_back(0);
    for (uint32_t v : {0u, 0u, 0u, 0u, appAt, 0u}) appendLe32(f, v);
    for (int i = 0; i < 4; ++i) appendLe32(f, i % 2 == 0 ? 1765830688u : 0u);  // two 64-bit times
    f.insert(f.end(), {0, 0, 0, 0x24, 'F', 'P', 'C', 'S'});
  }
  // Covers everything after the checksum field, trailers included, so it has to come after the
  // last append. The sum wraps at 32 bits.
  uint32_t sum = 0;
  for (size_t i = 16; i < f.size(); ++i) sum += f[i];
  writeLe32(&f[12], sum);
  return f;
}

KryoFluxStream& KryoFluxStream::flux(uint32_t ticks) {
  // Each overflow block adds 65536 to the flux that follows: 70000 ticks leave 4464 (0x1170) and
  // give 0B 0C 11 70.
  for (; ticks >= 0x10000; ticks -= 0x10000) raw({0x0B});
  // Values below 0x0E would read as block codes if written as a single byte, so they take the
  // two-byte form below: 13 ticks become 00 0D.
  if (ticks >= 0x0E && ticks <= 0xFF) return raw({static_cast<uint8_t>(ticks)});
  // Below 0x800 the high byte is 0 to 7, which itself marks a two-byte flux.
  if (ticks < 0x800) return raw({static_cast<uint8_t>(ticks >> 8), static_cast<uint8_t>(ticks & 0xFF)});
  return raw({0x0C, static_cast<uint8_t>(ticks >> 8), static_cast<uint8_t>(ticks & 0xFF)});
}

KryoFluxStream& KryoFluxStream::fluxes(const std::vector<uint32_t>& ticks) {
  for (uint32_t t : ticks) flux(t);
  return *this;
}

KryoFluxStream& KryoFluxStream::nop(int bytes) {
  if (bytes == 1) return raw({0x08});
  if (bytes == 2) return raw({0x09, 0x00});
  return raw({0x0A, 0x00, 0x00});
}

// In-band bytes go through here, the only place that advances position_.
KryoFluxStream& KryoFluxStream::raw(const std::vector<uint8_t>& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  position_ += static_cast<uint32_t>(bytes.size());
  return *this;
}

// Leaves position_ alone: out-of-band blocks don't count towards stream positions, so an index or
// info block never shifts the ones after it. The payload must fit the 16-bit size field.
KryoFluxStream& KryoFluxStream::outOfBand(uint8_t type, const std::vector<uint8_t>& payload) {
  bytes_.push_back(0x0D);
  bytes_.push_back(type);
  appendLe16(bytes_, static_cast<uint16_t>(payload.size()));
  bytes_.insert(bytes_.end(), payload.begin(), payload.end());
  return *this;
}

// Names the position of the next in-band byte, so call it before the flux in which the index
// falls.
KryoFluxStream& KryoFluxStream::index(uint32_t samples, uint32_t indexClock) {
  return indexAt(position_, samples, indexClock);
}

KryoFluxStream& KryoFluxStream::indexAt(uint32_t position, uint32_t samples,
                                        uint32_t indexClock) {
  std::vector<uint8_t> p;
  appendLe32(p, position);
  appendLe32(p, samples);
  appendLe32(p, indexClock);
  return outOfBand(2, p);
}

KryoFluxStream& KryoFluxStream::streamInfo(uint32_t transferMs) {
  std::vector<uint8_t> p;
  appendLe32(p, position_);
  appendLe32(p, transferMs);
  return outOfBand(1, p);
}

KryoFluxStream& KryoFluxStream::streamInfoAt(uint32_t position) {
  std::vector<uint8_t> p;
  appendLe32(p, position);
  appendLe32(p, 0);
  return outOfBand(1, p);
}

KryoFluxStream& KryoFluxStream::streamEnd(uint32_t result) { return streamEndAt(position_, result); }

KryoFluxStream& KryoFluxStream::streamEndAt(uint32_t position, uint32_t result) {
  std::vector<uint8_t> p;
  appendLe32(p, position);
  appendLe32(p, result);
  return outOfBand(3, p);
}

KryoFluxStream& KryoFluxStream::info(const std::string& text) {
  std::vector<uint8_t> p(text.begin(), text.end());
  p.push_back(0);
  return outOfBand(4, p);
}

KryoFluxStream& KryoFluxStream::eof() {
  // Written directly, since outOfBand would store the payload's real size, and no payload follows
  // here.
  bytes_.insert(bytes_.end(), {0x0D, 0x0D, 0x0D, 0x0D});
  return *this;
}

namespace {

// Each interval's end, rounded to `hz` from its absolute time.
std::vector<uint64_t> endsAt(uint32_t sampleRate, const std::vector<uint8_t>& intervals, double hz) {
  std::vector<uint64_t> ends;
  uint64_t ticks = 0;
  for (uint8_t i : intervals) {
    ticks += i;
    // Rounding the running total keeps errors from piling up. From 25 to 40 MHz, intervals 1, 1, 1
    // end at 1.6, 3.2 and 4.8, rounded to 2, 3 and 5; rounding each interval alone would reach 6.
    ends.push_back(static_cast<uint64_t>(static_cast<long double>(ticks) * hz / sampleRate + 0.5L));
  }
  return ends;
}

}  // namespace

ScpTrack scpTrackFromRecord(uint32_t entry, uint32_t sampleRate,
                            const std::vector<uint32_t>& revolutionLengths,
                            const std::vector<uint8_t>& intervals) {
  const std::vector<uint64_t> ends = endsAt(sampleRate, intervals, 40e6);
  ScpTrack track{entry, {}};
  // Runs on across revolutions, so the lengths together must not exceed the number of intervals:
  // ends[at] is not checked.
  size_t at = 0;
  uint64_t previous = 0;
  for (uint32_t length : revolutionLengths) {
    const uint64_t start = previous;
    std::vector<uint32_t> ticks;
    for (uint32_t i = 0; i < length; ++i, ++at) {
      ticks.push_back(static_cast<uint32_t>(ends[at] - previous));
      previous = ends[at];
    }
    // The index time is the sum of the revolution's rescaled intervals, because both come from the
    // same rounded ends.
    track.revolutions.push_back({static_cast<uint32_t>(previous - start), scpWords(ticks)});
  }
  return track;
}

std::vector<uint8_t> kryoFluxStreamFromRecord(uint32_t sampleRate,
                                              const std::vector<uint32_t>& revolutionLengths,
                                              const std::vector<uint8_t>& intervals) {
  // The board's sample clock, about 24027428.57 Hz, the same as the sck in dtcInfoText.
  const std::vector<uint64_t> ends =
      endsAt(sampleRate, intervals, static_cast<double>(18432000.0L * 73 / 14 / 4));
  KryoFluxStream s;
  s.info("host_date=2026.12.15, host_time=20:31:28").info(dtcInfoText()).streamInfo();
  size_t at = 0;
  uint64_t previous = 0;
  for (uint32_t length : revolutionLengths) {
    // Placed before the revolution's first flux, so it names that flux's first byte, with the
    // index one tick into it.
    s.index(1);
    for (uint32_t i = 0; i < length; ++i, ++at) {
      s.flux(static_cast<uint32_t>(ends[at] - previous));
      previous = ends[at];
    }
    s.streamInfo();
  }
  // Closes the last revolution: n revolutions need n + 1 indexes.
  s.index(1);
  for (; at < ends.size(); ++at) {
    s.flux(static_cast<uint32_t>(ends[at] - previous));
    previous = ends[at];
  }
  return s.streamEnd().eof().bytes();
}

std::string dtcInfoText() {
  return "name=KryoFlux DiskSystem, version=3.00s, date=Mar 27 2018, time=18:25:55, "
         "hwid=1, hwrv=1, hs=0, sck=24027428.5714285, ick=3003428.5714285625";
}

std::string greaseweazleInfoText(double sampleHz) {
  char clocks[96];
  // The index clock is an eighth of the sample clock, the same ratio as in dtcInfoText.
  std::snprintf(clocks, sizeof clocks, "sck=%.7f, ick=%.7f", sampleHz, sampleHz / 8);
  return std::string("name=Greaseweazle, version=1.23, host_date=2026.12.15, "
                     "host_time=20:31:28, ") + clocks;
}

}  // namespace brantor_tools::tool_tests
