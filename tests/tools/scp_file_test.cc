// The SCP reader against files built by hand as real writers make them,
// and against hostile ones.
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "flux/scp_file.h"
#include "flux_fixtures.h"
#include "support/stream_capture.h"

namespace brantor_tools {
namespace {

using tool_tests::buildScp;
using tool_tests::ScpRevolution;
using tool_tests::ScpSpec;
using tool_tests::ScpTrack;
using tool_tests::scpTrackOffset;
using tool_tests::scpWords;

// Intervals that differ from revolution to revolution and track to track,
// one of them longer than a word holds.
std::vector<uint32_t> intervalsOf(uint32_t entry, uint32_t revolution, uint32_t count) {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < count; ++i) out.push_back(160 + (i * 37 + entry * 11 + revolution * 5) % 160);
  out[count / 2] = 70000;
  return out;
}

uint64_t sum(const std::vector<uint32_t>& v) { return std::accumulate(v.begin(), v.end(), uint64_t{0}); }

// A track as a writer that waits for the index stores it: the first flux
// counted from the index, each later index 20 ticks past the last flux of
// its revolution, which the next revolution's first interval crosses.
ScpTrack trackOf(uint32_t entry, uint32_t revolutions, std::vector<uint32_t>* all = nullptr,
                 uint32_t resolution = 0) {
  ScpTrack track{entry, {}};
  for (uint32_t r = 0; r < revolutions; ++r) {
    const std::vector<uint32_t> ticks = intervalsOf(entry, r, 40 + r);
    // Index times count 25 ns, the words 25 ns * (resolution + 1).
    const uint64_t period = sum(ticks) + (r == 0 ? 20 : 0);
    track.revolutions.push_back(
        {static_cast<uint32_t>(period * (resolution + 1)), scpWords(ticks)});
    if (all) all->insert(all->end(), ticks.begin(), ticks.end());
  }
  return track;
}

std::vector<uint64_t> running(const std::vector<uint32_t>& intervals) {
  std::vector<uint64_t> out;
  uint64_t t = 0;
  for (uint32_t i : intervals) out.push_back(t += i);
  return out;
}

struct Opened {
  bool ok = false;
  std::string err;
};

Opened openScp(ScpFile& file, const std::vector<uint8_t>& bytes) {
  StreamCapture err(std::cerr);
  Opened o;
  o.ok = file.openBytes(bytes, "disk.scp");
  o.err = err.text();
  return o;
}

TEST(ScpFile, ReadsAGreaseweazleFileRevolutionsBackToBack) {
  for (uint32_t revolutions : {2u, 3u, 5u, 10u}) {
    SCOPED_TRACE(revolutions);
    ScpSpec spec;
    spec.revolutions = static_cast<uint8_t>(revolutions);
    std::vector<uint32_t> side0, side1;
    spec.tracks = {trackOf(0, revolutions, &side0), trackOf(1, revolutions, &side1),
                   trackOf(2, revolutions)};
    ScpFile file;
    const Opened o = openScp(file, buildScp(spec));
    ASSERT_TRUE(o.ok) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(file.checksumMatches());
    ASSERT_EQ(file.sides().size(), 3u);
    EXPECT_EQ(file.sides()[1].cylinder, 0u);
    EXPECT_EQ(file.sides()[1].head, 1u);
    EXPECT_EQ(file.sides()[2].cylinder, 1u);
    EXPECT_EQ(file.sides()[2].head, 0u);
    FluxTimeline t;
    ASSERT_TRUE(file.readSide(1, t));
    EXPECT_EQ(t.cylinder, 0u);
    EXPECT_EQ(t.head, 1u);
    EXPECT_EQ(t.tickHz, 40e6L);
    EXPECT_EQ(t.transitions, running(side1));
    // An index at the start of each revolution and at the end of the last,
    // where the index times put them.
    ASSERT_EQ(t.indexes.size(), revolutions + 1);
    uint64_t at = 0;
    for (uint32_t r = 0; r <= revolutions; ++r) {
      EXPECT_EQ(t.indexes[r], at) << "index " << r;
      if (r < revolutions) at += spec.tracks[1].revolutions[r].indexTime;
    }
  }
}

TEST(ScpFile, HonoursTheResolution) {
  ScpSpec spec;
  spec.resolution = 1;  // 50 ns ticks
  std::vector<uint32_t> intervals;
  spec.tracks = {trackOf(0, 3, &intervals, 1)};
  ScpFile file;
  ASSERT_TRUE(openScp(file, buildScp(spec)).ok);
  FluxTimeline t;
  ASSERT_TRUE(file.readSide(0, t));
  EXPECT_EQ(t.tickHz, 20e6L);
  EXPECT_EQ(t.transitions, running(intervals));
  // Index times stay in 25 ns units: half as many ticks of 50 ns.
  EXPECT_EQ(t.indexes[1], spec.tracks[0].revolutions[0].indexTime / 2);
}

// Words are read eight at a time where none of them is a carry: a carry,
// one or two in a row, at each place among the eight, and revolutions that
// end inside a group, must still give every transition its time.
TEST(ScpFile, CarriesAnywhereAmongTheWordsKeepEveryTime) {
  std::vector<uint32_t> intervals;
  ScpTrack track{0, {}};
  for (uint32_t r = 0; r < 3; ++r) {
    std::vector<uint32_t> ticks;
    for (uint32_t i = 0; i < 75 + 3 * r; ++i) {
      uint32_t t = 150 + (i * 29 + r * 7) % 90;
      if (i % 9 == 4) t = 70000 + i;          // one carry word before it
      if (i % 23 == 11) t = 140000 + i;       // two carry words in a row
      ticks.push_back(t);
    }
    track.revolutions.push_back({static_cast<uint32_t>(sum(ticks)), scpWords(ticks)});
    intervals.insert(intervals.end(), ticks.begin(), ticks.end());
  }
  ScpSpec spec;
  spec.tracks = {track};
  ScpFile file;
  const Opened o = openScp(file, buildScp(spec));
  ASSERT_TRUE(o.ok) << o.err;
  FluxTimeline t;
  ASSERT_TRUE(file.readSide(0, t));
  EXPECT_EQ(t.transitions, running(intervals));
}

TEST(ScpFile, FindsTheSidesOfSingleSidedFiles) {
  struct Case {
    const char* what;
    uint8_t heads;
    std::vector<uint32_t> entries;
    std::vector<std::pair<uint32_t, uint32_t>> sides;  // cylinder, head
  };
  const Case cases[] = {
      {"side 0 at even entries", 1, {0, 2, 4}, {{0, 0}, {1, 0}, {2, 0}}},
      {"side 1 at odd entries", 2, {1, 3}, {{0, 1}, {1, 1}}},
      {"side 0 packed one per entry", 1, {0, 1, 2}, {{0, 0}, {1, 0}, {2, 0}}},
      {"side 1 packed one per entry", 2, {0, 1}, {{0, 1}, {1, 1}}},
      {"both sides", 0, {0, 1, 3}, {{0, 0}, {0, 1}, {1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScpSpec spec;
    spec.heads = c.heads;
    for (uint32_t e : c.entries) spec.tracks.push_back(trackOf(e, 3));
    ScpFile file;
    ASSERT_TRUE(openScp(file, buildScp(spec)).ok);
    ASSERT_EQ(file.sides().size(), c.sides.size());
    for (size_t i = 0; i < c.sides.size(); ++i) {
      EXPECT_EQ(file.sides()[i].cylinder, c.sides[i].first) << i;
      EXPECT_EQ(file.sides()[i].head, c.sides[i].second) << i;
      FluxTimeline t;
      ASSERT_TRUE(file.readSide(i, t));
      EXPECT_EQ(t.cylinder, c.sides[i].first);
      EXPECT_EQ(t.head, c.sides[i].second);
    }
  }
}

TEST(ScpFile, ToleratesWhatRealFilesHold) {
  // A timestamp after the tracks and no footer, as older files have; empty
  // trailing revolutions, padded to the header's count; a track of empty
  // revolutions only, left for an unformatted cylinder.
  ScpSpec spec;
  spec.revolutions = 5;
  spec.flags = 0x03;
  spec.footer = false;
  spec.timestamp = true;
  std::vector<uint32_t> intervals;
  spec.tracks = {trackOf(0, 3, &intervals), ScpTrack{2, {}}, trackOf(4, 5)};
  ScpFile file;
  const Opened o = openScp(file, buildScp(spec));
  ASSERT_TRUE(o.ok) << o.err;
  ASSERT_EQ(file.sides().size(), 2u);
  EXPECT_EQ(file.sides()[1].cylinder, 2u);
  FluxTimeline t;
  ASSERT_TRUE(file.readSide(0, t));
  EXPECT_EQ(t.indexes.size(), 4u);
  EXPECT_EQ(t.transitions, running(intervals));
}

TEST(ScpFile, WarnsOfABadChecksumAndReadsOn) {
  ScpSpec spec;
  spec.tracks = {trackOf(0, 3)};
  std::vector<uint8_t> bytes = buildScp(spec);
  writeLe32(&bytes[12], readLe32(&bytes[12]) + 1);
  ScpFile file;
  const Opened o = openScp(file, bytes);
  ASSERT_TRUE(o.ok);
  EXPECT_FALSE(file.checksumMatches());
  EXPECT_NE(o.err.find("disk.scp: warning: checksum"), std::string::npos) << o.err;
  FluxTimeline t;
  EXPECT_TRUE(file.readSide(0, t));
}

// A converter reads every side once, and the checksum is summed on the way:
// each side's flux as it is read, the bytes around it at open, a side never
// read at the end. It must come to what summing the whole file comes to,
// wherever a byte was changed and whichever sides were read.
TEST(ScpFile, ChecksumSummedAsTheSidesAreReadIsTheWholeFiles) {
  ScpSpec spec;
  spec.tracks = {trackOf(0, 3), trackOf(1, 3), trackOf(2, 2)};
  const std::vector<uint8_t> base = buildScp(spec);
  const uint32_t track1 = scpTrackOffset(spec, 1);
  struct Change {
    const char* what;
    size_t at;  // a byte changed by one; 0 for none
  };
  const Change changes[] = {
      {"none", 0},
      {"in the track table", 16 + 4 * 2},
      {"in a revolution's index time", track1 + 4},
      {"in a side's flux", track1 + 4 + 3 * 12 + 7},
      {"in the footer", base.size() - 6},
  };
  const std::vector<std::vector<size_t>> readings = {{0, 1, 2}, {2, 0}, {}};
  for (const Change& change : changes) {
    std::vector<uint8_t> bytes = base;
    if (change.at != 0) ++bytes[change.at];
    ScpFile whole;
    const Opened w = openScp(whole, bytes);
    ASSERT_TRUE(w.ok) << change.what;
    EXPECT_EQ(whole.checksumMatches(), change.at == 0) << change.what;
    for (const std::vector<size_t>& read : readings) {
      ScpFile file;
      StreamCapture err(std::cerr);
      ASSERT_TRUE(file.openBytes(bytes, "disk.scp", FluxReading::kEverySide)) << change.what;
      EXPECT_TRUE(err.text().empty()) << change.what << ": nothing known before the sides are read";
      FluxTimeline t;
      // A changed table entry leaves a side unreadable: its bytes are then
      // summed at the end with the sides never read.
      for (size_t side : read) file.readSide(side, t);
      file.allSidesRead();
      EXPECT_EQ(file.checksumMatches(), whole.checksumMatches()) << change.what;
      // The same sum, without the "reading on" that is said at open.
      const std::string said = w.err.substr(0, w.err.find(';'));
      const std::string text = err.text();
      const size_t warning = text.find("disk.scp: warning");
      EXPECT_EQ(warning == std::string::npos ? "" : text.substr(warning, text.find('\n', warning) - warning),
                said)
          << change.what;
    }
  }
  // Two entries on one track: its bytes would be summed twice, so the file
  // is summed whole at open instead.
  std::vector<uint8_t> shared = base;
  writeLe32(&shared[16 + 4 * 2], readLe32(&shared[16 + 4 * 1]));
  ScpFile file;
  StreamCapture err(std::cerr);
  ASSERT_TRUE(file.openBytes(shared, "disk.scp", FluxReading::kEverySide));
  EXPECT_FALSE(file.checksumMatches());
  EXPECT_NE(err.text().find("warning: checksum"), std::string::npos);
}

TEST(ScpFile, StartsWithoutAnIndexWhenNotIndexCued) {
  ScpSpec spec;
  spec.flags = 0x22;
  std::vector<uint32_t> intervals;
  spec.tracks = {trackOf(0, 3, &intervals)};
  ScpFile file;
  ASSERT_TRUE(openScp(file, buildScp(spec)).ok);
  FluxTimeline t;
  ASSERT_TRUE(file.readSide(0, t));
  // The first revolution is flux before the first index.
  ASSERT_EQ(t.indexes.size(), 3u);
  EXPECT_EQ(t.indexes[0], spec.tracks[0].revolutions[0].indexTime);
}

TEST(ScpFile, KeepsEachRevolutionsWordsItsOwnWhateverTheIndexTimes) {
  // Index times that disagree with the flux: far too short, far too long.
  for (uint32_t indexTime : {1u, 0x7FFFFFFFu}) {
    SCOPED_TRACE(indexTime);
    ScpSpec spec;
    std::vector<uint32_t> intervals;
    spec.tracks = {trackOf(0, 3, &intervals)};
    const uint32_t lastTime = spec.tracks[0].revolutions[2].indexTime;
    spec.tracks[0].revolutions[0].indexTime = indexTime;
    spec.tracks[0].revolutions[1].indexTime = indexTime;
    ScpFile file;
    ASSERT_TRUE(openScp(file, buildScp(spec)).ok);
    FluxTimeline t;
    ASSERT_TRUE(file.readSide(0, t));
    const std::vector<uint64_t> times = running(intervals);
    ASSERT_EQ(t.indexes.size(), 4u);
    size_t first = 0;
    for (size_t r = 0; r < 3; ++r) {
      if (r > 0) {
        EXPECT_GT(t.indexes[r], times[first - 1]) << r;
      }
      EXPECT_LE(t.indexes[r], times[first]) << r;
      first += 40 + r;  // as trackOf makes them
    }
    // The last revolution's own index time still counts from its start.
    EXPECT_EQ(t.indexes[3], t.indexes[2] + lastTime);
  }
}

// Hostile files: each is refused with a message, or has the side left out
// with one, or reads into an ordered time line; never a crash or an
// allocation the file does not hold.
TEST(ScpFile, RefusesHostileFilesWithAMessage) {
  ScpSpec good;
  good.tracks = {trackOf(0, 3), trackOf(1, 3)};
  const std::vector<uint8_t> base = buildScp(good);
  const uint32_t track1 = scpTrackOffset(good, 1);
  size_t words1 = 0;
  for (const ScpRevolution& r : good.tracks[1].revolutions) words1 += r.words.size();
  auto edited = [&](auto edit) {
    std::vector<uint8_t> b = base;
    edit(b);
    return b;
  };
  auto at32 = [](size_t at, uint32_t v) { return [at, v](std::vector<uint8_t>& b) { writeLe32(&b[at], v); }; };
  enum Outcome { kFileRefused, kSideRefused };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    Outcome outcome;
    const char* message;
    bool firstReads = true;  // the other side is still read
  };
  const Case cases[] = {
      {"empty", {}, kFileRefused, "not an SCP file"},
      {"no signature", edited([](auto& b) { b[0] = 'X'; }), kFileRefused, "not an SCP file"},
      {"cut in the header", std::vector<uint8_t>(base.begin(), base.begin() + 10), kFileRefused,
       "not an SCP file"},
      {"cut in the table", std::vector<uint8_t>(base.begin(), base.begin() + 100), kFileRefused,
       "cut short in its track table"},
      {"extended mode", edited([](auto& b) { b[8] |= 0x40; }), kFileRefused, "extended-mode SCP"},
      {"8-bit cells", edited([](auto& b) { b[9] = 8; }), kFileRefused, "flux words of 8 bits"},
      {"heads 3", edited([](auto& b) { b[10] = 3; }), kFileRefused, "heads field 3"},
      {"no revolutions", edited([](auto& b) { b[5] = 0; }), kFileRefused, "claims no revolutions"},
      {"ticks of over 1 us", edited([](auto& b) { b[11] = 40; }), kFileRefused,
       "resolution 40, ticks of 1025 ns, slower than any capture device counts"},
      {"offset into the header", edited(at32(16 + 4, 8)), kFileRefused, "inside the file's header"},
      {"cut in a track header", std::vector<uint8_t>(base.begin(), base.begin() + track1 + 10),
       kSideRefused, "runs past the end of the file"},
      {"cut in the flux", std::vector<uint8_t>(base.begin(), base.begin() + track1 + 60),
       kSideRefused, "runs past the end of the file"},
      {"offset past the end", edited(at32(16 + 4, 0xFFFFFF00)), kSideRefused,
       "runs past the end of the file"},
      {"no TRK", edited([&](auto& b) { b[track1] = 'X'; }), kSideRefused, "no \"TRK\""},
      {"255 revolutions claimed", edited([](auto& b) { b[5] = 255; }), kSideRefused,
       "runs past the end of the file", false},
      {"overflowing length", edited(at32(track1 + 4 + 4, 0xFFFFFFFF)), kSideRefused,
       "runs past the end of the file"},
      {"overflowing offset", edited(at32(track1 + 4 + 8, 0xFFFFFFFF)), kSideRefused,
       "runs past the end of the file"},
      {"flux inside the track header", edited(at32(track1 + 4 + 12 + 8, 6)), kSideRefused,
       "starts inside the track's header"},
      {"all flux words zero",
       edited([&](auto& b) { std::memset(&b[track1 + 4 + 36], 0, 2 * words1); }), kSideRefused,
       "no flux transition in any revolution"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScpFile file;
    const Opened o = openScp(file, c.bytes);
    if (c.outcome == kFileRefused) {
      EXPECT_FALSE(o.ok);
      EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
      EXPECT_EQ(o.err.rfind("disk.scp: ", 0), 0u) << o.err;
      continue;
    }
    ASSERT_TRUE(o.ok) << o.err;
    ASSERT_EQ(file.sides().size(), 2u);
    FluxTimeline t;
    StreamCapture err(std::cerr);
    if (c.firstReads) {
      EXPECT_TRUE(file.readSide(0, t)) << "the good track is read";
      EXPECT_EQ(t.indexes.size(), 4u);
    }
    EXPECT_FALSE(file.readSide(1, t));
    EXPECT_NE(err.text().find(c.message), std::string::npos) << err.text();
    EXPECT_NE(err.text().find("disk.scp: track entry 1 (cylinder 0 side 1): "),
              std::string::npos) << err.text();
  }
}

// No writer stores flux twice. A file whose revolutions point at one block
// claims the block's time once for each: a few kilobytes claiming hours of
// flux, or gigabytes of VRX. Each side that shares bytes is refused, by
// both ways of reading it, and names the revolution it shares them with;
// the others read.
TEST(ScpFile, RefusesFluxThatTwoRevolutionsShare) {
  ScpSpec spec;
  spec.tracks = {trackOf(0, 3), trackOf(1, 3), trackOf(2, 3)};
  const std::vector<uint8_t> base = buildScp(spec);
  // The data offset of revolution `r` of track `entry`, and where its words lie.
  auto offsetField = [&](uint32_t entry, uint32_t r) { return scpTrackOffset(spec, entry) + 4 + 12 * r + 8; };
  auto wordsAt = [&](uint32_t entry, uint32_t r) {
    return scpTrackOffset(spec, entry) + readLe32(&base[offsetField(entry, r)]);
  };
  struct Case {
    const char* what;
    uint32_t entry, revolution;  // made to point at
    uint32_t atEntry, atRevolution, plusWords;
    std::vector<bool> refused;  // by side
    const char* message;        // of the first side refused
    const char* partner;        // the revolution it names
  };
  const Case cases[] = {
      {"a revolution on its own track's other", 1, 2, 1, 0, 0, {false, true, false},
       "track entry 1 (cylinder 0 side 1): revolution 3's flux shares the bytes at",
       " with its revolution 1; "},
      {"part way into another track's words", 0, 1, 2, 1, 5, {true, false, true},
       "track entry 0 (cylinder 0 side 0): revolution 2's flux shares the bytes at",
       " with track entry 2's revolution 2; "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = base;
    const uint32_t target = wordsAt(c.atEntry, c.atRevolution) + 2 * c.plusWords;
    writeLe32(&bytes[offsetField(c.entry, c.revolution)], target - scpTrackOffset(spec, c.entry));
    for (FluxReading reading : {FluxReading::kAnySides, FluxReading::kEverySide}) {
      ScpFile file;
      StreamCapture err(std::cerr);
      ASSERT_TRUE(file.openBytes(bytes, "disk.scp", reading));
      ASSERT_EQ(file.sides().size(), 3u);
      for (size_t s = 0; s < 3; ++s) {
        FluxTimeline t;
        VrxSide v;
        EXPECT_EQ(file.readSide(s, t), !c.refused[s]) << "side " << s;
        EXPECT_EQ(file.readSideAsVrx(s, kDefaultVrxRate, v), !c.refused[s]) << "side " << s;
      }
      EXPECT_NE(err.text().find(std::string("disk.scp: ") + c.message), std::string::npos)
          << err.text();
      EXPECT_NE(err.text().find(c.partner), std::string::npos) << err.text();
      EXPECT_NE(err.text().find("no capture stores flux twice"), std::string::npos);
    }
  }
}

// Words that each carry most of a counter's round add up to a minute within
// some 37,000 words: the side is refused there, part way through its words,
// so that no more than a minute's flux is ever spread over a clock (at 25
// MHz, 255 ticks a byte, some 6 MB).
TEST(ScpFile, RefusesASideThatRunsOnPastAMinute) {
  for (uint32_t words : {36'000u, 40'000u}) {
    SCOPED_TRACE(words);
    ScpSpec spec;
    spec.revolutions = 1;
    spec.tracks = {ScpTrack{0, {ScpRevolution{8'000'000, std::vector<uint16_t>(words, 0xFFFF)}}}};
    ScpFile file;
    ASSERT_TRUE(openScp(file, buildScp(spec)).ok);
    StreamCapture err(std::cerr);
    FluxTimeline t;
    VrxSide v;
    const bool within = uint64_t{words} * 0xFFFF <= 60 * 40'000'000ull;
    EXPECT_EQ(file.readSide(0, t), within);
    EXPECT_EQ(file.readSideAsVrx(0, kDefaultVrxRate, v), within);
    if (!within) {
      EXPECT_NE(err.text().find("disk.scp: track entry 0 (cylinder 0 side 0): the flux runs on past "
                                "60 s, longer than any capture of a track side"),
                std::string::npos)
          << err.text();
      EXPECT_LT(v.record.flux.intervals.size(), size_t{7} << 20) << "spread over the VRX clock";
    }
  }
}

}  // namespace
}  // namespace brantor_tools
