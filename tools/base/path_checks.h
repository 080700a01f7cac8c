// The checks a tool makes of the paths it is given before it does any
// work, so that a run that cannot end well ends at once, having read and
// written nothing. Each prints what is wrong through the tool's messages.
#ifndef TOOLS_BASE_PATH_CHECKS_H_
#define TOOLS_BASE_PATH_CHECKS_H_

#include <string>
#include <vector>

#include "output/file_identity.h"

namespace brantor_tools {

// Whether every input can be opened for reading (a directory listed);
// prints "cannot open PATH: reason" for the first that cannot. What an
// input holds is for its reader to judge.
bool inputsCanBeOpened(const std::vector<std::string>& inputs);

// Whether every output is a file of its own that can be written: none is
// an input, a file directly inside an input directory that `readsEntry`
// says the run reads (all, when null), or the same file as another output
// (output/file_identity.h), and none is a directory or in a directory that
// does not exist or may not be written. Prints the first problem.
bool outputsCanBeWritten(const std::vector<std::string>& inputs,
                         const std::vector<std::string>& outputs,
                         const ReadsEntry& readsEntry = nullptr);

}  // namespace brantor_tools

#endif  // TOOLS_BASE_PATH_CHECKS_H_
