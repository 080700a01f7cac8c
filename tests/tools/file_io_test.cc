// Whole-file reads stop at the limit of what they expect, however large the
// file says it is.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "support/temp_dir.h"

namespace brantor_tools {
namespace {

constexpr FileKind kSmallThing{"small thing", 100};

TEST(ReadFile, TakesAFileUpToItsKindsLimitAndNotAByteMore) {
  TempDir dir;
  for (size_t size : {size_t{0}, size_t{1}, size_t{99}, size_t{100}}) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    std::vector<uint8_t> read;
    EXPECT_TRUE(readFile(dir.writeFile("f", bytes), read, kSmallThing)) << size;
    EXPECT_EQ(read, bytes) << size;
  }
  testing::internal::CaptureStderr();
  std::vector<uint8_t> read;
  EXPECT_FALSE(readFile(dir.writeFile("f", std::vector<uint8_t>(101)), read, kSmallThing));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "cannot read " + dir.file("f") +
                ": 101 bytes is more than any small thing holds (at most 100 bytes)\n");
}

// Files under /proc give their size as 0 and hold more: they are read to
// their end all the same, and held to the limit while read.
TEST(ReadFile, ReadsToTheEndWhateverTheSizeGiven) {
  std::vector<uint8_t> read;
  ASSERT_TRUE(readFile("/proc/self/status", read));
  const std::string text(read.begin(), read.end());
  EXPECT_EQ(text.rfind("Name:", 0), 0u) << text;
  EXPECT_NE(text.find("\nPid:"), std::string::npos) << text;
  EXPECT_EQ(text.back(), '\n');

  testing::internal::CaptureStderr();
  EXPECT_FALSE(readFile("/proc/self/status", read, kSmallThing));
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "it grew while read and now is more than any small thing holds"),
            std::string::npos);
}

}  // namespace
}  // namespace brantor_tools
