// The file an interrupted run must not leave behind. An image is written
// under a temporary name and renamed over its own name once whole (or, where
// that cannot be, a new image is written under its own name). While such a
// file is named here, SIGINT, SIGTERM and SIGHUP remove it before they end
// the process; the process then ends by the signal, as it would have
// without the handling. Only SIGKILL can leave the file behind.

#ifndef OUTPUT_INTERRUPTED_WRITE_H_
#define OUTPUT_INTERRUPTED_WRITE_H_

#include <signal.h>

// Installs the handlers for the three signals, leaving alone any the
// process was started ignoring (as nohup does with SIGHUP).
void installInterruptCleanup();

// Holds the three signals back while alive, so that making a file and
// naming it here, or renaming it and forgetting it, are one step as far as
// an interrupt is concerned. A signal held back arrives when it goes.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Names the file an interrupt removes, replacing any named before. A path
// too long for the handler's fixed buffer is not named (and so not removed).
void removeOnInterrupt(const char* path);
// Forgets the file: it was renamed, or is complete, or was removed.
void keepOnInterrupt();

#endif  // OUTPUT_INTERRUPTED_WRITE_H_
