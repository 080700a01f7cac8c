// The last guard around a tool's run. Failures are returned, not thrown,
// so nothing is expected to reach it; but should a library call throw (out
// of memory, say), the tool ends with its name, what went wrong and status 2
// rather than an abort and a core dump. It also sets how the tool meets the
// signals of a failing file or an interrupted write:
//   - SIGINT, SIGTERM, SIGHUP, and SIGPIPE or SIGXFSZ sent by another
//     process, remove the temporary file of a result being written and end
//     the tool by the signal (output/interrupted_write.h); one the tool was
//     started ignoring stays ignored;
//   - SIGPIPE and SIGXFSZ raised by the tool's own write make that write
//     fail (EPIPE, EFBIG), reported as any failed write;
//   - a page of a mapped file that can no longer be read ends the tool with
//     "TOOL: cannot read PATH: it was cut short while read" and status 2,
//     on whichever thread touched it, after removing such a temporary file.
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
