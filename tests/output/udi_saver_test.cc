/*
 * Builds MFM cells, turns them into flux intervals, places those in a track table and has
 * UDI_Saver write an image, which is then read back and compared byte for byte. The exact text on
 * stdout and stderr is checked too, because it shows how far a save got before it failed. Tests
 * fill `tracks`, and where needed `settings` and `output`, before calling `save()`, which leaves
 * the printed text in the fixture. The two checksum tests use no fixture and hold `udiCrc32` to
 * fixed answers and to a slow model.
 */
#include "output/udi_saver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/settings.h"
#include "input/flux_track.h"
#include "output/udi_crc32.h"
#include "output/udi_test_util.h"
#include "support/mfm_flux.h"
#include "support/stream_capture.h"
#include "support/temp_dir.h"

namespace {

using mfm_test::MfmWriter;

// An ID record and its 128-byte data record, each after four 4E bytes.
MfmWriter& writeSector(MfmWriter& w, uint8_t track, uint8_t side, uint8_t number) {
  // The last ID byte is the size code; 0 stands for 128 bytes, so it must agree with the length of
  // `data` below.
  const std::vector<uint8_t> id = {track, side, number, 0};
  const std::vector<uint8_t> data(128, number);
  for (auto [mark, bytes] : {std::pair{uint8_t{0xFE}, id}, std::pair{uint8_t{0xFB}, data}}) {
    const uint16_t crc = mfm_test::recordCrc(mark, bytes);
    // The ID part takes 4 + 3 + 1 + 4 + 2 = 14 bytes, CRC included, so the data record's A1s start
    // at byte 14 + 4 = 18. Tests rely on these offsets.
    w.repeat(0x4E, 4).syncA1(3).byte(mark).bytes(bytes);
    w.byte(static_cast<uint8_t>(crc >> 8)).byte(static_cast<uint8_t>(crc));
  }
  return w.repeat(0x4E, 4);
}

mfm_test::Cells sectorCells(uint8_t track, uint8_t side, uint8_t number) {
  MfmWriter w;
  return writeSector(w, track, side, number).cells();
}

// Joins the revolutions into one interval list, with one entry in `revolutionLengths` for each. An
// entry counts intervals, not cells or ticks, so the entries add up to the size of the list.
std::unique_ptr<FluxTrack> fluxOf(const std::vector<mfm_test::Cells>& revolutions) {
  auto flux = std::make_unique<FluxTrack>();
  flux->sampleRate = mfm_test::kRate;
  std::vector<uint8_t> all;
  for (const mfm_test::Cells& cells : revolutions) {
    std::vector<uint8_t> intervals = mfm_test::intervalsFor(cells);
    flux->revolutionLengths.push_back(static_cast<uint32_t>(intervals.size()));
    all.insert(all.end(), intervals.begin(), intervals.end());
  }
  flux->intervals = std::move(all);
  return flux;
}

// A side of plain 4E bytes: 16 cells a byte, no sync.
std::unique_ptr<FluxTrack> gapFlux(size_t bytes, size_t revolutions = 1) {
  return fluxOf(std::vector<mfm_test::Cells>(revolutions, MfmWriter().repeat(0x4E, bytes).cells()));
}

// Each test gets a new fixture, so settings and tracks start at their defaults.
class UdiSaverTest : public ::testing::Test {
 protected:
  // Runs save and keeps what it printed.
  bool save() {
    // Copied on every call, so a test can change `output` right up to the save.
    settings.outputFileName = output;
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    bool ok = UDI_Saver().save(settings, tracks);
    // The captures are local to this call, so their text has to be kept in the fixture before they
    // go. Each save replaces the text of the one before.
    stdoutText = out.text();
    stderrText = err.text();
    return ok;
  }

  bool outputExists() const {
    struct stat status;
    return stat(output.c_str(), &status) == 0;
  }

  TempDir dir;
  // Needs `dir` to be constructed already, so it must stay declared after it.
  std::string output = dir.file("disk.udi");
  Settings settings;
  TrackTable tracks;
  std::string stdoutText;
  std::string stderrText;
};

TEST(UdiCrc32, KnownAnswers) {
  const std::string digits = "123456789";
  const std::string abc = "abc";
  // Differs from the usual CRC-32 of these digits, 0xCBF43926, because the register in effect
  // starts at 0 here instead of at all ones.
  EXPECT_EQ(udiCrc32(reinterpret_cast<const uint8_t*>(digits.data()), digits.size()), 0xD202D277u);
  EXPECT_EQ(udiCrc32(reinterpret_cast<const uint8_t*>(abc.data()), abc.size()), 0x359A672Fu);
  EXPECT_EQ(udiCrc32(nullptr, 0), 0xFFFFFFFFu);
}

// The checksum as readers define it, one bit at a time.
uint32_t bitwiseUdiCrc32(const std::vector<uint8_t>& data, size_t size) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < size; ++i) {
    // The inversion here cancels the one that ended the previous byte, so the loop acts as a
    // register that starts at 0 and is inverted once at the end. For a first byte 0x61, 0xFFFFFFFF
    // ^ 0xFFFFFF9E leaves just 0x61. With no bytes at all the start value comes back unchanged.
    crc ^= ~uint32_t{data[i]};
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    crc = ~crc;
  }
  return crc;
}

TEST(UdiCrc32, MatchesTheBitwiseDefinitionAtEveryLength) {
  std::vector<uint8_t> data(5000);
  uint32_t seed = 1;
  // A fixed seed gives the same bytes on each run. The top byte is taken because the low bits of
  // such a generator repeat after short periods.
  for (auto& b : data) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  // Lengths just below, at and above 8, 16 and 64 would show a slip in code that takes several
  // bytes at a time and finishes the rest singly.
  for (size_t size : {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 4999, 5000}) {
    EXPECT_EQ(udiCrc32(data.data(), size), bitwiseUdiCrc32(data, size)) << size << " bytes";
  }
}

TEST_F(UdiSaverTest, WritesHeaderBlocksBitmapAndChecksum) {
  tracks.place(0, 0, fluxOf({sectorCells(0, 0, 1)}));
  tracks.place(0, 1, fluxOf({sectorCells(0, 1, 1)}));
  tracks.place(1, 0, gapFlux(10));
  tracks.place(1, 1, fluxOf({{}}));  // a revolution with no intervals
  ASSERT_TRUE(save()) << stderrText;
  EXPECT_EQ(stdoutText, "UDI: Image saved, 2 track(s), 2 side(s).\n");

  UdiImage image = parseUdi(readFileBytes(output));
  const std::vector<uint8_t>& f = image.file;
  ASSERT_GE(f.size(), 20u);
  EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "UDI!");
  // The size field counts everything but the four checksum bytes, the header included.
  EXPECT_EQ(le32(f, 4), f.size() - 4);
  EXPECT_EQ(f[8], 0);   // version
  EXPECT_EQ(f[9], 1);   // last cylinder
  EXPECT_EQ(f[10], 1);  // last side
  EXPECT_EQ(f[11], 0);
  EXPECT_EQ(le32(f, 12), 0u);
  EXPECT_EQ(le32(f, f.size() - 4), udiCrc32(f.data(), f.size() - 4));

  // Blocks run by track, then side: 0/0, 0/1, 1/0, 1/1. The indexes below depend on that order.
  ASSERT_EQ(image.blocks.size(), 4u);
  const UdiBlock& first = image.blocks[0];
  EXPECT_EQ(first.type, 0);
  // 4E 4E 4E 4E A1 A1 A1 FE 00 00 01 00 crc crc ...
  ASSERT_GE(first.bytes.size(), 12u);
  EXPECT_EQ(std::vector<uint8_t>(first.bytes.begin() + 3, first.bytes.begin() + 12),
            (std::vector<uint8_t>{0x4E, 0xA1, 0xA1, 0xA1, 0xFE, 0x00, 0x00, 0x01, 0x00}));
  EXPECT_EQ(first.bitmap.size(), (first.bytes.size() + 7) / 8);
  // The A1s of the ID record (bytes 4 to 6) and of the data record (18 to
  // 20) are flagged, and nothing inside either record is.
  auto flagged = [&first](size_t i) { return (first.bitmap[i / 8] >> (i % 8)) & 1; };
  // Byte 151 is the last CRC byte of the data record: 18 + 3 + 1 + 128 + 2 = 152 bytes up to
  // there. The closing gap is left out.
  for (size_t i = 0; i <= 151; ++i) {
    bool sync = (i >= 4 && i <= 6) || (i >= 18 && i <= 20);
    EXPECT_EQ(flagged(i), sync) << "byte " << i;
  }
  EXPECT_EQ(image.blocks[2].bytes, std::vector<uint8_t>(10, 0x4E));
  EXPECT_EQ(image.blocks[2].bitmap, (std::vector<uint8_t>{0, 0}));
  EXPECT_TRUE(image.blocks[3].bytes.empty());  // an empty revolution: 00 00 00
  EXPECT_TRUE(image.blocks[3].bitmap.empty());
  // The empty side is the last block, so its type and zero length lie right before the four
  // checksum bytes.
  EXPECT_EQ(std::vector<uint8_t>(f.end() - 7, f.end() - 4), (std::vector<uint8_t>{0, 0, 0}));

  // Side 1 is compared with side 0; track 1 has no data.
  EXPECT_EQ(stderrText,
            "TracksAnalyser: No data found at track 1 side 0\n"
            "TracksAnalyser: No data found at track 1 side 1\n");
}

TEST_F(UdiSaverTest, SyncMarkAtByteNineSetsBitOneOfBitmapByteOne) {
  // The 9 + 1 + 6 = 16 bytes fill two bitmap bytes exactly. Byte 9 falls in bitmap byte 9 / 8 = 1
  // at bit 9 % 8 = 1, counted from the low end, hence 0x02; counting from the high end would give
  // 0x40.
  tracks.place(0, 0, fluxOf({MfmWriter().repeat(0x4E, 9).syncA1().repeat(0x00, 6).cells()}));
  ASSERT_TRUE(save()) << stderrText;
  UdiImage image = parseUdi(readFileBytes(output));
  ASSERT_EQ(image.blocks.size(), 1u);
  ASSERT_EQ(image.blocks[0].bytes.size(), 16u);
  EXPECT_EQ(image.blocks[0].bytes[9], 0xA1);
  EXPECT_EQ(image.blocks[0].bitmap, (std::vector<uint8_t>{0x00, 0x02}));
}

TEST_F(UdiSaverTest, LengthFieldOfALongSide) {
  tracks.place(0, 0, gapFlux(6250));
  ASSERT_TRUE(save()) << stderrText;
  std::vector<uint8_t> f = readFileBytes(output);
  // Header, block type and length, data, bitmap of (6250 + 7) / 8 = 782 bytes, checksum.
  ASSERT_EQ(f.size(), 16u + 3 + 6250 + 782 + 4);
  // 6250 is 0x186A, stored low byte first after the type at byte 16.
  EXPECT_EQ(f[17], 0x6A);
  EXPECT_EQ(f[18], 0x18);
}

TEST_F(UdiSaverTest, StopsAtTheFirstAbsentSideZero) {
  for (int t = 0; t < 80; ++t) {
    // Tracks 40 to 49 are left out. The gap ends the image without an error, and tracks 50 to 79
    // are dropped although they hold data.
    if (t < 40 || t >= 50) tracks.place(static_cast<uint8_t>(t), 0, gapFlux(4));
  }
  ASSERT_TRUE(save()) << stderrText;
  EXPECT_EQ(stdoutText, "UDI: Image saved, 40 track(s), 1 side(s).\n");
  UdiImage image = parseUdi(readFileBytes(output));
  EXPECT_EQ(image.file[9], 39);
  EXPECT_EQ(image.file[10], 0);
  EXPECT_EQ(image.blocks.size(), 40u);
}

TEST_F(UdiSaverTest, SideOneIgnoredWhenTrackZeroHasNone) {
  tracks.place(0, 0, gapFlux(4));
  tracks.place(1, 0, gapFlux(4));
  // Track 0 decides the number of sides, so this one is left out and two blocks remain, not three.
  tracks.place(1, 1, gapFlux(8));
  ASSERT_TRUE(save()) << stderrText;
  EXPECT_EQ(stdoutText, "UDI: Image saved, 2 track(s), 1 side(s).\n");
  EXPECT_EQ(parseUdi(readFileBytes(output)).blocks.size(), 2u);
}

TEST_F(UdiSaverTest, AllTracksPresent) {
  for (int t = 0; t < 256; ++t) tracks.place(static_cast<uint8_t>(t), 0, gapFlux(1));
  ASSERT_TRUE(save()) << stderrText;
  EXPECT_EQ(stdoutText, "UDI: Image saved, 256 track(s), 1 side(s).\n");
  // The header holds the last cylinder, not the count, so 256 tracks still fit in one byte.
  EXPECT_EQ(readFileBytes(output)[9], 255);
}

// One refused save: the requested revolution, counted from 1 with 0 asking for all, the tracks to
// place and the exact messages expected. `fill` is a plain function pointer, so its lambdas cannot
// capture anything.
struct FailureCase {
  const char* name;
  uint8_t revolution;
  void (*fill)(TrackTable&);
  std::string stderrText;
};

TEST_F(UdiSaverTest, FailuresWriteNoFileAndLeaveAnOldOneUntouched) {
  const std::vector<FailureCase> cases = {
      {"revolution 0", 0, [](TrackTable& t) { t.place(0, 0, gapFlux(4)); },
       "UDI: Cannot use all revolutions for this format.\n"},
      {"no track 0 side 0", 1, [](TrackTable& t) { t.place(1, 0, gapFlux(4)); },
       "UDI: Track 0 side 0 absent.\n"},
      {"revolution beyond track 0", 3, [](TrackTable& t) { t.place(0, 0, gapFlux(4, 2)); },
       "UDI: Requested revolution does not exist for Track 0 side 0.\n"},
      {"revolution beyond track 3", 2,
       [](TrackTable& t) {
         // Only track 3 lacks a second revolution. Tracks 0 to 2 are analysed first, so their
         // messages come before the error.
         for (int i = 0; i < 5; ++i) t.place(static_cast<uint8_t>(i), 0, gapFlux(4, i == 3 ? 1 : 3));
       },
       "TracksAnalyser: No data found at track 0 side 0\n"
       "TracksAnalyser: No data found at track 1 side 0\n"
       "TracksAnalyser: No data found at track 2 side 0\n"
       "UDI: Requested revolution does not exist for Track 3 side 0.\n"},
      {"side 1 of track 5 absent", 1,
       [](TrackTable& t) {
         for (int i = 0; i < 8; ++i) {
           t.place(static_cast<uint8_t>(i), 0, fluxOf({sectorCells(uint8_t(i), 0, 1)}));
           // The wrong track number on track 2 draws a message but does not stop the save, which
           // goes on until track 5. Side 1 is required there because track 0 has one.
           uint8_t readTrack = i == 2 ? 9 : uint8_t(i);
           if (i != 5) t.place(static_cast<uint8_t>(i), 1, fluxOf({sectorCells(readTrack, 1, 1)}));
         }
       },
       "TracksAnalyser: Track number mismatch: physical trk2, read 9\n"
       "UDI: Track 5 side 1 absent.\n"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a new table, tracks of the previous case would remain and could hide the absence
    // under test.
    tracks = TrackTable();
    c.fill(tracks);
    settings.revolution = c.revolution;
    // This is the path `output` names, so a save that opened the file before finding the failure
    // would destroy the old content.
    dir.writeFile("disk.udi", std::string("old"));
    EXPECT_FALSE(save());
    EXPECT_EQ(stderrText, c.stderrText);
    EXPECT_EQ(stdoutText, "");
    std::vector<uint8_t> old = readFileBytes(output);
    EXPECT_EQ(std::string(old.begin(), old.end()), "old");
  }
}

TEST_F(UdiSaverTest, RefusesASideTooLongForABlock) {
  tracks.place(0, 0, gapFlux(4));
  tracks.place(1, 0, fluxOf({sectorCells(1, 0, 1)}));
  // A window far below the cells of the capture: every interval becomes
  // hundreds of thousands of cells.
  settings.bitWindow = 1e-11f;
  // A block's length field has two bytes, which makes 65535 the limit. The side is refused before
  // any file is created.
  EXPECT_FALSE(save());
  EXPECT_EQ(stderrText,
            "UDI: Track 0 side 0 decodes to more than 65535 bytes, too many for a track; "
            "check the bit window.\n");
  EXPECT_FALSE(outputExists());
}

TEST_F(UdiSaverTest, CannotCreateOutputFile) {
  tracks.place(0, 0, gapFlux(4));
  output = dir.file("missing/disk.udi");
  EXPECT_FALSE(save());
  EXPECT_EQ(stderrText, "TracksAnalyser: No data found at track 0 side 0\n"
                        "UDI: Cannot create output file " + output + "\n");
}

TEST_F(UdiSaverTest, WriteErrorOnADeviceIsReportedAndTheDeviceKept) {
  struct stat status;
  // /dev/full can be opened, but writes to it fail as on a full disk, which reaches the write
  // error rather than the create error. Systems without it skip the test.
  if (stat("/dev/full", &status) != 0) GTEST_SKIP() << "no /dev/full here";
  tracks.place(0, 0, gapFlux(4));
  output = "/dev/full";
  EXPECT_FALSE(save());
  EXPECT_EQ(stderrText, "TracksAnalyser: No data found at track 0 side 0\n"
                        "UDI: Cannot write output file /dev/full\n");
  // A failed save must not remove an output that is a device.
  EXPECT_EQ(stat("/dev/full", &status), 0);
}

TEST_F(UdiSaverTest, RefusesToOverwriteAnInputFile) {
  tracks.place(0, 0, gapFlux(4));
  std::string capture = dir.writeFile("capture.vrx", std::string("capture"));
  // The capture is named only through its directory here, so the check has to look at the files
  // inside. Further down it is given by its own path.
  settings.inputPaths = {dir.path()};
  output = capture;
  EXPECT_FALSE(save());
  // No analyser message comes first, so the refusal happens before any track is analysed.
  EXPECT_EQ(stderrText, "UDI: Output file " + capture + " is one of the input files.\n");
  std::vector<uint8_t> kept = readFileBytes(capture);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "capture");

  settings.inputPaths = {capture};
  EXPECT_FALSE(save());
  kept = readFileBytes(capture);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "capture");

  // A directory given as input is no file to guard: it cannot be created.
  settings.inputPaths = {dir.path()};
  output = dir.path();
  EXPECT_FALSE(save());
  EXPECT_EQ(stderrText, "TracksAnalyser: No data found at track 0 side 0\n"
                        "UDI: Cannot create output file " + dir.path() + "\n");
}

}  // namespace
