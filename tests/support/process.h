// Runs a program as a child process for tests: no shell, standard input
// from /dev/null, standard output and standard error captured apart.

#ifndef SUPPORT_PROCESS_H_
#define SUPPORT_PROCESS_H_

#include <string>
#include <utility>
#include <vector>

struct ProcessResult {
  int exitStatus = -1;  // the status passed to exit, or -1 when killed by a signal
  int signal = 0;       // the signal that ended the process, or 0
  std::string out;      // everything written to standard output
  std::string err;      // everything written to standard error
};

struct ProcessOptions {
  // Set in the child's environment on top of the inherited one.
  std::vector<std::pair<std::string, std::string>> environment;
  // The child's working directory; empty keeps the current one.
  std::string workDir;
  // Limits set in the child before it starts, in bytes; 0 sets none. An
  // allocation past the first fails in the child; a write past the second
  // gets it SIGXFSZ, or EFBIG where it ignores that.
  unsigned long long addressSpaceLimit = 0;
  unsigned long long fileSizeLimit = 0;
};

// Executes argv[0] (a path: no search of PATH) with the words `argv`, so
// argv[0] is also the name the program sees itself invoked by. Waits for it
// to end. A program that cannot be started gives exitStatus 127.
ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

#endif  // SUPPORT_PROCESS_H_
