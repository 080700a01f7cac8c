// Whole runs of the program, from a VRX capture to the bytes of the image.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "output/udi_crc32.h"
#include "output/udi_saver.h"
#include "output/udi_test_util.h"
#include "support/mfm_flux.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/vrx_builder.h"

namespace {

// The bytes of one side as a drive writes them, and what the image must hold
// for it: the same bytes, with the A1s of each record flagged.
struct Side {
  mfm_test::MfmWriter writer;
  std::vector<uint8_t> bytes;
  std::vector<size_t> syncs;

  void add(const std::vector<uint8_t>& more, bool sync = false) {
    for (uint8_t b : more) {
      if (sync) {
        syncs.push_back(bytes.size());
        writer.syncA1();
      } else {
        writer.byte(b);
      }
      bytes.push_back(b);
    }
  }

  // An ID record for (track, side, sector) with a 128-byte data record.
  void sector(uint8_t track, uint8_t side, uint8_t number, bool goodData = true) {
    std::vector<uint8_t> data(128, static_cast<uint8_t>(0x40 + number));
    add(std::vector<uint8_t>(6, 0x4E));
    addRecord(0xFE, {track, side, number, 0}, true);
    add(std::vector<uint8_t>(6, 0x4E));
    addRecord(0xFB, data, goodData);
    add(std::vector<uint8_t>(6, 0x4E));
  }

  void addRecord(uint8_t mark, const std::vector<uint8_t>& record, bool goodCrc) {
    uint16_t crc = mfm_test::recordCrc(mark, record) ^ (goodCrc ? 0 : 0x0101);
    add({0xA1, 0xA1, 0xA1}, true);
    add({mark});
    add(record);
    add({static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)});
    // Some CRCs run into a following 4E as a C2 sync pattern; two 00 bytes
    // after every CRC keep the fixture free of such false marks.
    add({0x00, 0x00});
  }

  std::vector<uint8_t> intervals(uint32_t ticksPerCell = mfm_test::kTicksPerCell) const {
    return mfm_test::intervalsFor(writer.cells(), ticksPerCell);
  }

  std::vector<uint8_t> block() const {
    std::vector<uint8_t> out = {0, static_cast<uint8_t>(bytes.size()),
                                static_cast<uint8_t>(bytes.size() >> 8)};
    out.insert(out.end(), bytes.begin(), bytes.end());
    std::vector<uint8_t> bitmap((bytes.size() + 7) / 8, 0);
    for (size_t i : syncs) bitmap[i / 8] |= static_cast<uint8_t>(1 << (i % 8));
    out.insert(out.end(), bitmap.begin(), bitmap.end());
    return out;
  }
};

std::vector<uint8_t> imageOf(const std::vector<Side>& sides, uint8_t lastTrack, bool doubleSided) {
  std::vector<uint8_t> image = {'U', 'D', 'I', '!', 0, 0, 0, 0, 0, lastTrack,
                                uint8_t(doubleSided ? 1 : 0), 0, 0, 0, 0, 0};
  for (const Side& side : sides) {
    std::vector<uint8_t> block = side.block();
    image.insert(image.end(), block.begin(), block.end());
  }
  uint32_t size = static_cast<uint32_t>(image.size());
  for (int i = 0; i < 4; ++i) image[4 + i] = static_cast<uint8_t>(size >> (8 * i));
  uint32_t crc = udiCrc32(image.data(), image.size());
  for (int i = 0; i < 4; ++i) image.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  return image;
}

class EndToEnd : public ::testing::Test {
 protected:
  ProcessResult run(std::vector<std::string> words) {
    words.insert(words.begin(), BRANTOR_BIN);
    return runProcess(words);
  }

  TempDir dir;
};

TEST_F(EndToEnd, CaptureBecomesTheExactImageWithItsReport) {
  // Track 0: sectors 1 to 3 on both sides. Track 1 side 0 misses sector 2
  // and has a bad data CRC on sector 3; side 1 reads track 7 and adds 4.
  std::vector<Side> sides(4);
  for (uint8_t s = 1; s <= 3; ++s) sides[0].sector(0, 0, s);
  for (uint8_t s = 1; s <= 3; ++s) sides[1].sector(0, 1, s);
  sides[2].sector(1, 0, 1);
  sides[2].sector(1, 0, 3, false);
  for (uint8_t s = 1; s <= 4; ++s) sides[3].sector(7, 1, s);

  VrxBuilder vrx;
  // Revolution 1 of every side is the one converted; the second revolution
  // and the tail are there to be ignored.
  for (int i = 3; i >= 0; --i) {
    std::vector<uint8_t> intervals = sides[i].intervals();
    vrx.record(mfm_test::kRate, static_cast<uint8_t>(i / 2), static_cast<uint8_t>(i % 2),
               {intervals, {32, 32, 32}}, {48, 48});
  }
  std::string capture = dir.file("disk.vrx");
  ASSERT_TRUE(vrx.writeFile(capture));

  std::string image = dir.file("disk.udi");
  ProcessResult result = run({"-O", image, capture});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "UDI: Image saved, 2 track(s), 2 side(s).\n");
  EXPECT_EQ(result.err,
            "TracksAnalyser: CRC error at track 1(1) side 0(0) sector 3\n"
            "TracksAnalyser: Missing sectors at track 1 side 0: 2 \n"
            "TracksAnalyser: Track number mismatch: physical trk1, read 7\n"
            "TracksAnalyser: Track number mismatch: physical trk1, read 7\n"
            "TracksAnalyser: Track number mismatch: physical trk1, read 7\n"
            "TracksAnalyser: Track number mismatch: physical trk1, read 7\n"
            "TracksAnalyser: New sectors at track 1 side 1: 2 \n");
  EXPECT_EQ(readFileBytes(image), imageOf(sides, 1, true));
}

TEST_F(EndToEnd, ForcedRateAndWindowScaleTheCells) {
  // The same cells captured at 4 MHz with 8 ticks a cell, read back with a
  // forced rate of 8 MHz and a 1 us window: 8 ticks are still one cell.
  Side side;
  side.sector(0, 0, 1);
  VrxBuilder vrx;
  vrx.record(4000000, 0, 0, {side.intervals(8)});
  std::string capture = dir.file("hd.vrx");
  ASSERT_TRUE(vrx.writeFile(capture));
  std::string image = dir.file("hd.udi");

  ProcessResult result = run({"-f", "8000000", "-w", "1e-6", "-O", image, capture});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(readFileBytes(image), imageOf({side}, 0, false));
}

TEST_F(EndToEnd, FailuresEndWithStatusOneAndNoImage) {
  Side side;
  side.sector(0, 0, 1);
  VrxBuilder vrx;
  vrx.record(mfm_test::kRate, 0, 0, {side.intervals()});
  std::string capture = dir.file("one.vrx");
  ASSERT_TRUE(vrx.writeFile(capture));
  std::string image = dir.file("out.udi");
  struct Case {
    std::vector<std::string> words;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"-r", "0"}, "UDI: Cannot use all revolutions for this format.\n"},
      {{"-r", "256"}, "UDI: Cannot use all revolutions for this format.\n"},
      {{"-r", "2"}, "UDI: Requested revolution does not exist for Track 0 side 0.\n"},
      {{"-T", "1-79"}, "UDI: Track 0 side 0 absent.\n"},
      {{"-w", "1e-30"},
       "UDI: Track 0 side 0 decodes to more than 65535 bytes, too many for a track; "
       "check the bit window.\n"},
      {{"-o", "adf"}, "ADF saver isn't implemented yet.\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = c.words;
    words.insert(words.end(), {"-O", image, capture});
    ProcessResult result = run(words);
    SCOPED_TRACE(::testing::PrintToString(c.words));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    struct stat status;
    EXPECT_NE(stat(image.c_str(), &status), 0);
  }
}

// Runs the program with files limited to `limit` bytes, so that writing a
// larger image fails as on a full disk (the kernel's SIGXFSZ left at its
// default, which kills). Standard error goes to `errFile`. Returns the exit
// status, or -1 when the program did not exit by itself.
int runWithFileSizeLimit(const std::vector<std::string>& words, rlim_t limit,
                         const std::string& errFile) {
  pid_t child = fork();
  if (child == 0) {
    struct rlimit fileSize = {limit, limit};
    setrlimit(RLIMIT_FSIZE, &fileSize);
    signal(SIGXFSZ, SIG_DFL);
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(EndToEnd, AFailedWriteLeavesNoPartialImage) {
  Side side;
  for (uint8_t s = 1; s <= 9; ++s) side.sector(0, 0, s);
  VrxBuilder vrx;
  vrx.record(mfm_test::kRate, 0, 0, {side.intervals()});
  std::string capture = dir.file("disk.vrx");
  ASSERT_TRUE(vrx.writeFile(capture));
  std::string image = dir.file("disk.udi");
  std::string errFile = dir.file("stderr.txt");

  // The capture is larger than the limit only when written, not when read.
  EXPECT_EQ(runWithFileSizeLimit({BRANTOR_BIN, "-O", image, capture}, 1024, errFile), 1);
  std::vector<uint8_t> err = readFileBytes(errFile);
  EXPECT_EQ(std::string(err.begin(), err.end()), "UDI: Cannot write output file " + image + "\n");
  struct stat status;
  EXPECT_NE(stat(image.c_str(), &status), 0) << "a partial image was left behind";

  // An image from an earlier run stays as it was, and nothing lies beside it.
  dir.writeFile("disk.udi", std::string("earlier image"));
  EXPECT_EQ(runWithFileSizeLimit({BRANTOR_BIN, "-O", image, capture}, 1024, errFile), 1);
  std::vector<uint8_t> kept = readFileBytes(image);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "earlier image");
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_NE(entry.path().filename().string().rfind(".disk.udi", 0), 0u) << entry.path();
    ++entries;
  }
  EXPECT_EQ(entries, 3u) << "the capture, the old image and the error output";
}

}  // namespace
