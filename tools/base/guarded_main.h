// The last guard around a tool's run. Failures are returned, not thrown,
// so nothing is expected to reach it; but should a library call throw (out
// of memory, say), the tool ends with its name, what went wrong and status 2
// rather than an abort and a core dump.
#ifndef TOOLS_BASE_GUARDED_MAIN_H_
#define TOOLS_BASE_GUARDED_MAIN_H_

namespace brantor_tools {

// Returns what `run` returns, or 2 after printing "TOOL: stopped: ..." when
// it throws. Messages of the shared code start with `tool` meanwhile.
int runGuarded(const char* tool, int (*run)(int, char**), int argc, char** argv);

// "TOOL: " inside runGuarded, so that a message of the shared code says
// which tool speaks; empty outside it (in the tests).
const char* toolPrefix();

}  // namespace brantor_tools

#endif  // TOOLS_BASE_GUARDED_MAIN_H_
