#include "output/interrupted_write.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kWriteFaults[] = {SIGPIPE, SIGXFSZ};

// The handler may use nothing that allocates or locks: the path lives in a
// fixed buffer, and whether it holds a file to remove is one flag set after
// the path is complete.
char pendingPath[PATH_MAX];
volatile sig_atomic_t pending = 0;
// Whether the write faults are handled too, and so held back with the rest.
std::atomic<bool> writeFaultsHandled{false};

sigset_t handledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kInterrupts) sigaddset(&set, signal);
  if (writeFaultsHandled.load()) {
    for (int signal : kWriteFaults) sigaddset(&set, signal);
  }
  return set;
}

void onInterrupt(int signal) {
  removePendingFile();
  // End the way the signal ends a process that does not catch it, so that
  // the shell or the caller sees it: the default action, raised again and
  // let through at once.
  struct sigaction byDefault = {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(signal, &byDefault, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::raise(signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::_exit(128 + signal);  // not reached: the signal has ended the process
}

// The kernel sends a write's SIGPIPE or SIGXFSZ as if the process had sent
// it to itself; the write then returns its error once the handler returns.
void onWriteFault(int signal, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code == SI_USER && info->si_pid == ::getpid()) return;
  onInterrupt(signal);
}

void install(int signal, const struct sigaction& action) {
  struct sigaction current;
  if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

void installInterruptCleanup() {
  struct sigaction action = {};
  action.sa_handler = onInterrupt;
  // One interrupt at a time: a second one waits while the first removes
  // the file.
  action.sa_mask = handledSignals();
  for (int signal : kInterrupts) install(signal, action);
}

void installWriteFaultCleanup() {
  writeFaultsHandled.store(true);
  installInterruptCleanup();
  struct sigaction action = {};
  action.sa_sigaction = onWriteFault;
  action.sa_flags = SA_SIGINFO;
  action.sa_mask = handledSignals();
  for (int signal : kWriteFaults) install(signal, action);
}

InterruptsHeld::InterruptsHeld() {
  const sigset_t held = handledSignals();
  ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

InterruptsHeld::~InterruptsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

void removeOnInterrupt(const char* path) {
  pending = 0;
  const size_t length = std::strlen(path);
  if (length >= sizeof pendingPath) return;
  std::memcpy(pendingPath, path, length + 1);
  // The handler must not see the flag before the whole path.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  pending = 1;
}

void keepOnInterrupt() { pending = 0; }

void removePendingFile() {
  if (pending) ::unlink(pendingPath);
}
