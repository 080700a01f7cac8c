#include "base/interrupted_write.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace brantor_tools {
namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// The handler may use nothing that allocates or locks: the path lives in a
// fixed buffer, and whether it holds a file to remove is one flag set after
// the path is complete.
char pendingPath[PATH_MAX];
volatile sig_atomic_t pending = 0;

sigset_t interrupts() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kInterrupts) sigaddset(&set, signal);
  return set;
}

void onInterrupt(int signal) {
  if (pending) ::unlink(pendingPath);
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

void installHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action = {};
  action.sa_handler = onInterrupt;
  // One interrupt at a time: a second one waits while the first removes
  // the file.
  action.sa_mask = interrupts();
  for (int signal : kInterrupts) {
    struct sigaction current;
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

void name(const char* path) {
  pending = 0;
  const size_t length = std::strlen(path);
  if (length >= sizeof pendingPath) return;  // too long to name: not removed
  std::memcpy(pendingPath, path, length + 1);
  // The handler must not see the flag before the whole path.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  pending = 1;
}

}  // namespace

InterruptsHeld::InterruptsHeld() {
  const sigset_t held = interrupts();
  ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

InterruptsHeld::~InterruptsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

int createRemovedOnInterrupt(std::string& pathTemplate) {
  installHandlers();
  const InterruptsHeld held;
  const int descriptor = ::mkstemp(pathTemplate.data());
  if (descriptor >= 0) name(pathTemplate.c_str());
  return descriptor;
}

bool renameRemovedOnInterrupt(const std::string& path, const std::string& target) {
  const InterruptsHeld held;
  if (std::rename(path.c_str(), target.c_str()) != 0) return false;
  pending = 0;
  return true;
}

void discardRemovedOnInterrupt(const std::string& path) {
  const InterruptsHeld held;
  ::unlink(path.c_str());
  pending = 0;
}

}  // namespace brantor_tools
