// The file an interrupted run must not leave behind. A result is written
// under a temporary name and renamed over its own name once whole (or, where
// that cannot be, a new file is written under its own name). While such a
// file is named here, the signals that end a process from outside (SIGINT,
// SIGTERM, SIGHUP, and for the tools also SIGPIPE and SIGXFSZ) remove it
// before they end the process; the process then ends by the signal, as it
// would have without the handling. Only SIGKILL can leave the file behind.

#ifndef OUTPUT_INTERRUPTED_WRITE_H_
#define OUTPUT_INTERRUPTED_WRITE_H_

#include <signal.h>

// Installs the handlers for SIGINT, SIGTERM and SIGHUP, leaving alone any
// the process was started ignoring (as nohup does with SIGHUP).
void installInterruptCleanup();

// The same, and SIGPIPE and SIGXFSZ too. Sent by another process, they
// remove the file and end the process as the others do. Raised by one of
// the process's own writes (to a pipe or FIFO nobody reads any more, past
// the file size limit), they are let pass: the write fails with EPIPE or
// EFBIG, and the failure is reported and cleaned up as any other.
void installWriteFaultCleanup();

// Holds the handled signals back while alive, so that making a file and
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
// Removes the named file, if any, for a handler of another signal that
// ends the process. Async-signal-safe.
void removePendingFile();

#endif  // OUTPUT_INTERRUPTED_WRITE_H_
