/*
 * Runs vrxsynth as a separate process and checks the captures it writes, its refusals and its exit
 * status. Captures are judged in two ways: parsed back into records to check timing, order and
 * interval lengths, or converted by brantor so that the sector IDs it recovers can be compared
 * with those the options asked for. The second way goes through a UDI file in the test's scratch
 * directory, which each conversion writes anew. Expected values are worked out from the layout and
 * speed options, so changing an option means changing the numbers checked against it.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "capture/vrx_file.h"
#include "udi/udi_image.h"
#include "udi/udi_records.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::Command;
using tool_tests::RunResult;
using tool_tests::ScratchDir;

// vrxsynth with option text, writing its capture to `out`.
RunResult synth(const std::string& options, const std::string& out) {
  // The closing -o takes the path as its value, so the option text must not end in an option still
  // waiting for its own value.
  return Command(VRXSYNTH_BIN).options(options + " -o").arg(out).run();
}

// A failed read or parse is recorded but does not stop the test, so callers that rely on a number
// of records must assert it before they use them.
std::vector<VrxRecord> readCapture(const std::string& path) {
  std::vector<uint8_t> file;
  std::vector<VrxRecord> records;
  EXPECT_TRUE(readFile(path, file));
  EXPECT_TRUE(parseVrx(file, records));
  return records;
}

TEST(VrxSynthCli, CaptureHasOneRecordPerTrackSideInOrder) {
  ScratchDir dir;
  const std::string out = dir.path("c.vrx");
  const RunResult r = synth("--layout 3x2x16x256 --rate 12M --speed -1% --wow 0.5 "
                            "--jitter 40 --revs 3 --tail 0.2", out);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<VrxRecord> records = readCapture(out);
  ASSERT_EQ(records.size(), 6u);
  // A revolution of 100,000 cells of 2 us at 12 MHz, 1 % slow; over a turn
  // the wow averages to 1 / sqrt(1 - w^2).
  const double revolutionTicks = 0.2 * 12e6 / 0.99 / std::sqrt(1.0 - 0.005 * 0.005);
  // Records run side by side within a track: record 5 is track 2 side 1.
  for (size_t i = 0; i < records.size(); ++i) {
    const VrxRecord& rec = records[i];
    EXPECT_EQ(rec.track, i / 2);
    EXPECT_EQ(rec.side, i % 2);
    EXPECT_EQ(rec.sampleRate, 12'000'000u);
    ASSERT_EQ(rec.flux.revolutionLengths.size(), 3u);
    // Each revolution ends at its last transition before the start angle;
    // the first one begins at the start itself, up to 4 cells earlier.
    size_t at = 0;
    // revolutionLengths counts intervals, not ticks, so `at` is the index where the current
    // revolution's intervals begin, and the ticks come from summing them.
    for (uint32_t length : rec.flux.revolutionLengths) {
      const auto begin = rec.flux.intervals.begin() + static_cast<std::ptrdiff_t>(at);
      const double ticks = std::accumulate(begin, begin + length, 0.0);
      const double shortBy = revolutionTicks - ticks;
      if (at == 0) {
        EXPECT_GT(shortBy, -10.0) << "record " << i;
        // Four cells of 2 us at 12 MHz are 4 * 24 = 96 ticks, the longest MFM interval; the other
        // 10 are slack for noise and rounding.
        EXPECT_LT(shortBy, 4 * 24 + 10.0) << "record " << i;
      } else {
        // A later revolution starts where the one before ended, so it is cut short at one end by
        // as much as it gains at the other and comes out at a full turn.
        EXPECT_NEAR(shortBy, 0.0, 10.0) << "record " << i;
      }
      at += length;
    }
    // `at` is now the sum of the revolution lengths, and whatever follows must be the tail. For
    // 0.2 of a turn that is about 484,855 ticks, give or take 0.5 % for the wow and 100 more, some
    // 2,524 in all.
    EXPECT_EQ(rec.flux.intervals.size(), at + rec.flux.tailLength);
    // Over a part of a turn the wow need not average out.
    EXPECT_NEAR(std::accumulate(rec.flux.intervals.begin() + static_cast<std::ptrdiff_t>(at),
                                rec.flux.intervals.end(), 0.0),
                0.2 * revolutionTicks, 0.2 * revolutionTicks * 0.005 + 100.0);
    // MFM intervals are 2 to 4 cells: 48 to 96 ticks, give or take the noise.
    const auto [lowest, highest] =
        std::minmax_element(rec.flux.intervals.begin() + 1, rec.flux.intervals.end());
    // The first interval is left out of the range because it runs from the start angle, not from a
    // transition, and may be shorter than 2 cells. The limits are 48 and 96 with 10 ticks to spare
    // on each side.
    EXPECT_GE(*lowest, 38);
    EXPECT_LE(*highest, 106);
  }
}

TEST(VrxSynthCli, NoSideStartsWithAnIntervalOfNoTime) {
  // With seed 1, track 8 side 0 of these disks starts on a transition.
  for (const char* layout : {"10x1x9x512 --rate 12M --jitter 35", "10x2x16x256"}) {
    ScratchDir dir;
    const std::string out = dir.path("c.vrx");
    // No --seed is given, so the case relies on the tool's default seed being 1; another default
    // could move the transition off the start angle.
    const RunResult r = synth(std::string("--layout ") + layout, out);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const VrxRecord& rec : readCapture(out))
      EXPECT_EQ(std::count(rec.flux.intervals.begin(), rec.flux.intervals.end(), 0), 0)
          << layout << ": track " << unsigned{rec.track} << " side " << unsigned{rec.side};
  }
}

TEST(VrxSynthCli, SeedsMakeCapturesReproducible) {
  ScratchDir dir;
  const std::string base = "--layout 2x1x9x512 --jitter 30 --wow 1 ";
  auto make = [&](const std::string& name, const std::string& seed) {
    const RunResult r = synth(base + seed, dir.path(name));
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(readFile(dir.path(name), bytes));
    return bytes;
  };
  const auto a = make("a.vrx", "--seed 5");
  EXPECT_EQ(a, make("b.vrx", "--seed 5"));
  EXPECT_NE(a, make("c.vrx", "--seed 6"));
  // The --seed is the one a.vrx had, so the difference can only come from --data-seed.
  EXPECT_NE(a, make("d.vrx", "--seed 5 --data-seed 6"));
}

TEST(VrxSynthCli, SectorDataFromAnImageFileComesBackInTheExpectedImage) {
  ScratchDir dir;
  std::vector<uint8_t> image(2 * 1 * 9 * 512);
  // i * 7 alone repeats every 256 bytes and would make all sectors alike. Adding i / 512 makes
  // sector 0 start with 0, sector 1 with 1 and so on up to 17, so swapped sectors show.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + i / 512);
  ASSERT_TRUE(writeFile(dir.path("in.img"), image));
  const RunResult r = Command(VRXSYNTH_BIN)
                          .options("--layout 2x1x9x512 --image")
                          .arg(dir.path("in.img"))
                          .arg("--write-image")
                          .arg(dir.path("out.img"))
                          .arg("-o")
                          .arg(dir.path("c.vrx"))
                          .run();
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<uint8_t> written;
  ASSERT_TRUE(readFile(dir.path("out.img"), written));
  EXPECT_EQ(written, image);
}

struct Refusal {
  const char* args;
  const char* message;  // part of what it says on stderr
};

// An interval must fit one byte. The longest, 4 cells of 2 us, is 8 * 40 = 320 ticks at 40 MHz; at
// 31 MHz it is 248, which fits, but 5 % slow makes it 261.
TEST(VrxSynthCli, RefusesWhatItCannotWrite) {
  // Sector numbers are checked against the track's own format: 9 sectors run from 1 to 9, so 10 is
  // outside, and with @0x41 numbering starts at 0x41, so sector 1 is outside too. Six sectors of
  // 1024 bytes are 6144 bytes of data; a track of 100,000 cells at 16 cells a byte holds 6250, too
  // few for the IDs and gaps as well.
  const Refusal cases[] = {
      {"--layout 2x2x9x512 --rate 40M", "at most 255 ticks"},
      {"--layout 2x2x9x512 --rate 31M --speed -5%", "at most 255 ticks"},
      {"--layout 2x2x9x512 --rate 25M --jitter 400", "at most 255 ticks"},
      {"--layout 2x2x9x512 --rate 100k", "--rate 100k: expected a sample rate a capture device counts by"},
      {"--layout 2x2x9x512 --rate 250M", "--rate 250M: expected a sample rate a capture device counts by"},
      {"--layout 2x2x18x512hd --rate 1M --jitter 400", "ticks apart; the sample rate is too low"},
      {"--layout 2x2x9x511", "sector size"},
      {"--layout 2x2x9x512 --missing 2:0:1", "outside the layout"},
      {"--layout 2x2x9x512 --bad-data-crc 0:0:10", "outside the layout"},
      {"--layout 2x2x9x512 --wrong-track 0:0:1", "TRACK:SIDE:SECTOR:ID_TRACK"},
      {"--layout 2x2x9x512 --revs 2 --bad-data-crc 0:0:1@3", "the capture has 2 revolution(s)"},
      {"--layout 2x2x9x512 --bad-id-crc 0:0:1@0", "(revolutions from 1)"},
      {"--layout 2x2x9x512 --bad-id-crc 0:0:10@1", "outside the layout"},
      {"--layout 2x2x9x512 --missing 0:0:1@1", "expected TRACK:SIDE:SECTOR\n"},
      {"--layout 2x2x9x512 --image /nonexistent/disk.img", "cannot open"},
      {"--layout 2x2x9x512 --rate fast", "sample rate"},
      {"--layout 2x2x9x512 --revs 0", "between"},
      {"--layout 2x2x9x512 --frobnicate 1", "unknown option"},
      {"--rate 25M", "--layout is required"},
      {"--layout 40x1x9x512 --track-format 40:9x512", "outside the layout"},
      {"--layout 40x1x9x512 --track-format 0:6x1024", "do not fit one track"},
      {"--layout 40x1x9x512 --track-format 0-1:9x512@0x41 --bad-data-crc 0:0:1",
       "outside the layout"},
      {"--layout 40x1x9x512 --side1-head 0", "two sides"},
      {"--layout 2x2x9x512 --warp 5x0", "between"},
      {"--layout 2x2x9x512 --speed -15 --wow 2 --warp 6", "at most 255 ticks"},
  };
  for (const Refusal& c : cases) {
    // A new directory for each case, so that the check for a leftover capture cannot be misled by
    // an earlier case.
    ScratchDir dir;
    const std::string out = dir.path("c.vrx");
    const RunResult r = synth(c.args, out);
    EXPECT_NE(r.status, 0) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(out)) << c.args;
  }
}

TEST(VrxSynthCli, ImageOfTheWrongSizeIsRefused) {
  ScratchDir dir;
  ASSERT_TRUE(writeFile(dir.path("in.img"), std::vector<uint8_t>(1000)));
  const RunResult r = Command(VRXSYNTH_BIN)
                          .options("--layout 2x1x9x512 --image")
                          .arg(dir.path("in.img"))
                          .arg("-o")
                          .arg(dir.path("c.vrx"))
                          .run();
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("holds 1000 bytes; the layout needs 9216"), std::string::npos) << r.err;
}

// Each track side's good sectors as "C:H:R:N" from their IDs, as brantor
// converted them.
std::vector<std::vector<std::string>> convertedIds(const ScratchDir& dir, const std::string& vrx,
                                                   const std::string& brantorArgs) {
  const RunResult b = Command(BRANTOR_BIN).options(brantorArgs + " -O").arg(dir.path("d.udi"))
                          .arg(vrx).run();
  EXPECT_EQ(b.status, 0) << b.err;
  std::vector<uint8_t> file;
  UdiImage image;
  EXPECT_TRUE(readFile(dir.path("d.udi"), file) && parseUdi(file, image));
  std::vector<std::vector<std::string>> sides;
  for (const UdiTrack& track : image.tracks) {
    sides.emplace_back();
    // Reset for each track, so that a data record before the track's first ID is not credited to
    // the last ID of the track before.
    bool idGood = false;
    std::string id;
    // Records come in track order, each data record belonging to the ID before it. A sector counts
    // only if both CRCs are good: after a bad ID its data is passed over even when the data itself
    // reads well.
    for (const UdiRecord& r : findRecords(track, SyncRule::kOneA1)) {
      if (r.isId()) {
        idGood = r.crcOk();
        id = std::to_string(r.track) + ":" + std::to_string(r.side) + ":" +
             std::to_string(r.sector) + ":" + std::to_string(r.sizeCode);
      } else if (idGood && r.crcOk()) {
        sides.back().push_back(id);
      }
    }
  }
  return sides;
}

TEST(VrxSynthCli, TracksOfTwoFormatsAndSideOneWithHeadZero) {
  ScratchDir dir;
  const std::string out = dir.path("c.vrx");
  // The later --track-format overrides the earlier for track 2 side 1 only; all other sides keep 9
  // sectors numbered from 0xC1.
  const RunResult r = synth("--layout 4x2x9x512 --track-format 0-3:9x512@0xC1 "
                            "--track-format 2:1:5x1024 --side1-head 0 --bad-data-crc 3:1:0xC3",
                            out);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto sides = convertedIds(dir, out, "");
  ASSERT_EQ(sides.size(), 8u);
  for (uint32_t t = 0; t < 4; ++t)
    for (uint32_t s = 0; s < 2; ++s) {
      std::vector<std::string> expected;
      const bool large = t == 2 && s == 1;
      // IDs are in decimal and carry head 0 on both sides. Size code 2 stands for 512 bytes and 3
      // for 1024. Sector 0xC3 is n == 2, so track 3 side 1 goes from "3:0:194:2" straight to
      // "3:0:196:2".
      for (uint32_t n = 0; n < (large ? 5u : 9u); ++n)
        if (!(t == 3 && s == 1 && n == 2))
          expected.push_back(std::to_string(t) + ":0:" + std::to_string(large ? 1 + n : 0xC1 + n) +
                             (large ? ":3" : ":2"));
      EXPECT_EQ(sides[t * 2 + s], expected) << "track " << t << " side " << s;
    }
}

TEST(VrxSynthCli, WeakSectorsFailInTheirOwnRevolutions) {
  ScratchDir dir;
  const std::string out = dir.path("c.vrx");
  const RunResult r = synth("--layout 2x1x9x512 --revs 3 --bad-data-crc 0:0:2@1 "
                            "--bad-data-crc 0:0:5@2,3 --bad-id-crc 1:0:7@3", out);
  ASSERT_EQ(r.status, 0) << r.err;
  // One row for each revolution, with the IDs expected to be missing from it; an empty string
  // matches no ID. Revolution 3 loses a sector on each track, one by its data CRC and one by its
  // ID CRC.
  const char* lost[3][2] = {{"0:0:2:2", ""}, {"0:0:5:2", ""}, {"0:0:5:2", "1:0:7:2"}};
  for (int revolution = 1; revolution <= 3; ++revolution) {
    // Each revolution is converted by itself with -r, so a sector damaged in one cannot be made
    // good from another.
    const auto sides = convertedIds(dir, out, "-r " + std::to_string(revolution));
    ASSERT_EQ(sides.size(), 2u);
    for (uint32_t t = 0; t < 2; ++t) {
      std::vector<std::string> expected;
      for (uint32_t n = 1; n <= 9; ++n) {
        const std::string id = std::to_string(t) + ":0:" + std::to_string(n) + ":2";
        if (id != lost[revolution - 1][0] && id != lost[revolution - 1][1]) expected.push_back(id);
      }
      EXPECT_EQ(sides[t], expected) << "revolution " << revolution << " track " << t;
    }
  }
}

TEST(VrxSynthCli, FifteenPercentSlowWithWowAndWarpStillFitsOneByte) {
  ScratchDir dir;
  for (const char* args : {"--layout 2x2x9x512 --speed -15 --wow 2 --jitter 20",
                           "--layout 2x2x18x512hd --rate 50M --speed -15% --wow 2 --warp 3x4"}) {
    // Both cases write the same path, so the conversions after the loop read the second one, the
    // HD disk with 4 sides of 18 sectors. Reordering the cases would break the counts below.
    const RunResult r = synth(args, dir.path("c.vrx"));
    EXPECT_EQ(r.status, 0) << args << ": " << r.err;
  }
  // That slow, the nominal window loses sectors; a window as slow as the
  // disk reads it whole.
  size_t nominal = 0;
  for (const auto& side : convertedIds(dir, dir.path("c.vrx"), "-w 0.000001"))
    nominal += side.size();
  EXPECT_LT(nominal, 4u * 18);
  // At 85 % speed a 1 us cell lasts 1 / 0.85 = 1.176 us, which the 1.17 us window comes close to.
  const auto sides = convertedIds(dir, dir.path("c.vrx"), "-w 0.00000117");
  ASSERT_EQ(sides.size(), 4u);
  for (const auto& side : sides) EXPECT_EQ(side.size(), 18u);
}

}  // namespace
}  // namespace brantor_tools
