// A capture cut short after a tool has mapped and loaded it: the pages it
// then touches are gone. The tool must end with its message and status 2,
// having written nothing, on whichever thread touched them.
//
// The cut is made at a set moment, not after a guessed delay: the tool runs
// traced, stopping at every system call, and the capture is truncated while
// the tool is stopped just after it closed the file it had mapped.
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::ScratchDir;

struct CutRun {
  bool traced = false;  // false when the system refuses to trace
  bool cut = false;     // whether the moment came and the file was cut
  int exitStatus = -1;  // -1 when ended by a signal
  int signal = 0;
};

bool mapsFile(pid_t child, const std::string& path) {
  std::ifstream maps("/proc/" + std::to_string(child) + "/maps");
  const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  return text.find(path) != std::string::npos;
}

// Whether the program holds `path` open (a mapping alone does not count).
bool holdsOpen(pid_t child, const std::string& path) {
  std::error_code error;
  const std::string fds = "/proc/" + std::to_string(child) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    if (std::filesystem::read_symlink(entry.path(), error) == path) return true;
  }
  return false;
}

// Runs `words` with standard error to `errPath`, and cuts `capture` to
// nothing once the program has closed it while it still maps it. (A
// mapping holds the file open for the system, so no inotify close event
// comes until it goes: the program's descriptors are looked at instead.)
CutRun runCuttingCapture(std::vector<std::string> words, const std::string& capture,
                         const std::string& errPath) {
  CutRun run;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    // Only async-signal-safe calls between fork and exec.
    const int null = ::open("/dev/null", O_RDWR);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (null < 0 || err < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(err, 2) < 0)
      ::_exit(127);
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return run;
  run.traced = true;
  ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  bool mapped = false;
  int pass = 0;
  for (;;) {
    // Once the file is cut, the program runs on untraced to its end.
    ::ptrace(run.cut ? PTRACE_DETACH : PTRACE_SYSCALL, child, nullptr, pass);
    pass = 0;
    if (::waitpid(child, &status, 0) != child) break;
    if (WIFEXITED(status)) {
      run.exitStatus = WEXITSTATUS(status);
      break;
    }
    if (WIFSIGNALED(status)) {
      run.signal = WTERMSIG(status);
      break;
    }
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      pass = WSTOPSIG(status);  // a signal for the program
      continue;
    }
    if (run.cut) continue;
    // Mapped and no longer open: the capture is loaded.
    if (mapped && !holdsOpen(child, capture) && mapsFile(child, capture)) {
      run.cut = ::truncate(capture.c_str(), 0) == 0;
    } else {
      mapped = mapped || mapsFile(child, capture);
    }
  }
  return run;
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each tool that maps what it reads: flux2img through the program's loader,
// the others through their own reading of a file.
TEST(LostPagesCli, AToolEndsWithAMessageWhenWhatItMappedIsCutShort) {
  ScratchDir dir;
  tool_tests::synthesizeDisk(dir, "--layout 10x2x9x512 --revs 3");
  const tool_tests::RunResult udi = tool_tests::Command(BRANTOR_BIN)
                                        .arg("-O").arg(dir.path("disk.udi")).arg(dir.path("disk.vrx"))
                                        .run();
  ASSERT_EQ(udi.status, 0) << udi.err;
  struct Case {
    const char* tool;
    std::string program;
    std::string input;
    bool writes;  // whether it would write out.img
  };
  const std::vector<Case> cases = {
      {"flux2img", FLUX2IMG_BIN, "disk.vrx", true},
      {"vrxinspect", VRXINSPECT_BIN, "disk.vrx", false},
      {"udi2img", UDI2IMG_BIN, "disk.udi", true},
      {"udiinspect", UDIINSPECT_BIN, "disk.udi", false},
  };
  const std::string out = dir.path("out.img");
  const std::string err = dir.path("err.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    const std::string input = dir.path("cut-" + c.input);
    std::filesystem::copy_file(dir.path(c.input), input,
                               std::filesystem::copy_options::overwrite_existing);
    std::vector<std::string> words = {c.program};
    if (c.writes) words.insert(words.end(), {"-o", out});
    words.push_back(input);
    const CutRun run = runCuttingCapture(words, input, err);
    if (!run.traced) GTEST_SKIP() << "the system does not let the tests trace a program";
    ASSERT_TRUE(run.cut) << "the file was never mapped and closed";
    EXPECT_EQ(run.signal, 0) << "ended by " << strsignal(run.signal);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(contents(err), std::string(c.tool) + ": cannot read " + input +
                                 ": it was cut short while read\n");
    EXPECT_FALSE(std::filesystem::exists(out));
    for (const auto& entry : std::filesystem::directory_iterator(dir.TempDir::path()))
      EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos)
          << entry.path();
  }
}

}  // namespace
}  // namespace brantor_tools
