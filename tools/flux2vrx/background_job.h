// A second thread that runs one job at a time for the thread that owns it,
// kept for the whole run: starting a thread for each job would cost more,
// in the kernel and in fresh memory, than a small job takes.
#ifndef TOOLS_FLUX2VRX_BACKGROUND_JOB_H_
#define TOOLS_FLUX2VRX_BACKGROUND_JOB_H_

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace brantor_tools {

class BackgroundJob {
 public:
  // Starts the thread. Where none can be started, each job runs in start()
  // itself: slower, never different.
  BackgroundJob();
  // Waits for the job running, if any, and ends the thread.
  ~BackgroundJob();
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  // Runs `job` on the thread. REQUIRES: no job is running (wait() was
  // called since the last start()).
  void start(std::function<void()> job);
  // Returns once the job started last is done, rethrowing what it threw.
  // Returns at once when there is none.
  void wait();

 private:
  void serve();

  std::mutex lock_;
  std::condition_variable changed_;
  std::function<void()> job_;
  bool running_ = false;
  bool ending_ = false;
  std::exception_ptr thrown_;
  std::thread thread_;
};

}  // namespace brantor_tools

#endif  // TOOLS_FLUX2VRX_BACKGROUND_JOB_H_
