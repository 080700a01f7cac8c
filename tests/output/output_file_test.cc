#include "output/output_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "output/udi_test_util.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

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

// `size` bytes of a pattern, beginning at a disk block boundary (so that
// they can go straight to the disk) or `offset` bytes past one.
class BlockAlignedBytes {
 public:
  BlockAlignedBytes(size_t size, size_t offset) : buffer_(size + offset + kDiskBlockAlignment) {
    const auto address = reinterpret_cast<uintptr_t>(buffer_.data());
    const size_t start =
        (kDiskBlockAlignment - address % kDiskBlockAlignment) % kDiskBlockAlignment + offset;
    for (size_t i = 0; i < buffer_.size(); ++i) buffer_[i] = static_cast<uint8_t>(i * 7 + i / 4099);
    bytes_ = std::span<const uint8_t>(buffer_.data() + start, size);
  }
  std::span<const uint8_t> bytes() const { return bytes_; }
  std::vector<uint8_t> copy() const { return {bytes_.begin(), bytes_.end()}; }

 private:
  std::vector<uint8_t> buffer_;
  std::span<const uint8_t> bytes_;
};

// writeWholeFile in a child whose files may not grow past `limit` bytes,
// as on a full disk. Returns the child's result.
WriteResult writeWithFileSizeLimit(const std::string& fileName, rlim_t limit,
                                   std::span<const uint8_t> bytes = kImage) {
  pid_t child = fork();
  if (child == 0) {
    struct rlimit fileSize = {limit, limit};
    setrlimit(RLIMIT_FSIZE, &fileSize);
    signal(SIGXFSZ, SIG_IGN);
    _exit(static_cast<int>(writeWholeFile(fileName, bytes)));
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

// Bytes at a block boundary go to the disk without the page cache, all but
// the last part block; the file must read back the same whatever the size.
TEST(OutputFileTest, ImagesWrittenStraightToTheDiskReadBackWhole) {
  TempDir dir;
  const std::string image = dir.writeFile("disk.udi", std::string("old image"));
  for (size_t offset : {size_t{0}, size_t{16}}) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{511}, size_t{512}, size_t{4096},
                        size_t{4096 + 37}, size_t{1} << 20, (size_t{1} << 20) + 4095}) {
      SCOPED_TRACE("size " + std::to_string(size) + ", offset " + std::to_string(offset));
      const BlockAlignedBytes bytes(size, offset);
      ASSERT_EQ(writeWholeFile(image, bytes.bytes()), WriteResult::kWritten);
      EXPECT_EQ(readFileBytes(image), bytes.copy());
      EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"disk.udi"});
    }
  }
}

TEST(OutputFileTest, AFailedWriteStraightToTheDiskLeavesTheOldImageWhole) {
  TempDir dir;
  const std::string image = dir.writeFile("disk.udi", std::string("old image"));
  const BlockAlignedBytes bytes(64 * 1024 + 100, 0);
  EXPECT_EQ(writeWithFileSizeLimit(image, 16 * 1024, bytes.bytes()), WriteResult::kWriteFailed);
  EXPECT_EQ(contentOf(image), "old image");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"disk.udi"});
  // A limit that only the last part block passes.
  EXPECT_EQ(writeWithFileSizeLimit(image, 64 * 1024 + 50, bytes.bytes()),
            WriteResult::kWriteFailed);
  EXPECT_EQ(contentOf(image), "old image");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"disk.udi"});
}

TEST(OutputFileTest, NamesThatCannotBeCreated) {
  TempDir dir;
  EXPECT_EQ(writeWholeFile(dir.file("missing/disk.udi"), kImage), WriteResult::kCannotCreate);
  EXPECT_EQ(writeWholeFile(dir.path(), kImage), WriteResult::kCannotCreate);
  EXPECT_TRUE(namesIn(dir.path()).empty());
}

TEST(OutputFileTest, AFileThatMayNotBeWrittenIsNotReplaced) {
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  const std::string image = dir.writeFile("disk.udi", std::string("kept image"));
  ASSERT_EQ(chmod(image.c_str(), 0444), 0);
  const int result =
      runUnprivileged([&] { return static_cast<int>(writeWholeFile(image, kImage)); });
  EXPECT_EQ(result, static_cast<int>(WriteResult::kCannotCreate));
  EXPECT_EQ(contentOf(image), "kept image");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"disk.udi"});
}

// A shared folder where only the image belongs to the user: no temporary
// file can be made beside it, so it is overwritten in place. A failed write
// (here a file size limit of 40 blocks) must leave the old bytes as they
// were, and a good one must leave the whole new image.
TEST(OutputFileTest, AnImageInAFolderThatRefusesNewFilesIsKeptOnFailure) {
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string folder = dir.makeDir("shared");
  const std::string old = "twenty bytes of old.";
  const std::string image = dir.writeFile("shared/disk.udi", old);
  ASSERT_TRUE(giveToUnprivilegedUser(image));
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  const std::vector<uint8_t> large(64 * 1024, 0xA5);
  const rlim_t fortyBlocks = 40 * 512;

  for (const std::vector<uint8_t>* bytes : {&large, &kImage}) {
    const int result = runUnprivileged([&] {
      struct rlimit fileSize = {fortyBlocks, fortyBlocks};
      setrlimit(RLIMIT_FSIZE, &fileSize);
      signal(SIGXFSZ, SIG_IGN);
      return static_cast<int>(writeWholeFile(image, *bytes));
    });
    if (bytes == &large) {
      EXPECT_EQ(result, static_cast<int>(WriteResult::kWriteFailed));
      EXPECT_EQ(contentOf(image), old);
    } else {
      EXPECT_EQ(result, static_cast<int>(WriteResult::kWritten));
      EXPECT_EQ(readFileBytes(image), kImage);
    }
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"disk.udi"});
  }
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
}

TEST(OutputFileTest, WhenNoTemporaryCanBeMadeTheFileIsWrittenInPlace) {
  TempDir dir;
  // A name so long that the hidden temporary name beside it is too long.
  const std::string name(250, 'd');
  const std::string image = dir.writeFile(name, std::string("old image"));
  EXPECT_EQ(writeWholeFile(image, kImage), WriteResult::kWritten);
  EXPECT_EQ(readFileBytes(image), kImage);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{name});

  // A failed write there keeps the old image; a new file is not left behind.
  dir.writeFile(name, std::string("old image"));
  EXPECT_EQ(writeWithFileSizeLimit(image, 1024), WriteResult::kWriteFailed);
  EXPECT_EQ(contentOf(image), "old image");
  const std::string fresh(251, 'e');
  EXPECT_EQ(writeWithFileSizeLimit(dir.file(fresh), 1024), WriteResult::kWriteFailed);
  EXPECT_EQ(writeWholeFile(dir.file(fresh), kImage), WriteResult::kWritten);
  EXPECT_EQ(readFileBytes(dir.file(fresh)), kImage);
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{name, fresh}));
}

}  // namespace
