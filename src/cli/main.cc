/*
 * Signal handling is installed before the driver starts, so it already covers loading and saving.
 */
#include "cli/driver.h"
#include "cli/signals.h"

int main(int argc, char** argv) {
  installSignalHandling();
  return runDriver(argc, argv);
}
