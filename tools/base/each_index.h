// Independent pieces of work shared out to threads.
#ifndef TOOLS_BASE_EACH_INDEX_H_
#define TOOLS_BASE_EACH_INDEX_H_

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "base/processors.h"

namespace brantor_tools {

// Calls `work(i)` for every i below `count`, on as many threads as the
// process has processors (within `most`), each taking the next i not yet
// taken. `work` must change only what belongs to its i. Should a thread
// fail to start, the others do its share; an exception in `work` is passed
// on to the caller once every thread has ended.
template <typename Work>
void forEachIndex(size_t count, size_t most, const Work& work) {
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  const auto takeTurns = [&] {
    try {
      for (size_t i = next++; i < count; i = next++) work(i);
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failureLock);
      if (!failure) failure = std::current_exception();
      next = count;  // the others stop too
    }
  };
  const size_t wanted = std::min<size_t>({processorsToUse(), most, count});
  std::vector<std::thread> others;
  for (size_t t = 1; t < wanted; ++t) {
    try {
      others.emplace_back(takeTurns);
    } catch (const std::system_error&) {
      break;
    }
  }
  takeTurns();
  for (std::thread& other : others) other.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace brantor_tools

#endif  // TOOLS_BASE_EACH_INDEX_H_
