/*
 * Runs udiinspect on small disks made for each test and checks its exit status and the text it
 * prints. writeDisk supplies the UDI file together with the sector image it was built from, so a
 * comparison has known data to go by. The tests cover the listing, the status for passed and
 * failed checks and for input that cannot be used, and damaged files. The last two write a strict
 * copy and read it back, and make sure that none is written from a file with a bad checksum.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "base/file_io.h"
#include "udi/udi_image.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::Command;
using tool_tests::RunResult;
using tool_tests::ScratchDir;

// udiinspect with `words`, each one word as given.
RunResult inspect(const std::vector<std::string>& words) {
  return Command(UDIINSPECT_BIN).args(words).run();
}

// A 2 x 2 x 9 x 512 disk as brantor stores it, and its sector image.
struct Files {
  std::string udi;
  std::string sectors;
};

Files writeDisk(const ScratchDir& dir, UdiChecksum variant, bool falseSync = true) {
  Layout l;
  EXPECT_TRUE(parseLayout("2x2x9x512", l));
  // The same bytes are put into the tracks and written out as the sector image, so --compare can
  // match all 36 sectors.
  const std::vector<uint8_t> sectors = seededSectors(l, 17);
  std::vector<UdiTrack> tracks = tool_tests::perfectDisk(l, sectors);
  // This step leaves the sync runs in a form that lenient readers accept and strict ones do not,
  // which the strict cases depend on.
  if (falseSync)
    for (UdiTrack& t : tracks) tool_tests::imitateFalseSync(t);
  Files f{dir.path("disk.udi"), dir.path("disk.img")};
  EXPECT_TRUE(writeFile(f.udi, encodeUdi(tracks, true, variant)));
  EXPECT_TRUE(writeFile(f.sectors, sectors));
  return f;
}

TEST(UdiInspectCli, ListsTracksAndRecords) {
  ScratchDir dir;
  const Files f = writeDisk(dir, UdiChecksum::kBrantor);
  const RunResult r = inspect({f.udi});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("image: 2 cylinder(s), 2 side(s), 4 track blocks"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("the brantor variant"), std::string::npos);
  EXPECT_NE(r.out.find("track 1 side 1: 6268 bytes, 75 sync, 9 ID (9 good), 9 data (9 good)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("FE at 162: ID track 0 side 0 sector 1 size 2, CRC ok"), std::string::npos)
      << r.out;
  // The length follows from the size code in the ID: 128 shifted left by 2 is 512.
  EXPECT_NE(r.out.find("FB at 207: data of sector 1, 512 bytes, CRC ok"), std::string::npos)
      << r.out;
}

struct StatusCase {
  const char* what;
  std::vector<std::string> words;  // before the file name
  // 0 means that the checks passed, 1 that the image failed one, and 2 that the command or a file
  // could not be used.
  int status;
  const char* says;
};

TEST(UdiInspectCli, ExitStatusTellsWhetherTheChecksPassed) {
  ScratchDir dir;
  const Files f = writeDisk(dir, UdiChecksum::kBrantor);
  const std::string layout = "2x2x9x512";
  // The strict cases fail on a sound image for two reasons: its checksum is the brantor variant,
  // and its sync runs are too short for a strict reader, which then misses sectors. The wrong
  // layout asks for 2 x 2 x 9 x 256 = 9216 bytes while the sector file has 18432, so there is
  // nothing to compare and the status is 2.
  const StatusCase cases[] = {
      {"plain", {"--summary"}, 0, "the brantor variant"},
      {"compare", {"--summary", "--layout", layout, "--compare", f.sectors}, 0,
       "compare: 36 of 36 sectors match, 0 difference(s)"},
      {"strict reader", {"--summary", "--strict"}, 1,
       "strict readers accept only the reference variant"},
      {"strict compare", {"--summary", "--strict", "--layout", layout, "--compare", f.sectors}, 1,
       "track 0 side 0: sector 1 missing"},
      {"wrong layout", {"--summary", "--layout", "2x2x9x256", "--compare", f.sectors}, 2,
       "the layout needs"},
      {"compare without layout", {"--compare", f.sectors}, 2, "needs --layout"},
  };
  for (const StatusCase& c : cases) {
    std::vector<std::string> words = c.words;
    words.push_back(f.udi);
    const RunResult r = inspect(words);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out << r.err;
    // Reports and error messages go to different streams, so the two are joined and one search
    // serves all cases.
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << c.what << "\n" << r.out << r.err;
  }
}

TEST(UdiInspectCli, DamagedFilesFail) {
  ScratchDir dir;
  const Files f = writeDisk(dir, UdiChecksum::kBrantor);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(readFile(f.udi, bytes));
  std::vector<uint8_t> badSum = bytes;
  // Byte 200 lies within the first track's bytes. The structure stays whole and only the checksum
  // tells of the change.
  badSum[200] ^= 0x10;
  ASSERT_TRUE(writeFile(dir.path("sum.udi"), badSum));
  RunResult r = inspect({"--summary", dir.path("sum.udi")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("matches neither"), std::string::npos) << r.out;
  // The header still gives the old size, so the cut shows at once. The file is a UDI image that
  // fails a check, which is status 1, while a file that cannot be opened or read gives 2.
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 100);
  ASSERT_TRUE(writeFile(dir.path("cut.udi"), cut));
  r = inspect({dir.path("cut.udi")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("udiinspect: the header gives"), std::string::npos) << r.err;
  r = inspect({dir.path("none.udi")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot open"), std::string::npos) << r.err;
  r = inspect({dir.path(".")});  // a directory is no file to map
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
  ASSERT_TRUE(writeFile(dir.path("empty.udi"), {}));
  r = inspect({dir.path("empty.udi")});
  EXPECT_EQ(r.status, 2);  // no UDI image at all: a file that cannot be used
  EXPECT_NE(r.err.find("udiinspect: no UDI! signature"), std::string::npos) << r.err;
}

TEST(UdiInspectCli, StrictCopyIsReadByStrictReaders) {
  ScratchDir dir;
  const Files f = writeDisk(dir, UdiChecksum::kBrantor);
  const std::string copy = dir.path("strict.udi");
  RunResult r = inspect({"--summary", "--strict-copy", copy, f.udi});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // 2 x 2 x 9 = 36 sectors have an ID and a data mark each, which makes 72. None may lack room for
  // its three A1.
  EXPECT_NE(r.out.find("strict copy: 72 marks, 72 sync runs rewritten, 0 without room for them, "
                      "0 gaps rewritten, written to "),
            std::string::npos)
      << r.out;
  // The same strict comparison that fails on the original must pass on the copy, which shows that
  // both the checksum variant and the sync runs were changed.
  r = inspect({"--summary", "--strict", "--layout", "2x2x9x512", "--compare", f.sectors, copy});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("the reference variant"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("compare: 36 of 36 sectors match"), std::string::npos) << r.out;
  std::vector<uint8_t> original, copied;
  ASSERT_TRUE(readFile(f.udi, original));
  ASSERT_TRUE(readFile(copy, copied));
  // Runs are rewritten where they stand, so the copy may not grow or shrink.
  EXPECT_EQ(original.size(), copied.size());
}

TEST(UdiInspectCli, NoStrictCopyOfAFileWithABadChecksum) {
  ScratchDir dir;
  const Files f = writeDisk(dir, UdiChecksum::kBrantor);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(readFile(f.udi, bytes));
  // The last byte belongs to the stored checksum. The tracks are intact, yet the copy must be
  // refused, since it would get a fresh, valid checksum and hide that the original's did not
  // match.
  bytes.back() ^= 1;
  ASSERT_TRUE(writeFile(f.udi, bytes));
  const std::string copy = dir.path("strict.udi");
  const RunResult r = inspect({"--summary", "--strict-copy", copy, f.udi});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no strict copy written"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace brantor_tools
