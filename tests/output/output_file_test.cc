#include "output/output_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "output/udi_test_util.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::vector<uint8_t> kImage(5000, 0x5A);

std::string contentOf(const std::string& path) {
  std::vector<uint8_t> bytes = readFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> namesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

mode_t permissionsOf(const std::string& path) {
  struct stat status;
  EXPECT_EQ(stat(path.c_str(), &status), 0);
  return status.st_mode & 07777;
}

// writeWholeFile in a child whose files may not grow past `limit` bytes,
// as on a full disk. Returns the child's result.
WriteResult writeWithFileSizeLimit(const std::string& fileName, rlim_t limit) {
  pid_t child = fork();
  if (child == 0) {
    struct rlimit fileSize = {limit, limit};
    setrlimit(RLIMIT_FSIZE, &fileSize);
    signal(SIGXFSZ, SIG_IGN);
    _exit(static_cast<int>(writeWholeFile(fileName, kImage)));
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  return static_cast<WriteResult>(WEXITSTATUS(status));
}

TEST(OutputFileTest, ANewFileGetsTheUsualPermissionsAndNoTemporaryIsLeft) {
  TempDir dir;
  const std::string image = dir.file("disk.udi");
  const mode_t mask = umask(022);
  EXPECT_EQ(writeWholeFile(image, kImage), WriteResult::kWritten);
  umask(mask);
  EXPECT_EQ(readFileBytes(image), kImage);
  EXPECT_EQ(permissionsOf(image), 0644u);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"disk.udi"});
}

TEST(OutputFileTest, AReplacedFileKeepsItsPermissions) {
  TempDir dir;
  const std::string image = dir.writeFile("disk.udi", std::string("old image"));
  ASSERT_EQ(chmod(image.c_str(), 0640), 0);
  EXPECT_EQ(writeWholeFile(image, kImage), WriteResult::kWritten);
  EXPECT_EQ(readFileBytes(image), kImage);
  EXPECT_EQ(permissionsOf(image), 0640u);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"disk.udi"});
}

TEST(OutputFileTest, ASymbolicLinkStaysAndItsTargetIsReplaced) {
  TempDir dir;
  const std::string archive = dir.makeDir("archive");
  const std::string target = dir.writeFile("archive/disk.udi", std::string("old image"));
  const std::string link = dir.file("latest.udi");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(writeWholeFile(link, kImage), WriteResult::kWritten);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readFileBytes(target), kImage);
  EXPECT_EQ(namesIn(archive), std::vector<std::string>{"disk.udi"});
}

TEST(OutputFileTest, AFailedWriteLeavesTheOldImageWhole) {
  TempDir dir;
  const std::string image = dir.writeFile("disk.udi", std::string("old image"));
  EXPECT_EQ(writeWithFileSizeLimit(image, 1024), WriteResult::kWriteFailed);
  EXPECT_EQ(contentOf(image), "old image");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"disk.udi"});

  // Without an old image, nothing is left at all.
  const std::string fresh = dir.file("fresh.udi");
  EXPECT_EQ(writeWithFileSizeLimit(fresh, 1024), WriteResult::kWriteFailed);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"disk.udi"});
}

TEST(OutputFileTest, NamesThatCannotBeCreated) {
  TempDir dir;
  EXPECT_EQ(writeWholeFile(dir.file("missing/disk.udi"), kImage), WriteResult::kCannotCreate);
  EXPECT_EQ(writeWholeFile(dir.path(), kImage), WriteResult::kCannotCreate);
  EXPECT_TRUE(namesIn(dir.path()).empty());
}

TEST(OutputFileTest, AFileThatMayNotBeWrittenIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind root";
  TempDir dir;
  const std::string image = dir.writeFile("disk.udi", std::string("kept image"));
  ASSERT_EQ(chmod(image.c_str(), 0444), 0);
  EXPECT_EQ(writeWholeFile(image, kImage), WriteResult::kCannotCreate);
  EXPECT_EQ(contentOf(image), "kept image");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"disk.udi"});
}

TEST(OutputFileTest, WhenNoTemporaryCanBeMadeTheFileIsWrittenInPlace) {
  TempDir dir;
  // A name so long that the hidden temporary name beside it is too long.
  const std::string image = dir.writeFile(std::string(250, 'd'), std::string("old image"));
  EXPECT_EQ(writeWholeFile(image, kImage), WriteResult::kWritten);
  EXPECT_EQ(readFileBytes(image), kImage);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{std::string(250, 'd')});
}

}  // namespace
