#include "cli/signals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "input/mapped_file.h"
#include "support/shrunk_mapping.h"
#include "support/temp_dir.h"

namespace {

// A capture that shrinks after loading: reading its lost pages ends the run
// with a message, not a crash.
TEST(SignalsDeathTest, AnInputLostAfterLoadingEndsTheRunCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  std::shared_ptr<const MappedFile> mapping = shrunkMapping(dir, 2 * page, 1, 0);
  ASSERT_NE(mapping, nullptr);
  EXPECT_EXIT(
      {
        installSignalHandling();
        volatile uint8_t lost = mapping->data()[page];
        static_cast<void>(lost);
      },
      ::testing::ExitedWithCode(1),
      "^Input file could not be read any more; no image was written.\n$");
  // Also while a loader guards its own reads: a fault outside them goes on
  // to the program's handling.
  EXPECT_EXIT(
      {
        installSignalHandling();
        MappedFile::FetchGuard guard;
        volatile uint8_t lost = mapping->data()[page];
        static_cast<void>(lost);
      },
      ::testing::ExitedWithCode(1),
      "^Input file could not be read any more; no image was written.\n$");
}

}  // namespace
