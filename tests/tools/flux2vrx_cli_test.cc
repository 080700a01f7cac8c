// flux2vrx's answers to what it is given: its exit status, what it names,
// and that a file it could not finish is never left in place of an old one.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "base/file_io.h"
#include "capture/vrx_file.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::Command;
using tool_tests::RunResult;
using tool_tests::ScratchDir;

void synth(const ScratchDir& dir, const std::string& output) {
  const RunResult r = Command(VRXSYNTH_BIN).options("--layout 2x2x9x512 --revs 2 -o")
                          .arg(dir.path(output)).run();
  ASSERT_EQ(r.status, 0) << r.err;
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Anything but the file given: no temporary file may stay behind.
std::vector<std::string> othersIn(const std::string& dir, const std::string& kept) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().filename() != kept) names.push_back(entry.path().filename().string());
  return names;
}

TEST(Flux2VrxCli, UnusableInputWritesNothingAndKeepsTheOldFile) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.path("out"));
  std::filesystem::create_directory(dir.path("empty"));
  dir.writeFile("notflux.bin", std::vector<uint8_t>{'V', 'R', 'X', '0', 1, 2, 3});
  dir.writeFile("short.scp", std::vector<uint8_t>{'S', 'C', 'P', 0, 0x80});
  const std::string old = dir.path("out/disk.vrx");
  struct Case {
    const char* what;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {"no input", {"-o", old}},
      {"no output", {dir.path("short.scp")}},
      {"a rate of 0", {"--rate", "0", "-o", old, dir.path("short.scp")}},
      {"an unknown option", {"--speed", "1", "-o", old, dir.path("short.scp")}},
      {"a missing file", {"-o", old, dir.path("absent.scp")}},
      {"neither SCP nor streams", {"-o", old, dir.path("notflux.bin")}},
      {"an SCP file cut short", {"-o", old, dir.path("short.scp")}},
      {"a directory without streams", {"-o", old, dir.path("empty")}},
  };
  for (const Case& c : cases) {
    std::ofstream(old) << "old capture";
    const RunResult r = Command(FLUX2VRX_BIN).args(c.words).run();
    EXPECT_EQ(r.status, 2) << c.what << ": " << r.out << r.err;
    EXPECT_FALSE(r.err.empty()) << c.what;
    EXPECT_EQ(contents(old), "old capture") << c.what;
    EXPECT_EQ(othersIn(dir.path("out"), "disk.vrx"), std::vector<std::string>{}) << c.what;
  }
}

// A clock no device counts by would move every transition, or spread each
// interval over many bytes: refused before the capture is read.
TEST(Flux2VrxCli, RefusesAClockNoCaptureDeviceCountsBy) {
  ScratchDir dir;
  synth(dir, "clean.scp");
  for (const char* rate : {"1", "999999", "200000001", "1000M"}) {
    SCOPED_TRACE(rate);
    const RunResult r = Command(FLUX2VRX_BIN).arg("-r").arg(rate).arg("-o").arg(dir.path("disk.vrx"))
                            .arg(dir.path("clean.scp")).run();
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("expected a sample rate a capture device counts by, 1M to 200M"),
              std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path("disk.vrx")));
  }
  for (const char* rate : {"1M", "200M"}) {
    SCOPED_TRACE(rate);
    const RunResult r = Command(FLUX2VRX_BIN).arg("-r").arg(rate).arg("-o").arg(dir.path("disk.vrx"))
                            .arg(dir.path("clean.scp")).run();
    EXPECT_EQ(r.status, 0) << r.err;
  }
}

TEST(Flux2VrxCli, ADamagedStreamLeavesItsSideOutAndSaysWhich) {
  ScratchDir dir;
  synth(dir, "set/");
  // Cut in the middle of its flux: no StreamEnd, no EOF.
  const std::string damaged = dir.path("set/track01.1.raw");
  std::filesystem::resize_file(damaged, std::filesystem::file_size(damaged) / 2);
  const std::string out = dir.path("disk.vrx");
  const RunResult r = Command(FLUX2VRX_BIN).arg("-o").arg(out).arg(dir.path("set")).run();
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("cylinder 1 side 1 left out"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("3 track side(s)"), std::string::npos) << r.out;
  std::vector<uint8_t> bytes;
  std::vector<VrxRecord> records;
  ASSERT_TRUE(readFile(out, bytes) && parseVrx(bytes, records));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records.back().track, 1);
  EXPECT_EQ(records.back().side, 0);
}

// Sides are read, converted and written in step with one another, some at
// the same time; what is said of each still comes side by side, in order.
TEST(Flux2VrxCli, WhatIsSaidOfEachSideComesInTheSidesOrder) {
  ScratchDir dir;
  synth(dir, "clean.scp");
  std::vector<uint8_t> scp;
  ASSERT_TRUE(readFile(dir.path("clean.scp"), scp));
  const auto track = [&scp](uint32_t entry) { return readLe32(&scp[0x10 + 4 * entry]); };
  // Not cued at the index, and side 0 with its second revolution empty: one
  // index, no whole revolution, left out once read. Side 1 warns as it is
  // read; side 2 cannot be read at all.
  scp[8] &= ~uint8_t{1};
  writeLe32(&scp[track(0) + 4 + 12 + 0], 0);
  scp[track(1) + 3] = 77;
  scp[track(2)] = 'X';
  dir.writeFile("damaged.scp", scp);
  const RunResult r =
      Command(FLUX2VRX_BIN).arg("-o").arg(dir.path("disk.vrx")).arg(dir.path("damaged.scp")).run();
  EXPECT_EQ(r.status, 1) << r.err;
  const std::vector<std::string> inOrder = {
      "cylinder 0 side 0 left out: one index pulse",
      "(cylinder 0 side 1): warning: its header says track 77",
      "(cylinder 1 side 0): no \"TRK\"",
      "cylinder 1 side 0 left out: its flux could not be read",
      // The bytes changed above: summed on the way, the sum is known last.
      "damaged.scp: warning: checksum",
  };
  size_t from = 0;
  for (const std::string& line : inOrder) {
    const size_t at = r.err.find(line);
    ASSERT_NE(at, std::string::npos) << line << "\n" << r.err;
    EXPECT_GE(at, from) << line << " out of order:\n" << r.err;
    from = at;
  }
  EXPECT_NE(r.out.find("2 track side(s)"), std::string::npos) << r.out;
  // The reader's own lines say which tool speaks.
  EXPECT_NE(r.err.find("flux2vrx: " + dir.path("damaged.scp") + ": track entry 1"), std::string::npos)
      << r.err;
}

TEST(Flux2VrxCli, StreamsAreTakenAsFilesOrAsTheirDirectory) {
  ScratchDir dir;
  synth(dir, "set/");
  const RunResult all = Command(FLUX2VRX_BIN).arg("-o").arg(dir.path("all.vrx"))
                            .arg(dir.path("set")).run();
  ASSERT_EQ(all.status, 0) << all.err;
  const RunResult some = Command(FLUX2VRX_BIN).arg("-o").arg(dir.path("some.vrx"))
                             .arg(dir.path("set/track00.0.raw")).arg(dir.path("set/track00.1.raw"))
                             .run();
  ASSERT_EQ(some.status, 0) << some.err;
  std::vector<uint8_t> allBytes, someBytes;
  ASSERT_TRUE(readFile(dir.path("all.vrx"), allBytes) && readFile(dir.path("some.vrx"), someBytes));
  ASSERT_LT(someBytes.size(), allBytes.size());
  // Track 0's two records come first in both, alike.
  EXPECT_TRUE(std::equal(someBytes.begin(), someBytes.end(), allBytes.begin()));
}

// The output takes the place of its path's file once every side is read:
// were that an input, the capture would be lost for its conversion.
TEST(Flux2VrxCli, AnOutputThatIsOneOfTheInputsIsRefused) {
  ScratchDir dir;
  synth(dir, "disk.scp");
  synth(dir, "set/");
  const std::string scp = dir.path("disk.scp"), set = dir.path("set");
  const std::string stream = dir.path("set/track01.0.raw");
  std::filesystem::create_hard_link(scp, dir.path("hard.scp"));
  std::filesystem::create_symlink(scp, dir.path("soft.scp"));
  const std::string scpBytes = contents(scp), streamBytes = contents(stream);
  struct Case {
    const char* what;
    std::string output;
    std::vector<std::string> inputs;
    std::string says = " is one of the input files";
  };
  const std::vector<Case> cases = {
      {"the SCP file itself", scp, {scp}},
      {"a hard link to it", dir.path("hard.scp"), {scp}},
      {"a symbolic link to it", dir.path("soft.scp"), {scp}},
      {"the SCP file by another path", dir.path("set/../disk.scp"), {scp}},
      {"a stream file given by name", stream, {dir.path("set/track00.0.raw"), stream}},
      {"a stream file of a given directory", stream, {set}},
      {"the directory itself", set, {set}, ": Is a directory"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"-o", c.output};
    words.insert(words.end(), c.inputs.begin(), c.inputs.end());
    const RunResult r = Command(FLUX2VRX_BIN).args(words).run();
    EXPECT_EQ(r.status, 2) << c.what << ": " << r.out << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(r.err.find("flux2vrx: "), 0u)
        << c.what << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(contents(scp), scpBytes) << c.what;
    EXPECT_EQ(contents(stream), streamBytes) << c.what;
    EXPECT_EQ(othersIn(dir.path("set"), "").size(), 4u) << c.what;
    EXPECT_EQ(othersIn(dir.TempDir::path(), "").size(), 4u) << c.what;
  }
  // A file beside the streams that the set does not read is an output like any.
  const std::string beside = dir.path("set/disk.vrx");
  std::ofstream(beside) << "old capture";
  const RunResult r = Command(FLUX2VRX_BIN).arg("-o").arg(beside).arg(set).run();
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<uint8_t> bytes;
  std::vector<VrxRecord> records;
  ASSERT_TRUE(readFile(beside, bytes) && parseVrx(bytes, records));
  EXPECT_EQ(records.size(), 4u);
}

}  // namespace
}  // namespace brantor_tools
