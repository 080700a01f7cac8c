/*
 * Two counters under one mutex drive the queue: written_ never passes handedOut_, and the gap
 * between them stays within slots_. Reading threads loop over toRead() and read(); the writing
 * thread loops over next(), answering a read step with read() and a write step with written().
 * Both kinds wait on one condition variable, so read(), written() and stop() wake everyone.
 */
#include "flux2vrx/side_queue.h"

#include <cassert>

namespace brantor_tools {

SideQueue::SideQueue(size_t count, size_t slots) : count_(count), slots_(slots), ready_(slots, false) {
  assert(slots > 0);
}

bool SideQueue::canHandOut() const {
  // With 3 slots and side 0 written, side 3 may go out; side 4 must wait, as it shares slot 1 with
  // side 1.
  return !stopped_ && handedOut_ < count_ && handedOut_ < written_ + slots_;
}

std::optional<size_t> SideQueue::toRead() {
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [this] { return canHandOut() || stopped_ || handedOut_ >= count_; });
  if (!canHandOut()) return std::nullopt;
  return handedOut_++;
}

void SideQueue::read(size_t side) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    ready_[side % slots_] = true;
  }
  changed_.notify_all();
}

void SideQueue::stop() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    stopped_ = true;
  }
  changed_.notify_all();
}

SideQueue::Step SideQueue::next() {
  std::unique_lock<std::mutex> hold(lock_);
  if (written_ >= count_) return {Step::kEnd, count_};
  changed_.wait(hold, [this] { return ready_[written_ % slots_] || canHandOut() || stopped_; });
  if (ready_[written_ % slots_]) return {Step::kWrite, written_};
  if (canHandOut()) return {Step::kRead, handedOut_++};
  return {Step::kEnd, written_};  // stopped, and the next side will not come
}

void SideQueue::written() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    ready_[written_ % slots_] = false;
    ++written_;
  }
  changed_.notify_all();
}

}  // namespace brantor_tools
