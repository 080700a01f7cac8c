#include "cli/signals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "input/capture_reader.h"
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

// Readers opened again and guards made inside guards must leave the
// program's handling in place once they are gone; a handler that points to
// itself would recurse until the process died.
TEST(SignalsDeathTest, ReopenedReadersAndNestedGuardsLeaveTheHandlingInPlace) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  const std::string other = dir.writeFile("other.vrx", std::vector<uint8_t>(page, 2));
  std::shared_ptr<const MappedFile> mapping = shrunkMapping(dir, 2 * page, 1, 0);
  ASSERT_NE(mapping, nullptr);
  EXPECT_EXIT(
      {
        installSignalHandling();
        {
          CaptureReader reader;
          if (!reader.open(other) || !reader.open(other)) std::_Exit(3);
          {
            MappedFile::FetchGuard nested;
            if (nested.active()) std::_Exit(4);
          }
          // The reader's guard still turns a lost page into a short read.
          uint8_t byte = 0;
          if (mapping->fetch(page, 1, &byte)) std::_Exit(5);
          if (reader.open(dir.file("none"))) std::_Exit(6);
        }
        volatile uint8_t lost = mapping->data()[page];
        static_cast<void>(lost);
      },
      ::testing::ExitedWithCode(1),
      "^Input file could not be read any more; no image was written.\n$");
}

}  // namespace
