// A run interrupted while it writes its result (SIGINT from the terminal,
// SIGTERM from timeout or kill, SIGHUP from a closed terminal, and for the
// tools SIGPIPE and SIGXFSZ sent from outside) leaves no temporary file
// behind, leaves the old file as it was unless it was already replaced
// whole, and ends by that signal.
//
// The signal is sent at set moments of the write, not after a guessed
// delay: the program runs traced, stopping at every system call, and the
// signal goes out as the call that made the file event of the moment
// returns (the file made, the first bytes written, the file closed, the
// rename done).
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::bytesOf;
using tool_tests::Command;
using tool_tests::RunResult;
using tool_tests::ScratchDir;

// What the new file is called while it is written.
enum class Written { kAsTemporary, kUnderItsOwnName };
// What the output's name holds once the run has ended.
enum class Left { kOldFile, kNewFile, kNothing };

struct Moment {
  const char* what;
  uint32_t event;  // the inotify event that marks it
  Written on;      // the file it happens to: the temporary one, or the output's own name
  Left left;
};

const Moment kMoments[] = {
    {"the temporary file made", IN_CREATE, Written::kAsTemporary, Left::kOldFile},
    {"the first bytes written", IN_MODIFY, Written::kAsTemporary, Left::kOldFile},
    {"the temporary file flushed and closed", IN_CLOSE_WRITE, Written::kAsTemporary,
     Left::kOldFile},
    {"the temporary file renamed over the output", IN_MOVED_TO, Written::kUnderItsOwnName,
     Left::kNewFile},
};

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// The tools clean up after these too; the program leaves them as they are.
const int kWriteFaults[] = {SIGPIPE, SIGXFSZ};

struct TracedRun {
  bool traced = false;   // false when the system refuses to trace
  bool sent = false;     // whether the moment came and the signal went out
  bool signaled = false;
  int signal = 0;        // the signal that ended the run
  int exitStatus = -1;
};

// ".NAME.partial-XXXXXX", NAME cut short where the output's name is too
// long for that.
bool isTemporaryOf(const std::string& name, const std::string& output) {
  const size_t suffix = name.rfind(".partial-");
  return name.size() > 1 && name[0] == '.' && suffix != std::string::npos && suffix > 1 &&
         output.compare(0, suffix - 1, name, 1, suffix - 1) == 0;
}

// Whether an event of the moment on the output's files is among those queued.
bool momentCame(int watch, const Moment& moment, const std::string& output) {
  alignas(inotify_event) char buffer[4096];
  bool came = false;
  ssize_t n;
  while ((n = ::read(watch, buffer, sizeof buffer)) > 0) {
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      const std::string name = event->len > 0 ? event->name : "";
      if ((event->mask & moment.event) != 0 &&
          (moment.on == Written::kAsTemporary ? isTemporaryOf(name, output) : name == output)) {
        came = true;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return came;
}

// How the program is started: as from a terminal, or under nohup.
enum class Hangup { kEnds, kIgnored };

// Only async-signal-safe calls between fork and exec. The child starts
// as from a terminal (the interrupts not ignored nor held back, whatever
// the test runner does with them), or with SIGHUP ignored as nohup starts
// it, and stops at its exec for the tracer.
[[noreturn]] void startTraced(char** argv, Hangup hangup) {
  const int null = ::open("/dev/null", O_RDWR);
  if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0) ::_exit(127);
  for (int signal : kSignals) ::signal(signal, SIG_DFL);
  for (int signal : kWriteFaults) ::signal(signal, SIG_DFL);
  if (hangup == Hangup::kIgnored) ::signal(SIGHUP, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(126);
  ::execv(argv[0], argv);
  ::_exit(127);
}

// Runs `words` and sends `signal` when `moment` comes for the file
// `output` in `dir`; signals on their way to the program are let through.
TracedRun runInterrupted(std::vector<std::string> words, const std::string& dir,
                         const std::string& output, const Moment& moment, int signal,
                         Hangup hangup = Hangup::kEnds) {
  TracedRun run;
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0 || ::inotify_add_watch(watch, dir.c_str(), moment.event) < 0) return run;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) startTraced(argv.data(), hangup);
  int status = 0;
  // The first stop is at the exec; a child that exits has not been traced.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
    ::close(watch);
    return run;
  }
  run.traced = true;
  ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  int pass = 0;
  for (;;) {
    // Once the signal is out, the program runs on untraced to its end: it
    // is let go, since a program that exits still traced cannot be traced
    // by its own tools (LeakSanitizer's check at exit traces its threads,
    // and fails with status 1 when a tracer holds them).
    if (run.sent) {
      ::ptrace(PTRACE_DETACH, child, nullptr, pass);
    } else {
      ::ptrace(PTRACE_SYSCALL, child, nullptr, pass);
    }
    pass = 0;
    if (::waitpid(child, &status, 0) != child) break;
    if (WIFEXITED(status)) {
      run.exitStatus = WEXITSTATUS(status);
      break;
    }
    if (WIFSIGNALED(status)) {
      run.signaled = true;
      run.signal = WTERMSIG(status);
      break;
    }
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      pass = WSTOPSIG(status);  // a signal for the program
    } else if (!run.sent && momentCame(watch, moment, output)) {
      ::kill(child, signal);
      run.sent = true;
    }
  }
  ::close(watch);
  return run;
}

std::vector<std::string> leftBehind(const std::string& dir, const std::string& output) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (isTemporaryOf(name, output)) names.push_back(name);
  }
  return names;
}

struct Writer {
  const char* name;
  const char* extension;  // of the file it writes, which names the format
  // Its command line, writing `output` (a path) from the files in `dir`.
  std::vector<std::string> (*command)(const ScratchDir& dir, const std::string& output);
};

const Writer kBrantor = {"brantor", ".udi", [](const ScratchDir& dir, const std::string& output) {
                           return std::vector<std::string>{BRANTOR_BIN, "-O", output,
                                                           dir.path("in/disk.vrx")};
                         }};
const Writer kUdi2Img = {"udi2img", ".img", [](const ScratchDir& dir, const std::string& output) {
                           return std::vector<std::string>{UDI2IMG_BIN, "-o", output,
                                                           dir.path("in/disk.udi")};
                         }};

const Writer kFlux2Vrx = {"flux2vrx", ".vrx", [](const ScratchDir& dir, const std::string& output) {
                            return std::vector<std::string>{FLUX2VRX_BIN, "-o", output,
                                                            dir.path("in/disk.scp")};
                          }};

struct Case {
  const Writer& writer;
  std::string output;  // the output's name in the scratch directory, without the extension
  bool oldFileThere;   // whether the output's name holds an old file at the start
  Moment moment;
  int signal;
  Hangup hangup = Hangup::kEnds;
};

class InterruptedWriteCli : public testing::Test {
 protected:
  void SetUp() override {
    dir_.makeDir("in");
    const RunResult synth =
        Command(VRXSYNTH_BIN).options("--layout 40x2x9x512 -o").arg(dir_.path("in/disk.vrx")).run();
    ASSERT_EQ(synth.status, 0) << synth.err;
    const RunResult convert = Command(BRANTOR_BIN)
                                  .arg("-O")
                                  .arg(dir_.path("in/disk.udi"))
                                  .arg(dir_.path("in/disk.vrx"))
                                  .run();
    ASSERT_EQ(convert.status, 0) << convert.err;
    const RunResult scp =
        Command(VRXSYNTH_BIN).options("--layout 40x2x9x512 -o").arg(dir_.path("in/disk.scp")).run();
    ASSERT_EQ(scp.status, 0) << scp.err;
  }

  // What an uninterrupted run of `writer` writes.
  const std::vector<uint8_t>& wholeOutput(const Writer& writer) {
    auto known = wholeOutputs_.find(writer.name);
    if (known != wholeOutputs_.end()) return known->second;
    const std::string path = dir_.path(std::string("whole") + writer.extension);
    const std::vector<std::string> words = writer.command(dir_, path);
    const RunResult run =
        Command(words[0]).args(std::vector<std::string>(words.begin() + 1, words.end())).run();
    EXPECT_EQ(run.status, 0) << writer.name << ": " << run.err;
    std::vector<uint8_t> bytes = bytesOf(path);
    std::filesystem::remove(path);
    return wholeOutputs_[writer.name] = std::move(bytes);
  }

  // Runs the case and checks how it ended, what the output's name holds
  // and that no temporary file is left; clears the output for the next.
  void check(const Case& c, Left left) {
    const std::string where = dir_.TempDir::path();
    const std::string name = c.output + c.writer.extension;
    const std::string output = dir_.path(name);
    const std::vector<uint8_t>& expected = wholeOutput(c.writer);
    if (c.oldFileThere) {
      ASSERT_TRUE(writeFile(output, kOld));
    }
    const TracedRun run =
        runInterrupted(c.writer.command(dir_, output), where, name, c.moment, c.signal, c.hangup);
    if (!run.traced) GTEST_SKIP() << "the system does not let the tests trace a program";
    const std::string context = std::string(c.writer.name) + ", " + strsignal(c.signal) +
                                " after " + c.moment.what + (c.oldFileThere ? "" : ", no old file");
    EXPECT_TRUE(run.sent) << context << ": the moment never came";
    if (c.hangup == Hangup::kIgnored) {
      EXPECT_EQ(run.exitStatus, 0) << context << (run.signaled ? ": ended by " : "")
                                   << (run.signaled ? strsignal(run.signal) : "");
    } else {
      EXPECT_TRUE(run.signaled) << context << ": exited with " << run.exitStatus;
      EXPECT_EQ(run.signal, c.signal) << context;
    }
    EXPECT_EQ(leftBehind(where, name), std::vector<std::string>()) << context;
    switch (left) {
      case Left::kOldFile:
        EXPECT_TRUE(bytesOf(output) == kOld) << context;
        break;
      case Left::kNewFile:
        EXPECT_TRUE(bytesOf(output) == expected) << context;
        break;
      case Left::kNothing:
        EXPECT_FALSE(std::filesystem::exists(output)) << context;
        break;
    }
    for (const std::string& left : leftBehind(where, name)) std::filesystem::remove(dir_.path(left));
    std::filesystem::remove(output);
  }

  const std::vector<uint8_t> kOld = std::vector<uint8_t>(1000, 0x5A);
  ScratchDir dir_;
  std::map<std::string, std::vector<uint8_t>> wholeOutputs_;
};

TEST_F(InterruptedWriteCli, NoTemporaryFileIsLeftAndTheOldFileIsKept) {
  for (const Writer* writer : {&kBrantor, &kUdi2Img, &kFlux2Vrx})
    for (const Moment& moment : kMoments)
      for (int signal : kSignals) check({*writer, "disk", true, moment, signal}, moment.left);
}

// nohup starts a program with SIGHUP ignored, so that it runs on after its
// terminal is closed: the write is finished then.
TEST_F(InterruptedWriteCli, AHangupIgnoredFromTheStartLetsTheWriteFinish) {
  for (const Writer* writer : {&kBrantor, &kUdi2Img, &kFlux2Vrx})
    check({*writer, "disk", true, kMoments[1], SIGHUP, Hangup::kIgnored}, Left::kNewFile);
}

// SIGPIPE and SIGXFSZ sent by another process end a tool as the
// interrupts do. (Raised by the tool's own write, they only make the write
// fail: see tool_safety_cli_test.cc.)
TEST_F(InterruptedWriteCli, APipeOrSizeSignalFromOutsideCleansUpAsAnInterrupt) {
  for (const Writer* writer : {&kUdi2Img, &kFlux2Vrx})
    for (const Moment& moment : kMoments)
      for (int signal : kWriteFaults) check({*writer, "disk", true, moment, signal}, moment.left);
}

// A name as long as a name can be still gets a temporary file beside it,
// its name cut short to fit: such a write is as safe as any.
TEST_F(InterruptedWriteCli, ANameAsLongAsANameCanBeGetsAShortTemporaryName) {
  const std::string name(251, 'd');  // and ".udi", ".img" or ".vrx": 255 bytes
  for (const Writer* writer : {&kBrantor, &kUdi2Img, &kFlux2Vrx}) {
    for (const Moment& moment : {kMoments[1], kMoments[3]}) {
      check({*writer, name, true, moment, SIGTERM}, moment.left);
      check({*writer, name, false, moment, SIGINT},
            moment.left == Left::kOldFile ? Left::kNothing : moment.left);
    }
  }
}

}  // namespace
}  // namespace brantor_tools
