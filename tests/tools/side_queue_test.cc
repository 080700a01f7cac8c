// flux2vrx's queue of sides: a reading thread and the writing thread share
// the sides, and the writer takes them back in order, however long each
// takes to read, with never more read and unwritten than there are slots.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "flux2vrx/side_queue.h"

namespace brantor_tools {
namespace {

TEST(SideQueue, HandsEverySideOutOnceAndTakesThemBackInOrder) {
  constexpr size_t kSides = 300, kSlots = 4;
  SideQueue queue(kSides, kSlots);
  std::vector<std::atomic<int>> readCount(kSides);
  std::atomic<size_t> outstanding{0}, mostOutstanding{0};
  // Sides whose number says so take a while: the other thread overtakes.
  const auto readSide = [&](size_t side) {
    const size_t now = ++outstanding;
    size_t most = mostOutstanding.load();
    while (now > most && !mostOutstanding.compare_exchange_weak(most, now)) {
    }
    if (side % 7 == 3) std::this_thread::sleep_for(std::chrono::microseconds(200));
    ++readCount[side];
    queue.read(side);
  };
  std::thread reader([&] {
    while (const std::optional<size_t> side = queue.toRead()) readSide(*side);
  });
  std::vector<size_t> written;
  size_t readHere = 0;
  for (;;) {
    const SideQueue::Step step = queue.next();
    if (step.kind == SideQueue::Step::kEnd) break;
    if (step.kind == SideQueue::Step::kRead) {
      readSide(step.side);
      ++readHere;
      continue;
    }
    written.push_back(step.side);
    --outstanding;
    queue.written();
  }
  reader.join();
  ASSERT_EQ(written.size(), kSides);
  for (size_t i = 0; i < kSides; ++i) {
    EXPECT_EQ(written[i], i);
    EXPECT_EQ(readCount[i].load(), 1) << i;
  }
  EXPECT_LE(mostOutstanding.load(), kSlots);
  EXPECT_GT(readHere, 0u) << "the writer reads when the next side is not ready";
}

TEST(SideQueue, StoppingEndsTheReaderAndTheWriterAtTheFirstMissingSide) {
  SideQueue queue(10, 3);
  // The reader takes side 0 and never reads it (it failed), then stops
  // the queue: the writer must not wait for it for ever.
  ASSERT_EQ(queue.toRead(), std::optional<size_t>(0));
  queue.stop();
  EXPECT_EQ(queue.toRead(), std::nullopt);
  EXPECT_EQ(queue.next().kind, SideQueue::Step::kEnd);
}

}  // namespace
}  // namespace brantor_tools
