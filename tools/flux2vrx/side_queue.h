// The sides of a conversion handed out to the threads that read them,
// whichever asks first, and taken back in their order by the one thread
// that writes. A thread that writes also reads when the next side to write
// is not ready, so the work balances itself whatever each side costs.
#ifndef TOOLS_FLUX2VRX_SIDE_QUEUE_H_
#define TOOLS_FLUX2VRX_SIDE_QUEUE_H_

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

namespace brantor_tools {

class SideQueue {
 public:
  // Sides 0 to `count` - 1, at most `slots` of them read and not yet
  // written at any time: the reader of side i uses slot i % slots.
  SideQueue(size_t count, size_t slots);

  // For a thread that only reads: the next side to read, waiting while
  // every slot is taken; none once every side is handed out or stop() was
  // called.
  std::optional<size_t> toRead();
  // Side `side`, handed out by toRead() or next(), is read.
  void read(size_t side);
  // No side is handed out any more.
  void stop();

  // For the thread that writes: write the next side in order, read one,
  // or end, every side being written (or stop() called and the next side
  // not read). Waits only when it can do none of these.
  struct Step {
    enum Kind { kWrite, kRead, kEnd } kind;
    size_t side;
  };
  Step next();
  // The side next() gave to write is written: its slot is free.
  void written();

 private:
  bool canHandOut() const;

  std::mutex lock_;
  std::condition_variable changed_;
  const size_t count_;
  const size_t slots_;
  size_t handedOut_ = 0;  // sides 0 .. handedOut_ - 1 went to a reader
  size_t written_ = 0;    // sides 0 .. written_ - 1 are written
  std::vector<bool> ready_;  // by slot: read, and not yet written
  bool stopped_ = false;
};

}  // namespace brantor_tools

#endif  // TOOLS_FLUX2VRX_SIDE_QUEUE_H_
