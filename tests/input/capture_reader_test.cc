#include "input/capture_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "input/mapped_file.h"
#include "support/shrunk_mapping.h"
#include "support/temp_dir.h"

namespace {

// One step of reading: a copy of n bytes or n bytes taken as intervals.
struct Step {
  bool take;
  uint64_t n;
};

// What a sequence of steps gave: each result and the bytes delivered.
std::vector<std::string> readAll(CaptureReader& reader, const std::vector<Step>& steps) {
  std::vector<std::string> seen;
  for (const Step& step : steps) {
    std::string got;
    bool ok;
    if (step.take) {
      FluxIntervals intervals;
      ok = reader.take(step.n, intervals);
      got.assign(intervals.begin(), intervals.end());
    } else {
      got.resize(step.n < 64 ? step.n : 0);
      ok = step.n < 64 && reader.read(got.data(), step.n);
    }
    seen.push_back((ok ? "ok " : "short ") + (ok ? got : "") + " left " +
                   std::to_string(reader.bytesLeft()));
  }
  return seen;
}

TEST(CaptureReaderTest, MappedAndPlainReadsDeliverTheSame) {
  TempDir dir;
  const std::string file = dir.writeFile("capture.vrx", std::string("0123456789abcdefghij"));
  const std::vector<std::vector<Step>> cases = {
      {{false, 4}, {true, 6}, {false, 0}, {true, 0}, {true, 10}, {false, 1}},
      {{true, 21}, {false, 4}},          // a take larger than the file
      {{false, 11}, {false, 11}},        // a read running past the end
      {{true, 1ull << 40}, {true, 20}},  // a claim no file holds: nothing sized by it
      {{false, 20}, {true, 0}, {false, 0}},
  };
  for (const auto& steps : cases) {
    CaptureReader mapped, plain(false);
    ASSERT_TRUE(mapped.open(file));
    ASSERT_TRUE(plain.open(file));
    EXPECT_EQ(readAll(mapped, steps), readAll(plain, steps));
  }
  CaptureReader missing;
  EXPECT_FALSE(missing.open(dir.file("missing.vrx")));
}

TEST(CaptureReaderTest, TakenIntervalsOutliveTheReader) {
  TempDir dir;
  const std::string file = dir.writeFile("capture.vrx", std::string("VRX0 and intervals"));
  FluxIntervals intervals;
  {
    CaptureReader reader;
    ASSERT_TRUE(reader.open(file));
    ASSERT_TRUE(reader.read(nullptr, 0));
    char header[4];
    ASSERT_TRUE(reader.read(header, 4));
    ASSERT_TRUE(reader.take(14, intervals));
  }
  EXPECT_EQ(std::string(intervals.begin(), intervals.end()), " and intervals");
}

// A file cut short after it was mapped: its lost pages cannot be read, and
// fetch says so instead of the process dying of SIGBUS.
TEST(MappedFileTest, PagesLostAfterMappingAreAShortRead) {
  TempDir dir;
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  std::shared_ptr<const MappedFile> mapping = shrunkMapping(dir, 3 * page, 7, page);
  ASSERT_NE(mapping, nullptr);

  MappedFile::FetchGuard guard;
  std::vector<uint8_t> copy(page);
  EXPECT_TRUE(mapping->fetch(0, page, copy.data()));
  EXPECT_FALSE(mapping->fetch(page - 1, 2, copy.data()));
  EXPECT_FALSE(mapping->fetch(2 * page, page, copy.data()));
  copy.assign(page, 0);
  EXPECT_TRUE(mapping->fetch(100, 10, copy.data())) << "a fault does not spoil later fetches";
  EXPECT_EQ(copy[0], 7);
  EXPECT_EQ(copy[9], 7);
}

TEST(MappedFileTest, AnEmptyFileIsNotMapped) {
  TempDir dir;
  const std::string path = dir.writeFile("empty.vrx", std::string());
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(MappedFile::map(fileno(file), 0), nullptr);
  std::fclose(file);
}

}  // namespace
