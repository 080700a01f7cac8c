/*
 * Checks findOutputClash on real files, links and directories in a temporary folder, and on the
 * null device. Each case passes the input and output names of a run and expects either no clash or
 * the kind of clash and the output that causes it. A second test narrows which entries of an input
 * directory count as read.
 */
#include "output/file_identity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using With = OutputClash::With;

// One run's names and the expected answer. The index in clashingOutput matters only when a clash
// is expected, and is 0 unless a case sets it.
struct ClashCase {
  const char* what;
  std::vector<std::string> inputs;   // names in the directory, or absolute paths
  std::vector<std::string> outputs;
  std::optional<With> clash;         // none when the run may go ahead
  size_t clashingOutput = 0;         // which output clashes
};

// The same file is found whatever name reaches it; a file still to be made
// is the same output as another only by its resolved path.
TEST(FileIdentityTest, AnOutputClashesWithTheFileItIsNotWithItsName) {
  TempDir dir;
  dir.writeFile("cap.vrx", std::string("capture"));
  dir.makeDir("set");
  dir.writeFile("set/track00.0.raw", std::string("stream"));
  dir.writeFile("set/notes.txt", std::string("notes"));
  dir.makeDir("sub");
  fs::create_hard_link(dir.file("cap.vrx"), dir.file("hard.vrx"));
  fs::create_symlink(dir.file("cap.vrx"), dir.file("soft.vrx"));
  // Names are joined by plain concatenation, so that "sub/../" reaches the function unresolved.
  const std::string f = dir.path() + "/";
  // For an input directory, its existing entries clash but a new name inside it does not. When two
  // outputs are the same, the later one is reported, hence index 1. A device may be named twice,
  // or as both input and output, since writing to it replaces no file.
  const std::vector<ClashCase> cases = {
      {"a new output", {f + "cap.vrx"}, {f + "out.img"}, std::nullopt},
      {"the input itself", {f + "cap.vrx"}, {f + "cap.vrx"}, With::kInput},
      {"through a dot and a subdirectory", {f + "cap.vrx"}, {f + "sub/../cap.vrx"}, With::kInput},
      {"a hard link", {f + "cap.vrx"}, {f + "hard.vrx"}, With::kInput},
      {"a symbolic link", {f + "cap.vrx"}, {f + "soft.vrx"}, With::kInput},
      {"a file of an input directory", {f + "set"}, {f + "set/track00.0.raw"}, With::kInputsEntry},
      {"another file of an input directory", {f + "set"}, {f + "set/notes.txt"}, With::kInputsEntry},
      {"a file still to be made in one", {f + "set"}, {f + "set/new.img"}, std::nullopt},
      {"two new outputs of one name", {f + "cap.vrx"}, {f + "a.img", f + "sub/../a.img"},
       With::kOutput, 1},
      {"two outputs of two names", {f + "cap.vrx"}, {f + "a.img", f + "b.img"}, std::nullopt},
      {"two outputs that are one device", {f + "cap.vrx"}, {"/dev/null", "/dev/null"}, std::nullopt},
      {"a device as input and output", {"/dev/null"}, {"/dev/null"}, std::nullopt},
  };
  for (const ClashCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<OutputClash> clash = findOutputClash(c.inputs, c.outputs);
    // Both optionals are dereferenced below, so a disagreement has to end the test here.
    ASSERT_EQ(clash.has_value(), c.clash.has_value());
    if (!clash) continue;
    EXPECT_EQ(clash->with, *c.clash);
    // The clash reports the output as the caller spelled it, not its resolved path.
    EXPECT_EQ(clash->output, c.outputs[c.clashingOutput]);
  }
}

// A run that reads only some files of a directory may write the others.
TEST(FileIdentityTest, OnlyTheEntriesARunReadsAreInputs) {
  TempDir dir;
  dir.makeDir("set");
  dir.writeFile("set/track00.0.raw", std::string("stream"));
  dir.writeFile("set/disk.vrx", std::string("an earlier capture"));
  // Picks the entries the run reads: track00.0.raw passes, disk.vrx does not.
  const ReadsEntry streams = [](const std::string& name) { return name.ends_with(".raw"); };
  const std::vector<std::string> inputs = {dir.file("set")};
  EXPECT_TRUE(findOutputClash(inputs, {dir.file("set/track00.0.raw")}, streams).has_value());
  EXPECT_FALSE(findOutputClash(inputs, {dir.file("set/disk.vrx")}, streams).has_value());
  // Without a predicate every entry of the directory counts as an input, so the same disk.vrx that
  // was free to write above now clashes.
  EXPECT_TRUE(findOutputClash(inputs, {dir.file("set/disk.vrx")}).has_value());
}

}  // namespace
