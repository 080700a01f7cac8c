// vrxinspect on the files capture boards write: an SCP file and a KryoFlux
// set made from a synthesized capture tell the same window as the capture
// itself, and their advice converts them to VRX first.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "capture/vrx_file.h"
#include "flux_fixtures.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::Command;
using tool_tests::RunResult;
using tool_tests::ScratchDir;

RunResult inspect(const std::vector<std::string>& words) {
  return Command(VRXINSPECT_BIN).args(words).run();
}

// A 2-track double-sided capture at 25 MHz and a drive 2 % fast, written
// also as an SCP file and as a KryoFlux set in DIR/set.
struct Captures {
  // `set` is the directory holding the KryoFlux files and `streams` lists those files one by one
  // in the capture's record order. A test can thus pass the same flux either as a directory or as
  // separate files, or damage one side by its index.
  std::string vrx, scp, set;
  std::vector<std::string> streams;
};

// The synthesized capture is read back and each of its records written out in both other forms, so
// all three hold the same intervals and any difference in the answers comes from reading the
// formats. The checks are EXPECT ones because an ASSERT cannot return from a function that yields
// a value; after a failure here the caller carries on with whatever was made.
Captures makeCaptures(const ScratchDir& dir) {
  Captures c;
  c.vrx = dir.path("disk.vrx");
  const RunResult made = Command(VRXSYNTH_BIN)
                             .options("--layout 2x2x9x512 --speed 2 --revs 3 --jitter 50 -o")
                             .arg(c.vrx)
                             .run();
  EXPECT_EQ(made.status, 0) << made.err;
  std::vector<uint8_t> bytes;
  std::vector<VrxRecord> records;
  EXPECT_TRUE(readFile(c.vrx, bytes) && parseVrx(bytes, records));
  tool_tests::ScpSpec scp;
  c.set = dir.path("set");
  dir.makeDir("set");
  for (const VrxRecord& r : records) {
    // SCP numbers track sides in one sequence, so track 1 side 0 becomes 2 and track 1 side 1
    // becomes 3.
    scp.tracks.push_back(tool_tests::scpTrackFromRecord(r.track * 2u + r.side, r.sampleRate,
                                                        r.flux.revolutionLengths, r.flux.intervals));
    // The literal 0 pads one-digit tracks only, giving "set/track01.0.raw" for track 1 side 0. A
    // layout of more than ten tracks would need real padding.
    const std::string name = "set/track0" + std::to_string(r.track) + "." +
                             std::to_string(r.side) + ".raw";
    writeFile(dir.path(name), tool_tests::kryoFluxStreamFromRecord(
                                  r.sampleRate, r.flux.revolutionLengths, r.flux.intervals));
    c.streams.push_back(dir.path(name));
  }
  c.scp = dir.path("disk.scp");
  writeFile(c.scp, tool_tests::buildScp(scp));
  return c;
}

TEST(VrxInspectFlux, ScpAndKryoFluxTellTheWindowTheCaptureTells) {
  ScratchDir dir;
  const Captures c = makeCaptures(dir);
  const RunResult vrx = inspect({"--window", c.vrx});
  ASSERT_EQ(vrx.status, 0) << vrx.err;
  const double window = std::atof(vrx.out.c_str());
  // One SCP file, the set as a directory, and the set as four separate files.
  const std::vector<std::vector<std::string>> inputs = {{c.scp}, {c.set}, c.streams};
  for (const std::vector<std::string>& input : inputs) {
    SCOPED_TRACE(input.front());
    std::vector<std::string> words = {"--window"};
    words.insert(words.end(), input.begin(), input.end());
    const RunResult w = inspect(words);
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(w.err, "");
    // The margin is 0.2 %, a tenth of the 2 % the drive runs fast, so a window that missed the
    // drive's speed in one format would fall well outside it.
    EXPECT_NEAR(std::atof(w.out.c_str()), window, window * 0.002);
    // Only the option is replaced; the input paths stay behind it for the second run.
    words[0] = "--summary";
    const RunResult s = inspect(words);
    ASSERT_EQ(s.status, 0) << s.err;
    // 2 tracks of 2 sides make 4. Even when four streams are given, the summary names the capture
    // by the first path.
    EXPECT_NE(s.out.find("summary: 4 track side(s) of " + input.front()), std::string::npos)
        << s.out;
    // 4 track sides of 3 revolutions each.
    EXPECT_NE(s.out.find("12 revolutions of"), std::string::npos) << s.out;
    // The advice has to repeat every input in the order given, so that the command line it prints
    // converts the whole set and not just its first file.
    std::string convert = "convert with: flux2vrx -o disk.vrx";
    for (const std::string& path : input) convert += " " + path;
    EXPECT_NE(s.out.find(convert + ", then brantor -w "), std::string::npos) << s.out;
  }
  const RunResult one = inspect({"--tracks", "1", "--side", "1", c.scp});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out.rfind("track 1 side 1: 25000000 Hz, 3 revolution(s), ", 0), 0u) << one.out;
}

// --tracks and --side take what flux2img's take; --track, the name of the
// option when it took one track, still works.
TEST(VrxInspectFlux, NarrowsToTheTracksAndSideNamedAsFlux2ImgNamesThem) {
  ScratchDir dir;
  const Captures c = makeCaptures(dir);
  // `sides` is how many of the capture's 4 track sides the options leave. With no --side both
  // sides count, so --track=0 leaves 2.
  const struct {
    std::vector<std::string> words;
    int sides;
  } cases[] = {
      {{"--tracks", "0-1", "--side", "both"}, 4},
      {{"--tracks", "0,1", "--side", "0"}, 2},
      {{"-t", "1", "-s", "1"}, 1},
      {{"--track", "1", "--side", "1"}, 1},
      {{"--track=0"}, 2},
  };
  for (const std::string& capture : {c.vrx, c.scp}) {
    for (const auto& k : cases) {
      std::vector<std::string> words = {"--summary"};
      words.insert(words.end(), k.words.begin(), k.words.end());
      words.push_back(capture);
      SCOPED_TRACE(capture + " " + k.words.front() + " " + k.words.back());
      const RunResult r = inspect(words);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out.rfind("summary: " + std::to_string(k.sides) + " track side(s) of " + capture, 0),
                0u)
          << r.out;
    }
  }
}

TEST(VrxInspectFlux, LeavesOutADamagedSideWithAMessage) {
  ScratchDir dir;
  const Captures c = makeCaptures(dir);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(readFile(c.streams[1], bytes));
  bytes.resize(bytes.size() / 2);
  ASSERT_TRUE(writeFile(c.streams[1], bytes));
  const RunResult r = inspect({"--summary", c.set});
  // One unreadable side is not an error while others remain: the status stays 0 and the summary
  // covers the 3 sides left. streams[1] is track 0 side 1.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("vrxinspect: " + c.streams[1] + ": damaged stream: "), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("vrxinspect: 1 track side(s) of " + c.set + " left out"),
            std::string::npos) << r.err;
  EXPECT_NE(r.out.find("summary: 3 track side(s)"), std::string::npos) << r.out;
}

TEST(VrxInspectFlux, RefusesInputsItCannotUseWithStatus2) {
  ScratchDir dir;
  const Captures c = makeCaptures(dir);
  const std::string empty = dir.makeDir("empty");
  std::vector<uint8_t> extended;
  ASSERT_TRUE(readFile(c.scp, extended));
  // Bit 0x40 of the flags byte in the SCP header marks extended mode. The rest of the file is
  // unchanged, so the refusal comes from the flag alone.
  extended[8] |= 0x40;
  const std::string ext = dir.path("ext.scp");
  ASSERT_TRUE(writeFile(ext, extended));
  // The name is that of a regular stream but the content is two bytes. Being the only input, its
  // loss leaves no side to report, which makes this status 2 where a damaged side within a set
  // gives 0.
  const std::string broken = dir.path("track00.0.raw");
  ASSERT_TRUE(writeFile(broken, std::vector<uint8_t>{0x0D, 0x02}));
  struct Case {
    std::vector<std::string> words;
    std::string message;
  };
  const Case cases[] = {
      {{empty}, "vrxinspect: cannot read " + empty + ": it is a directory, not a capture"},
      {{ext}, "vrxinspect: " + ext + ": extended-mode SCP"},
      {{broken}, "vrxinspect: no track side of " + broken + " could be read"},
      {{c.scp, c.vrx}, "vrxinspect: give one capture"},
      {{"--tracks", "5", c.scp}, "no track side of " + c.scp + " matches --tracks and --side"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    const RunResult r = inspect(k.words);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace brantor_tools
