// What the tools do with paths that would cost the user a file: an output
// that is one of the inputs or another output, an output that cannot be
// written, a write cut off by a size limit or a reader that went away, an
// output that is a link, a FIFO or a private file, and an input that cannot
// be read. Each refused run ends with the tool's name, the reason, status 2
// and nothing on standard output, and leaves every file as it was: nothing
// lost, nothing left behind.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::bytesOf;
using tool_tests::Command;
using tool_tests::RunResult;
using tool_tests::ScratchDir;

namespace fs = std::filesystem;

// Every file under `root` and its bytes (a FIFO or directory by its kind).
std::map<std::string, std::string> treeOf(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().lexically_relative(root).string();
    if (entry.is_directory()) {
      tree[name] = "(directory)";
    } else if (entry.is_fifo()) {
      tree[name] = "(fifo)";
    } else if (entry.is_regular_file()) {
      const std::vector<uint8_t> bytes = bytesOf(entry.path().string());
      tree[name] = std::string(bytes.begin(), bytes.end());
    }
  }
  return tree;
}

std::vector<std::string> temporariesIn(const std::string& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.path().filename().string().find(".partial-") != std::string::npos)
      names.push_back(entry.path().string());
  return names;
}

RunResult run(const std::vector<std::string>& words) {
  return Command(words.front()).args(std::vector<std::string>(words.begin() + 1, words.end())).run();
}

// Runs `words` under a file size limit of `kib` KiB, as `ulimit -f` sets it.
RunResult runLimited(unsigned kib, const std::vector<std::string>& words) {
  return Command("/bin/sh")
      .arg("-c")
      .arg("ulimit -f " + std::to_string(kib) + "; exec \"$0\" \"$@\"")
      .args(words)
      .run();
}

class ToolSafetyCli : public testing::Test {
 protected:
  void SetUp() override {
    const std::string layout = "--layout 2x2x9x512 --revs 2";
    tool_tests::synthesizeDisk(dir_, layout, "cap");  // cap.vrx, and its sectors in cap.img
    for (const char* name : {"cap.scp", "other.scp", "kf/"}) {
      const RunResult r = Command(VRXSYNTH_BIN).options(layout + " -o").arg(dir_.path(name)).run();
      ASSERT_EQ(r.status, 0) << name << ": " << r.err;
    }
    const RunResult udi =
        Command(BRANTOR_BIN).arg("-O").arg(p("disk.udi")).arg(p("cap.vrx")).run();
    ASSERT_EQ(udi.status, 0) << udi.err;
    dir_.writeFile("old.img", std::string("an old image"));
    dir_.makeDir("existdir");
  }

  std::string p(const std::string& name) const { return dir_.path(name); }

  ScratchDir dir_;
};

// Every one of these ran to the end on the old tools (most with status 0,
// some having replaced an input), or said too little.
TEST_F(ToolSafetyCli, ARunThatWouldLoseAFileIsRefusedBeforeAnyWork) {
  struct Case {
    const char* what;
    std::vector<std::string> words;
    std::string says;  // the whole of standard error, but for the reason's path
  };
  const std::string vrxinspect = VRXINSPECT_BIN, udiinspect = UDIINSPECT_BIN,
                    flux2img = FLUX2IMG_BIN, flux2vrx = FLUX2VRX_BIN, udi2img = UDI2IMG_BIN;
  const std::vector<Case> cases = {
      {"a histogram over its capture", {vrxinspect, "--histogram", p("cap.vrx"), p("cap.vrx")},
       "vrxinspect: the output " + p("cap.vrx") + " is one of the input files; nothing written\n"},
      {"a histogram over its capture by another name",
       {vrxinspect, "--histogram", p("./cap.vrx"), p("cap.vrx")},
       "vrxinspect: the output " + p("./cap.vrx") + " is one of the input files; nothing written\n"},
      {"a map over its image", {udiinspect, "--map", p("disk.udi"), p("disk.udi")},
       "udiinspect: the output " + p("disk.udi") + " is one of the input files; nothing written\n"},
      {"a strict copy over its image", {udiinspect, "--strict-copy", p("disk.udi"), p("disk.udi")},
       "udiinspect: the output " + p("disk.udi") + " is one of the input files; nothing written\n"},
      {"an image over its UDI image", {udi2img, "-o", p("disk.udi"), "--format", "img", p("disk.udi")},
       "udi2img: the output " + p("disk.udi") + " is one of the input files; nothing written\n"},
      {"the map and the image one file",
       {flux2img, "-o", p("new.img"), "--map", p("./new.img"), p("cap.scp")},
       "flux2img: the outputs " + p("new.img") + " and " + p("./new.img") +
           " are the same file; nothing written\n"},
      {"a map over a stream file of its set",
       {flux2img, "-o", p("z.img"), "--map", p("kf/track00.0.raw"), p("kf")},
       "flux2img: the output " + p("kf/track00.0.raw") + " is one of the input files, in " +
           p("kf") + "; nothing written\n"},
      {"a capture over a stream file of its set", {flux2vrx, "-o", p("kf/track01.1.raw"), p("kf")},
       "flux2vrx: the output " + p("kf/track01.1.raw") + " is one of the input files, in " +
           p("kf") + "; nothing written\n"},
      {"a capture written as a directory", {flux2vrx, "-o", p("existdir/"), p("cap.scp")},
       "flux2vrx: cannot write " + p("existdir/") + ": Is a directory\n"},
      {"two SCP files", {flux2vrx, "-o", p("k.vrx"), p("cap.scp"), p("other.scp")},
       "flux2vrx: an SCP file holds a whole disk: give " + p("cap.scp") +
           " alone, not with other inputs beside it\n"},
      {"an image in no directory", {flux2img, "-o", p("nodir/x.img"), p("cap.vrx")},
       "flux2img: cannot write " + p("nodir/x.img") + ": No such file or directory\n"},
      {"a sector image in no directory", {udi2img, "-o", p("nodir/x.img"), p("disk.udi")},
       "udi2img: cannot write " + p("nodir/x.img") + ": No such file or directory\n"},
      {"a map in no directory", {udiinspect, "--map", p("nodir/x.svg"), p("disk.udi")},
       "udiinspect: cannot write " + p("nodir/x.svg") + ": No such file or directory\n"},
      {"a histogram as a directory", {vrxinspect, "--histogram", p("existdir"), p("cap.vrx")},
       "vrxinspect: cannot write " + p("existdir") + ": Is a directory\n"},
      {"a file that is no UDI image", {udiinspect, p("old.img")}, "udiinspect: no UDI! signature\n"},
      {"a synthesized capture over its sector image",
       {VRXSYNTH_BIN, "--layout", "2x2x9x512", "--image", p("cap.img"), "-o", p("cap.img")},
       "vrxsynth: the output " + p("cap.img") + " is one of the input files; nothing written\n"},
      {"a capture that is not there", {flux2vrx, "-o", p("k.vrx"), p("absent.scp")},
       "flux2vrx: cannot open " + p("absent.scp") + ": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = treeOf(dir_.path(""));
    const RunResult r = run(c.words);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, c.says);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(treeOf(dir_.path("")) == before) << "a file was changed, made or removed";
  }
}

// A write past the file size limit fails with EFBIG: the tool says so and
// cleans up, instead of dying of SIGXFSZ and leaving its temporary file.
TEST_F(ToolSafetyCli, AWritePastTheSizeLimitIsAFailureWithAReason) {
  const std::vector<std::vector<std::string>> runs = {
      {FLUX2VRX_BIN, "-o", p("old.img"), p("cap.scp")},
      {FLUX2IMG_BIN, "-o", p("old.img"), p("cap.vrx")},
      {UDI2IMG_BIN, "-o", p("old.img"), p("disk.udi")},
  };
  for (const auto& words : runs) {
    SCOPED_TRACE(words.front());
    const auto before = treeOf(dir_.path(""));
    const RunResult r = runLimited(8, words);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("cannot write " + p("old.img") + ": File too large\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(treeOf(dir_.path("")) == before) << "a file was changed, made or removed";
  }
}

// Reads what a writer puts into the FIFO `path` until it closes it, and
// closes it at once after the first bytes when `leaveEarly`. Never waits
// longer than a run takes: a tool that replaces the FIFO with a file would
// otherwise leave the reader waiting for ever.
std::string readFifo(const std::string& path, bool leaveEarly) {
  const int in = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  std::string got;
  bool connected = false;
  for (int waited = 0; in >= 0 && waited < 30'000;) {
    pollfd ready = {in, POLLIN, 0};
    if (::poll(&ready, 1, 100) == 0) {
      waited += 100;
      continue;
    }
    char buffer[65536];
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n > 0) {
      got.append(buffer, static_cast<size_t>(n));
      connected = true;
      if (leaveEarly) break;
    } else if (n == 0 && (connected || (ready.revents & POLLHUP) != 0)) {
      break;  // the writer has closed it
    }
  }
  if (in >= 0) ::close(in);
  return got;
}

// A FIFO at the output's name is written into, as brantor writes one, and
// stays a FIFO; when its reader goes away, the write fails with EPIPE and
// the tool says so.
TEST_F(ToolSafetyCli, AFifoIsWrittenInPlaceAndAReaderGoneIsAFailure) {
  const std::string fifo = p("out.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] { got = readFifo(fifo, false); });
  const RunResult whole = run({UDI2IMG_BIN, "-o", fifo, "--format", "img", p("disk.udi")});
  reader.join();
  EXPECT_EQ(whole.status, 0) << whole.err;
  const std::vector<uint8_t> image = bytesOf(p("cap.img"));
  EXPECT_TRUE(got == std::string(image.begin(), image.end()));
  EXPECT_TRUE(fs::is_fifo(fifo));

  std::thread gone([&] { readFifo(fifo, true); });
  const RunResult cut = run({FLUX2VRX_BIN, "-o", fifo, p("cap.scp")});
  gone.join();
  EXPECT_EQ(cut.status, 2) << cut.err;
  EXPECT_NE(cut.err.find("flux2vrx: cannot write " + fifo + ": Broken pipe\n"), std::string::npos)
      << cut.err;
  EXPECT_EQ(cut.out, "");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(temporariesIn(dir_.path("")), std::vector<std::string>());
}

// An output name means to the tools what it means to brantor: a link's
// target is replaced and the link kept, a private file stays private, and
// a name as long as a name can be is written like any other.
TEST_F(ToolSafetyCli, AnOutputIsTheFileItsNameStandsFor) {
  const std::vector<uint8_t> image = bytesOf(p("cap.img"));
  fs::create_directory(p("archive"));
  dir_.writeFile("archive/disk.img", std::string("old"));
  ASSERT_EQ(::chmod(p("archive/disk.img").c_str(), 0600), 0);
  fs::create_symlink(p("archive/disk.img"), p("link.img"));
  const std::string longName = p(std::string(251, 'n') + ".img");
  struct Case {
    const char* what;
    std::vector<std::string> words;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"through a link", {UDI2IMG_BIN, "-o", p("link.img"), p("disk.udi")}, p("archive/disk.img")},
      {"flux2img through a link", {FLUX2IMG_BIN, "-o", p("link.img"), p("cap.vrx")},
       p("archive/disk.img")},
      {"a 255-byte name", {UDI2IMG_BIN, "-o", longName, p("disk.udi")}, longName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult r = run(c.words);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(bytesOf(c.written) == image);
    EXPECT_TRUE(fs::is_symlink(p("link.img")));
    EXPECT_EQ(fs::status(p("archive/disk.img")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(temporariesIn(dir_.path("")), std::vector<std::string>());
  }
}

// A capture that may not be read is named as such, not as "not a capture".
TEST_F(ToolSafetyCli, AnUnreadableCaptureIsSaidToBeSo) {
  if (::geteuid() == 0 && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv to drop root";
  ASSERT_EQ(::chmod(dir_.path("").c_str(), 0755), 0);
  ASSERT_EQ(::chmod(p("cap.scp").c_str(), 0), 0);
  ASSERT_EQ(::chmod(p("existdir").c_str(), 0777), 0);
  const std::vector<std::vector<std::string>> runs = {
      {FLUX2VRX_BIN, "-o", p("existdir/k.vrx"), p("cap.scp")},
      {FLUX2IMG_BIN, "-o", p("existdir/k.img"), p("cap.scp")},
      {VRXINSPECT_BIN, p("cap.scp")},
  };
  for (const auto& words : runs) {
    SCOPED_TRACE(words.front());
    std::vector<std::string> asUser = words;
    if (::geteuid() == 0)
      asUser.insert(asUser.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                     "--clear-groups"});
    const RunResult r = run(asUser);
    const std::string tool = fs::path(words.front()).filename().string();
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, tool + ": cannot open " + p("cap.scp") + ": Permission denied\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(fs::is_empty(p("existdir")));
  }
}

// A run that writes nothing says so on standard error only.
TEST_F(ToolSafetyCli, NothingWrittenMeansNothingOnStandardOutput) {
  fs::create_directory(p("bad"));
  dir_.writeFile("bad/track00.0.raw", std::string("not a stream at all"));
  const RunResult r = run({FLUX2VRX_BIN, "-o", p("k.vrx"), p("bad")});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(p("k.vrx")));
  EXPECT_EQ(temporariesIn(dir_.path("")), std::vector<std::string>());
}

}  // namespace
}  // namespace brantor_tools
