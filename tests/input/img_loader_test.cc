/*
 * Checks the way from input paths to loaded tracks: paths are expanded into a list of regular
 * files, each file is offered to a loader, and the tracks it accepts land in a TrackTable.
 * Failures show up as a false result and as text on std::cerr, so a StreamCapture has to be in
 * place before the call under test. Files are real ones in a temporary directory, because the
 * outcome depends on file types, permissions and content.
 */
#include "input/img_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/settings.h"
#include "input/auto_loader.h"
#include "input/flux_track.h"
#include "support/stream_capture.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"
#include "support/vrx_builder.h"

namespace {

using Files = std::vector<std::string>;

// Runs only the expansion step, without loading anything. Error text is captured in any case, and
// a caller that passes no string simply drops it.
Files expand(const Files& inputPaths, std::string* messages = nullptr) {
  StreamCapture capture(std::cerr);
  Auto_Loader loader;
  Files files;
  loader.expandInputs(inputPaths, files);
  if (messages) *messages = capture.text();
  return files;
}

Files sorted(Files files) {
  std::sort(files.begin(), files.end());
  return files;
}

// The smallest capture these tests load: one record on side 0 of the given track, with three
// intervals.
std::vector<uint8_t> goodVrx(uint8_t track = 0) {
  VrxBuilder vrx;
  vrx.record(1000000, track, 0, {{1, 2, 3}});
  return vrx.bytes();
}

// Expansion does not look at content or remove repeats: b is an empty file and is still listed
// both times it is named.
TEST(ExpandInputsTest, KeepsRegularFilesInOrderAndReportsMissingPaths) {
  TempDir dir;
  std::string a = dir.writeFile("a", "x");
  std::string b = dir.writeFile("b", "");
  std::string messages;
  Files files = expand({b, dir.file("missing"), a, b}, &messages);
  EXPECT_EQ(files, (Files{b, a, b}));
  EXPECT_EQ(messages, "Image loader: File/dir " + dir.file("missing") + " not found.\n");
}

// The files of a directory take the place of its name in the list. The subdirectory "deeper" is
// neither entered nor reported, so "hidden" must not appear.
TEST(ExpandInputsTest, ListsADirectoryOneLevelDeepAtItsPlace) {
  TempDir dir;
  std::string first = dir.writeFile("first", "1");
  std::string last = dir.writeFile("last", "2");
  std::string inner = dir.makeDir("inner");
  dir.writeFile("inner/one", "1");
  dir.writeFile("inner/two", "2");
  dir.makeDir("inner/deeper");
  dir.writeFile("inner/deeper/hidden", "3");

  std::string messages;
  Files files = expand({first, inner, last}, &messages);
  EXPECT_EQ(messages, "");
  // This has to stop the test on a wrong count, since front(), back() and the iterator range below
  // need at least two elements.
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files.front(), first);
  EXPECT_EQ(files.back(), last);
  // The listing's order is the file system's: compare the middle as a set.
  EXPECT_EQ(sorted(Files(files.begin() + 1, files.end() - 1)),
            (Files{inner + "/one", inner + "/two"}));
}

// The separator is added without looking at the end of the path, which gives "//f". POSIX treats
// repeated slashes inside a path as one, so the name still opens.
TEST(ExpandInputsTest, AddsTheSlashEvenAfterATrailingOne) {
  TempDir dir;
  dir.writeFile("f", "1");
  EXPECT_EQ(expand({dir.path() + "/"}), (Files{dir.path() + "//f"}));
}

TEST(ExpandInputsTest, EmptyDirectoriesAndOnlySubdirectoriesGiveNothing) {
  TempDir dir;
  std::string empty = dir.makeDir("empty");
  std::string parent = dir.makeDir("parent");
  dir.makeDir("parent/sub1");
  dir.makeDir("parent/sub2");
  std::string messages;
  EXPECT_TRUE(expand({empty, parent}, &messages).empty());
  EXPECT_EQ(messages, "");
}

// The FIFO is met in two ways, named directly and found while listing its directory, and must be
// left out of the list both times.
TEST(ExpandInputsTest, SkipsSpecialFilesSilently) {
  TempDir dir;
  std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string messages;
  // Neither may reach a loader: the FIFO would block, /dev/zero never ends.
  EXPECT_TRUE(expand({fifo, "/dev/zero", dir.path()}, &messages).empty());
  EXPECT_EQ(messages, "");
}

// The missing path gets its own line and the empty directory none. The closing line appears
// because the list is empty after both.
TEST(LoadAllTest, ReportsWhenNoFileIsFound) {
  TempDir dir;
  Settings settings;
  settings.inputPaths = {dir.file("missing"), dir.makeDir("empty")};
  TrackTable tracks;
  StreamCapture capture(std::cerr);
  EXPECT_FALSE(Auto_Loader().loadAll(settings, tracks));
  EXPECT_EQ(capture.text(), "Image loader: File/dir " + dir.file("missing") +
                                " not found.\nImage loader: No input files found.\n");
}

// A failure does not stop the loop: bad2 comes after the good file and is still tried, as its
// message shows. One loaded file is enough for success, and the "No tracks loaded" line then stays
// away.
TEST(LoadAllTest, TriesEveryFileAndNeedsOnlyOneToLoad) {
  TempDir dir;
  std::string bad1 = dir.writeFile("bad1", "nope");
  std::string good = dir.writeFile("good", goodVrx(4));
  std::string bad2 = dir.writeFile("bad2", "VR");
  Settings settings;
  // A new Settings selects no track, so without this call the good file's track 4 would not be
  // kept. Side number 2 stands for both sides.
  settings.parseTrackList("0-255", 2);
  TrackTable tracks;

  settings.inputPaths = {bad1, bad2};
  {
    // The inner block ends this capture before the next one starts, so each text holds the
    // messages of a single run.
    StreamCapture capture(std::cerr);
    EXPECT_FALSE(Auto_Loader().loadAll(settings, tracks));
    EXPECT_EQ(capture.text(), "Auto loader: Unknown file format " + bad1 +
                                  "\nAuto loader: Unknown file format " + bad2 +
                                  "\nImage loader: No tracks loaded.\n");
  }
  settings.inputPaths = {bad1, good, bad2};
  StreamCapture capture(std::cerr);
  EXPECT_TRUE(Auto_Loader().loadAll(settings, tracks));
  EXPECT_EQ(capture.text(), "Auto loader: Unknown file format " + bad1 +
                                "\nAuto loader: Unknown file format " + bad2 + "\n");
  EXPECT_NE(tracks.find(4, 0), nullptr);
}

// All four characters "VRX0" must match, in upper case. A file too short to hold them is reported
// as unknown, just like one with other content.
TEST(AutoLoaderTest, RecognisesOnlyTheVrxSignature) {
  TempDir dir;
  Settings settings;
  settings.parseTrackList("0-255", 2);
  struct Case {
    const char* name;
    std::string content;
  };
  const Case unknown[] = {
      {"empty", ""}, {"three", "VRX"}, {"other", "VRX1 and more"}, {"lower", "vrx0xxxxxxxxxxx"}};
  for (const Case& c : unknown) {
    std::string path = dir.writeFile(c.name, c.content);
    TrackTable tracks;
    StreamCapture capture(std::cerr);
    EXPECT_FALSE(Auto_Loader().loadFile(path, settings, tracks)) << c.name;
    EXPECT_EQ(capture.text(), "Auto loader: Unknown file format " + path + "\n") << c.name;
  }

  std::string good = dir.writeFile("good", goodVrx());
  TrackTable tracks;
  StreamCapture capture(std::cerr);
  EXPECT_TRUE(Auto_Loader().loadFile(good, settings, tracks));
  // Stops the test if the track is absent, because the next line dereferences the pointer.
  ASSERT_NE(tracks.find(0, 0), nullptr);
  EXPECT_EQ(tracks.find(0, 0)->intervals, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(capture.text(), "");
}

// The signature matches, so the VRX loader gets the file. Its refusal comes back as false with its
// message alone, without an extra "Unknown file format" line.
TEST(AutoLoaderTest, PassesTheVrxLoadersVerdictThrough) {
  TempDir dir;
  VrxBuilder vrx;
  vrx.header(1000000, 0, 2, {}, 0);  // side 2
  std::string path = dir.writeFile("side2", vrx.bytes());
  Settings settings;
  TrackTable tracks;
  StreamCapture capture(std::cerr);
  EXPECT_FALSE(Auto_Loader().loadFile(path, settings, tracks));
  EXPECT_EQ(capture.text(), "VRX: side is greater than 2 in file " + path + "\n");
}

// Calling loadFile directly skips expandInputs, the step that reports missing paths, so nothing is
// printed here.
TEST(AutoLoaderTest, AFileThatCannotBeOpenedIsPassedOverSilently) {
  TempDir dir;
  Settings settings;
  TrackTable tracks;
  StreamCapture capture(std::cerr);
  EXPECT_FALSE(Auto_Loader().loadFile(dir.file("missing"), settings, tracks));
  EXPECT_EQ(capture.text(), "");
}

TEST(AutoLoaderTest, AnUnreadableFileIsPassedOverSilently) {
  TempDir dir;
  // The other user must be able to pass through the directory. Otherwise the open would fail there
  // and the mode of the file itself would go untested.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  std::string path = dir.writeFile("locked", goodVrx());
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  // 0: refused without a word; 1: loaded; 2: refused with a message.
  const int result = runUnprivileged([&] {
    Settings settings;
    TrackTable tracks;
    StreamCapture capture(std::cerr);
    if (Auto_Loader().loadFile(path, settings, tracks)) return 1;
    return capture.text().empty() ? 0 : 2;
  });
  EXPECT_EQ(result, 0);
}

// The inputs are valid VRX files, so the refusal cannot come from their content. Each loader
// prints its line once per file, hence twice, before loadAll adds its summary.
TEST(StubLoadersTest, SayTheyAreNotImplementedForEveryFile) {
  TempDir dir;
  std::string a = dir.writeFile("a", goodVrx());
  std::string b = dir.writeFile("b", goodVrx());
  Settings settings;
  settings.inputPaths = {a, b};
  settings.parseTrackList("0-255", 2);
  struct Case {
    ImgLoader* loader;
    std::string line;
  };
  ADF_Loader adf;
  MFM_Loader mfm;
  RAW_Loader raw;
  const Case cases[] = {{&adf, "ADF loader isn't implemented yet.\n"},
                        {&mfm, "MFM loader isn't implemented yet.\n"},
                        {&raw, "RAW loader isn't implemented yet.\n"}};
  for (const Case& c : cases) {
    TrackTable tracks;
    StreamCapture capture(std::cerr);
    EXPECT_FALSE(c.loader->loadAll(settings, tracks));
    EXPECT_EQ(capture.text(), c.line + c.line + "Image loader: No tracks loaded.\n");
    EXPECT_EQ(tracks.find(0, 0), nullptr);
  }
}

// A request for zero bytes succeeds in any position, even with a null buffer. A request for three
// bytes with two left fails as a whole.
TEST(ReadExactTest, TrueOnlyForTheWholeCount) {
  TempDir dir;
  std::string path = dir.writeFile("five", "12345");
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  char buffer[8] = {};
  EXPECT_TRUE(ImgLoader::readExact(file, nullptr, 0));
  EXPECT_TRUE(ImgLoader::readExact(file, buffer, 3));
  EXPECT_EQ(std::string(buffer, 3), "123");
  EXPECT_FALSE(ImgLoader::readExact(file, buffer, 3));  // only two left
  EXPECT_TRUE(ImgLoader::readExact(file, buffer, 0));   // even at the end
  std::fclose(file);
}

}  // namespace
