#include "output/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "output/temporary_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::vector<uint8_t> kFirst(3000, 0x11);
const std::vector<uint8_t> kSecond(5000, 0x22);

std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t entriesIn(const std::string& directory) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

// Written through a link, the link's target is replaced whole, keeping its
// permission bits, and the link stays a link; nothing else is left.
TEST(ReplacingFileTest, ALinksTargetIsReplacedWholeKeepingItsMode) {
  TempDir dir;
  dir.makeDir("archive");
  const std::string target = dir.writeFile("archive/disk.vrx", std::string("old"));
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  fs::create_symlink(target, dir.file("link.vrx"));
  ReplacingFile out;
  ASSERT_TRUE(out.open(dir.file("link.vrx")));
  ASSERT_TRUE(out.write(kFirst, kSecond));
  EXPECT_EQ(contentOf(target), "old");  // nothing replaced before the commit
  ASSERT_TRUE(out.commit());
  EXPECT_EQ(contentOf(target), std::string(3000, 0x11) + std::string(5000, 0x22));
  EXPECT_TRUE(fs::is_symlink(dir.file("link.vrx")));
  struct stat status;
  ASSERT_EQ(::stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(entriesIn(dir.file("archive")), 1u);
}

// Dropped before its commit, nothing of it is left and the old file stays.
TEST(ReplacingFileTest, AFileNeverCommittedLeavesNothing) {
  TempDir dir;
  const std::string path = dir.writeFile("disk.vrx", std::string("old"));
  {
    ReplacingFile out;
    ASSERT_TRUE(out.open(path));
    ASSERT_TRUE(out.write(kFirst));
  }
  EXPECT_EQ(contentOf(path), "old");
  EXPECT_EQ(entriesIn(dir.path()), 1u);
  ReplacingFile nowhere;
  EXPECT_FALSE(nowhere.open(dir.file("no/such/dir/disk.vrx")));
  EXPECT_EQ(nowhere.error(), ENOENT);
}

// A name too long for ".NAME.partial-XXXXXX" is cut to fit, never inside
// a UTF-8 character.
TEST(TemporaryFileTest, ALongNameIsCutToFitOnACharacterBoundary) {
  TempDir dir;
  const std::string suffix = ".partial-XXXXXX";
  const std::string ascii(255, 'a');
  std::string utf8;  // "é" is two bytes: 127 of them and one byte over
  for (int i = 0; i < 127; ++i) utf8 += "\xC3\xA9";
  utf8 += "x";
  for (const std::string& name : {std::string("disk.udi"), ascii, utf8}) {
    SCOPED_TRACE(name.size());
    const std::string made = temporaryTemplateBeside(dir.file(name));
    const std::string base = fs::path(made).filename().string();
    EXPECT_LE(base.size(), 255u);
    ASSERT_EQ(base.substr(base.size() - suffix.size()), suffix);
    const std::string kept = base.substr(1, base.size() - 1 - suffix.size());
    EXPECT_EQ(name.compare(0, kept.size(), kept), 0);
    if (name == utf8) {
      EXPECT_NE(static_cast<unsigned char>(name[kept.size()]) & 0xC0, 0x80u);
    }
    std::string pattern = made;
    const int descriptor = createRemovedOnInterrupt(pattern);
    EXPECT_GE(descriptor, 0) << std::strerror(errno);
    if (descriptor >= 0) {
      ::close(descriptor);
      discardRemovedOnInterrupt(pattern);
    }
  }
  EXPECT_EQ(temporaryTemplateBeside("disk.udi"), "./.disk.udi" + suffix);
}

}  // namespace
