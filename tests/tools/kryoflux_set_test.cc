// KryoFlux sets: their files found by name in a directory or given one by
// one, and the paths that are no stream file at all.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flux/bounded_file.h"
#include "flux/flux_source.h"
#include "flux/kryoflux_set.h"
#include "flux/kryoflux_stream.h"
#include "flux/scp_file.h"
#include "flux_fixtures.h"
#include "support/stream_capture.h"
#include "support/temp_dir.h"

namespace brantor_tools {
namespace {

using tool_tests::KryoFluxStream;

// One hundred equal cells between an index before the first flux and one after the last. The first
// transition therefore falls at `cell` ticks, so a test that gives a file its own cell length can
// tell from the decoded timeline which file was read.
std::vector<uint8_t> streamOf(uint32_t cell) {
  KryoFluxStream s;
  s.index(0);
  for (int i = 0; i < 100; ++i) s.flux(cell);
  return s.index(0).streamEnd().eof().bytes();
}

// The accepted names end in two digits, a dot, side 0 or 1 and ".raw" in either case, and what
// stands before the digits may be missing, as in "05.0.raw". One digit, side 2 or anything after
// ".raw" is refused.
TEST(KryoFluxSet, TellsTheTrackSideFromTheName) {
  struct Case {
    const char* name;
    bool ok;
    uint32_t cylinder, head;
  };
  const Case cases[] = {
      {"track00.0.raw", true, 0, 0},   {"track79.1.raw", true, 79, 1},
      {"disk_41.1.RAW", true, 41, 1},  {"05.0.raw", true, 5, 0},
      {"track00.2.raw", false, 0, 0},  {"track0.0.raw", false, 0, 0},
      {"track00.0.raw.bak", false, 0, 0}, {"track00.0.scp", false, 0, 0},
      {"track0a.0.raw", false, 0, 0},  {".raw", false, 0, 0},
  };
  for (const Case& c : cases) {
    FluxSide side;
    EXPECT_EQ(parseKryoFluxName(c.name, side), c.ok) << c.name;
    // For a refused name the table's zeros are mere filler, so the side is not compared.
    if (!c.ok) continue;
    EXPECT_EQ(side.cylinder, c.cylinder) << c.name;
    EXPECT_EQ(side.head, c.head) << c.name;
  }
}

TEST(KryoFluxSet, ListsADirectoryOneLevelDownByName) {
  TempDir dir;
  // The files are made out of order, so the order checked below has to come from the set and not
  // from when they were written.
  dir.writeFile("track01.0.raw", streamOf(120));
  dir.writeFile("track00.1.raw", streamOf(110));
  dir.writeFile("track00.0.raw", streamOf(100));
  dir.writeFile("notes.txt", std::string("not flux"));
  dir.writeFile("track02.0.log", std::string("not flux"));
  dir.makeDir("sub");
  dir.writeFile("sub/track05.0.raw", streamOf(100));
  KryoFluxSet set;
  ASSERT_TRUE(set.open({dir.path()}));
  // The file in "sub" is one level too deep, and "track02.0.log" has a track's name but not its
  // extension.
  ASSERT_EQ(set.sides().size(), 3u);
  const std::pair<uint32_t, uint32_t> expected[] = {{0, 0}, {0, 1}, {1, 0}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(set.sides()[i].cylinder, expected[i].first);
    EXPECT_EQ(set.sides()[i].head, expected[i].second);
  }
  FluxTimeline t;
  // Side 2 is cylinder 1 head 0, the one file here with cells of 120 ticks, so the first
  // transition at 120 shows that the index led to the right file.
  ASSERT_TRUE(set.readSide(2, t));
  EXPECT_EQ(t.cylinder, 1u);
  EXPECT_EQ(t.head, 0u);
  EXPECT_EQ(t.transitions.front(), 120u);
  EXPECT_EQ(set.pathOf(1), dir.file("track00.1.raw"));
}

TEST(KryoFluxSet, TakesFilesGivenOneByOne) {
  TempDir dir;
  const std::string a = dir.writeFile("track03.1.raw", streamOf(100));
  const std::string b = dir.writeFile("track02.0.raw", streamOf(100));
  KryoFluxSet set;
  // Given with the higher cylinder first, yet listed by cylinder: side 0 is `b`. The two files
  // hold equal bytes, which is no reason to refuse them.
  ASSERT_TRUE(set.open({a, b}));
  ASSERT_EQ(set.sides().size(), 2u);
  EXPECT_EQ(set.sides()[0].cylinder, 2u);
  EXPECT_EQ(set.pathOf(0), b);
}

TEST(KryoFluxSet, RefusesWhatIsNoSetWithAMessage) {
  TempDir dir;
  const std::string empty = dir.makeDir("empty");
  const std::string two = dir.makeDir("two");
  // The prefixes differ, but both names give cylinder 0 side 0, and a prefix does not set two
  // sides apart.
  dir.writeFile("two/diskA00.0.raw", streamOf(100));
  dir.writeFile("two/diskB00.0.raw", streamOf(100));
  dir.makeDir("x");
  dir.makeDir("y");
  const std::string one = dir.writeFile("x/track00.0.raw", streamOf(100));
  const std::string other = dir.writeFile("y/track00.0.raw", streamOf(100));
  const std::string badName = dir.writeFile("disk.raw", streamOf(100));
  // By their names these would be three different sides: 0.0, 0.1 and 1.0. The refusal has to come
  // from their being one file on disk.
  dir.makeDir("links");
  const std::string linked = dir.writeFile("links/track00.0.raw", streamOf(100));
  const std::string hardLink = dir.file("links/track00.1.raw");
  const std::string softLink = dir.file("links/track01.0.raw");
  ASSERT_EQ(::link(linked.c_str(), hardLink.c_str()), 0);
  // The target is relative and resolved from the link's own directory, so it names
  // links/track00.0.raw wherever the test is run.
  ASSERT_EQ(::symlink("track00.0.raw", softLink.c_str()), 0);
  struct Case {
    const char* what;
    std::vector<std::string> paths;
    std::string message;
  };
  const Case cases[] = {
      {"no path", {}, "no KryoFlux stream file given"},
      {"an empty directory", {empty}, "cannot read " + empty + ": it is a directory, not a capture: it holds no KryoFlux stream files"},
      {"two sets in one directory", {two}, "both hold cylinder 0 side 0"},
      {"two files of one side", {one, other}, other + " and " + one + " both hold cylinder 0 side 0"},
      {"a file not named NN.S.raw", {badName}, badName + ": not named <prefix>NN.S.raw"},
      {"a path that is not there", {dir.file("gone00.0.raw")}, "cannot open " + dir.file("gone00.0.raw")},
      {"one file under the names of two sides", {linked, hardLink},
       hardLink + " and " + linked + " are one file; a stream holds the flux of one track side"},
      {"a link to another side's file", {linked, softLink},
       softLink + " and " + linked + " are one file"},
      {"a directory of links", {dir.file("links")}, " are one file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The set and the capture are new for each case, so a message left by one case cannot satisfy
    // the next.
    KryoFluxSet set;
    StreamCapture err(std::cerr);
    EXPECT_FALSE(set.open(c.paths));
    EXPECT_NE(err.text().find(c.message), std::string::npos) << err.text();
  }
}

// A path may name a directory, a device or a file larger than any capture:
// each is refused by what it is, before anything is read.
TEST(BoundedFile, RefusesWhatIsNotAFileOfACapturesSize) {
  TempDir dir;
  const std::string big = dir.file("big00.0.raw");
  {
    const std::string made = dir.writeFile("big00.0.raw", std::string("x"));
    // Grows the one-byte file to one byte past the limit, 4294967296 + 1 = 4294967297, without
    // writing that much data.
    ASSERT_EQ(::truncate(made.c_str(), static_cast<off_t>(kScpFile.maxBytes + 1)), 0);
  }
  const std::string fifo = dir.file("pipe00.1.raw");
  // Nobody opens this pipe for writing, so a plain blocking open for reading would hang the test
  // instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {dir.path(), "cannot read " + dir.path() + ": it is a directory, not a SCP file"},
      {"/dev/zero", "cannot read /dev/zero: it is a device, pipe or socket, not a SCP file"},
      {fifo, "cannot read " + fifo + ": it is a device, pipe or socket, not a SCP file"},
      {big, "cannot read " + big +
                ": 4294967297 bytes is more than any SCP file holds (at most 4294967296 bytes)"},
      {dir.file("none"), "cannot open " + dir.file("none") + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    BoundedFile file;
    StreamCapture err(std::cerr);
    EXPECT_FALSE(file.open(c.path, kScpFile));
    // The whole text is compared, newline included, so a second message or an extra word fails the
    // case too.
    EXPECT_EQ(err.text(), c.message + "\n");
    EXPECT_EQ(file.size(), 0u);
  }
  // A stream file past its own, smaller limit is refused when its side is read.
  ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(kKryoFluxStreamFile.maxBytes + 1)), 0);
  KryoFluxSet set;
  // Opening succeeds because the names alone are good: big00.0 is side 0 and pipe00.1 is side 1.
  // Size and kind of file come to light in readSide, where 33554432 + 1 bytes is one too many.
  ASSERT_TRUE(set.open({big, fifo}));
  FluxTimeline t;
  StreamCapture err(std::cerr);
  EXPECT_FALSE(set.readSide(0, t));
  EXPECT_FALSE(set.readSide(1, t));
  EXPECT_NE(err.text().find("33554433 bytes is more than any KryoFlux stream holds"),
            std::string::npos) << err.text();
  EXPECT_NE(err.text().find("not a KryoFlux stream"), std::string::npos) << err.text();
}

TEST(FluxSource, TellsTheKindOfInputBeforeReadingIt) {
  TempDir dir;
  // The length of 8 is needed: without it the string would end at the zero byte after "SCP". The
  // name says .img, so the kind has to be told from the content.
  const std::string scp = dir.writeFile("disk.img", std::string("SCP\x00rest", 8));
  const std::string vrx = dir.writeFile("disk.vrx", std::string("VRX0"));
  const std::string raw = dir.writeFile("track00.0.raw", streamOf(100));
  EXPECT_EQ(classifyFluxInputs({scp}), FluxInputKind::kScp);
  EXPECT_EQ(classifyFluxInputs({vrx}), FluxInputKind::kVrx);
  EXPECT_EQ(classifyFluxInputs({raw}), FluxInputKind::kKryoFlux);
  // The directory also holds the .img and .vrx files made above, and still counts as a KryoFlux
  // set.
  EXPECT_EQ(classifyFluxInputs({dir.path()}), FluxInputKind::kKryoFlux);
  EXPECT_EQ(classifyFluxInputs({"/dev/zero"}), FluxInputKind::kOther);
  // Each of these is known by itself, but a mix of kinds is no input.
  EXPECT_EQ(classifyFluxInputs({scp, vrx}), FluxInputKind::kOther);
  std::unique_ptr<FluxSource> source = openFluxSource({raw});
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->sides().size(), 1u);
}

}  // namespace
}  // namespace brantor_tools
