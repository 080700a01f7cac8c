// Paths that name no file a tool can read: every tool refuses them with a
// message and status 2, reads nothing from them and writes nothing. A
// directory once ended the tools with an uncaught exception, and /dev/zero
// filled the memory.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "support/unprivileged.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::Command;
using tool_tests::RunResult;
using tool_tests::ScratchDir;

struct Tool {
  const char* name;  // the program, then what it reads if it reads more than one thing
  FileKind kind;  // what it expects at the path
  // The command that reads `path` and would write `out`, if anything.
  std::function<Command(const std::string& path, const std::string& out)> command;
};

std::string programOf(const Tool& tool) {
  const std::string name = tool.name;
  return name.substr(0, name.find(' '));
}

const std::vector<Tool>& tools() {
  static const std::vector<Tool> all = {
      {"vrxinspect", kCaptureFile,
       [](const std::string& path, const std::string& out) {
         return Command(VRXINSPECT_BIN).arg("--histogram").arg(out).arg(path);
       }},
      {"udiinspect", kUdiFile,
       [](const std::string& path, const std::string& out) {
         return Command(UDIINSPECT_BIN).arg("--map").arg(out).arg(path);
       }},
      {"udi2img", kUdiFile,
       [](const std::string& path, const std::string& out) {
         return Command(UDI2IMG_BIN).arg("-o").arg(out).arg(path);
       }},
      {"vrxsynth --image", kSectorImageFile,
       [](const std::string& path, const std::string& out) {
         return Command(VRXSYNTH_BIN).options("--layout 2x2x9x512 --image").arg(path).arg("-o").arg(out);
       }},
  };
  return all;
}

struct PathCase {
  const char* what;
  std::function<std::string(const ScratchDir&, const Tool&)> make;
  const char* message;
};

std::string sparseFile(const ScratchDir& dir, uint64_t size) {
  const std::string path = dir.path("huge");
  EXPECT_EQ(::truncate(dir.writeFile("huge", std::string()).c_str(), static_cast<off_t>(size)), 0);
  return path;
}

const std::vector<PathCase>& pathCases() {
  static const std::vector<PathCase> all = {
      {"a directory", [](const ScratchDir& dir, const Tool&) { return dir.makeDir("folder"); },
       "it is a directory, not a"},
      {"a device", [](const ScratchDir&, const Tool&) { return std::string("/dev/zero"); },
       "it is a device, pipe or socket, not a"},
      {"a pipe without a writer",
       [](const ScratchDir& dir, const Tool&) {
         const std::string path = dir.path("pipe");
         EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
         return path;
       },
       "it is a device, pipe or socket, not a"},
      {"a file one byte larger than its kind can be",
       [](const ScratchDir& dir, const Tool& tool) { return sparseFile(dir, tool.kind.maxBytes + 1); },
       "bytes is more than any"},
      {"no file", [](const ScratchDir& dir, const Tool&) { return dir.path("none"); },
       "No such file or directory"},
  };
  return all;
}

TEST(UnusablePathsCli, EveryToolRefusesWhatItCannotRead) {
  for (const Tool& tool : tools()) {
    for (const PathCase& c : pathCases()) {
      ScratchDir dir;
      const std::string out = dir.path("out.img");
      const RunResult r = tool.command(c.make(dir, tool), out).run();
      const std::string context = std::string(tool.name) + ", " + c.what + ": " + r.err;
      EXPECT_EQ(r.status, 2) << context;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << context;
      EXPECT_EQ(r.err.rfind(programOf(tool) + ": cannot ", 0), 0u) << context;
      EXPECT_EQ(r.out, "") << context;
      EXPECT_FALSE(std::filesystem::exists(out)) << context;
    }
  }
}

// As root every file is readable, so the file is read as another user.
TEST(UnusablePathsCli, EveryToolRefusesAFileItMayNotRead) {
  ScratchDir dir;
  ASSERT_EQ(::chmod(dir.TempDir::path().c_str(), 0711), 0);  // the other user may pass through
  const std::string locked = dir.writeFile("locked", std::vector<uint8_t>(4096, 0));
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  // A build under a folder only its owner may enter (mktemp -d makes one)
  // keeps the tools out of the other user's reach: nothing to learn then.
  constexpr int kToolsOutOfReach = 3;
  if (runUnprivileged([] { return ::access(VRXINSPECT_BIN, X_OK) == 0 ? 0 : kToolsOutOfReach; }) ==
      kToolsOutOfReach)
    GTEST_SKIP() << "the tools cannot be run as another user from this build folder";
  for (const Tool& tool : tools()) {
    const int status = runUnprivileged([&] {
      const RunResult r = tool.command(locked, dir.path("out.img")).run();
      // The child reports what it saw through its status only.
      const bool said = r.err == programOf(tool) + ": cannot open " + locked + ": Permission denied\n";
      return said ? r.status : 100 + r.status;
    });
    EXPECT_EQ(status, 2) << tool.name << " (100 + status when the message was missing)";
  }
}

}  // namespace
}  // namespace brantor_tools
