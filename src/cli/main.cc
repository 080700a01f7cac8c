#include <csignal>

#include "cli/driver.h"

int main(int argc, char** argv) {
  // Past a file size limit the image write then fails with an error, which
  // is reported and its partial file removed, instead of killing the run.
  std::signal(SIGXFSZ, SIG_IGN);
  return runDriver(argc, argv);
}
