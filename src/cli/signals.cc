#include "cli/signals.h"

#include <csignal>

#include "input/lost_pages.h"
#include "output/interrupted_write.h"

namespace {

constexpr char kUnreadableInput[] = "Input file could not be read any more; no image was written.\n";

}  // namespace

void installSignalHandling() {
  std::signal(SIGXFSZ, SIG_IGN);
  // The program names no mapping: the line is the same whichever it was.
  installLostPageHandling({kUnreadableInput, kUnreadableInput, "", 1});
  installInterruptCleanup();
}
