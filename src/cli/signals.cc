#include "cli/signals.h"

#include <unistd.h>

#include <csignal>

#include "output/interrupted_write.h"

namespace {

void onUnreadableInput(int) {
  static const char kMessage[] = "Input file could not be read any more; no image was written.\n";
  // Only async-signal-safe calls here.
  const ssize_t written = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  static_cast<void>(written);
  ::_exit(1);
}

}  // namespace

void installSignalHandling() {
  std::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action = {};
  action.sa_handler = onUnreadableInput;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, nullptr);
  installInterruptCleanup();
}
