#include "flux2vrx/background_job.h"

#include <system_error>
#include <utility>

#include "output/interrupted_write.h"

namespace brantor_tools {

BackgroundJob::BackgroundJob() {
  // An interrupt is for the main thread, which knows what file is being
  // written: taken by this one between the file's creation and its naming,
  // it would leave the file behind. The thread starts with interrupts held
  // and keeps them so.
  const InterruptsHeld held;
  try {
    thread_ = std::thread([this] { serve(); });
  } catch (const std::system_error&) {
    // No thread: start() runs each job itself.
  }
}

BackgroundJob::~BackgroundJob() {
  if (!thread_.joinable()) return;
  {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return !running_; });
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundJob::start(std::function<void()> job) {
  if (!thread_.joinable()) {
    try {
      job();
    } catch (...) {
      thrown_ = std::current_exception();
    }
    return;
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    job_ = std::move(job);
    running_ = true;
  }
  changed_.notify_all();
}

void BackgroundJob::wait() {
  {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return !running_; });
  }
  if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
}

void BackgroundJob::serve() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    changed_.wait(hold, [this] { return running_ || ending_; });
    if (ending_) return;
    std::function<void()> job = std::move(job_);
    hold.unlock();
    std::exception_ptr thrown;
    try {
      job();
    } catch (...) {
      thrown = std::current_exception();
    }
    hold.lock();
    thrown_ = thrown;
    running_ = false;
    changed_.notify_all();
  }
}

}  // namespace brantor_tools
