// The program's run: options into Settings, loading, then saving.

#ifndef CLI_DRIVER_H_
#define CLI_DRIVER_H_

#include <ostream>

// Writes the usage text, naming the program as `invocationName`.
void printUsage(std::ostream& out, const char* invocationName);

// Runs the whole program on the command line `argv` and returns the exit
// status (0 or 1). Uses getopt: not reentrant across threads.
int runDriver(int argc, char** argv);

#endif  // CLI_DRIVER_H_
