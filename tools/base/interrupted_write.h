// The temporary file a tool writes a result to before renaming it over its
// own name. While one is named here, SIGINT, SIGTERM and SIGHUP remove it
// before they end the process; the process then ends by the signal, as it
// would have without the handling. Only SIGKILL can leave it behind.
// (The converter has its own: the tools' code stands apart from it.)
#ifndef TOOLS_BASE_INTERRUPTED_WRITE_H_
#define TOOLS_BASE_INTERRUPTED_WRITE_H_

#include <signal.h>

#include <string>

namespace brantor_tools {

// Holds the three signals back while alive, so that making a file and
// naming it here, or renaming it and forgetting it, are one step as far as
// an interrupt is concerned. A signal held back arrives when it goes.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Makes a file from the mkstemp template `pathTemplate` (rewritten to its
// name) and names it for removal, installing the handlers the first time
// (leaving alone any signal the process was started ignoring, as nohup
// does with SIGHUP). Returns its descriptor, or -1 as mkstemp does.
int createRemovedOnInterrupt(std::string& pathTemplate);
// Renames the named file to `target` and forgets it; false, still named,
// when the rename fails.
bool renameRemovedOnInterrupt(const std::string& path, const std::string& target);
// Removes the named file and forgets it.
void discardRemovedOnInterrupt(const std::string& path);

}  // namespace brantor_tools

#endif  // TOOLS_BASE_INTERRUPTED_WRITE_H_
