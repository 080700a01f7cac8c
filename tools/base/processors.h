// How many processors a tool's threads may share.
#ifndef TOOLS_BASE_PROCESSORS_H_
#define TOOLS_BASE_PROCESSORS_H_

#include <cstddef>

namespace brantor_tools {

// The processors this process may run on: fewer than the machine's when
// it is started under taskset, or beside others in a container. At least 1.
size_t processorsToUse();

}  // namespace brantor_tools

#endif  // TOOLS_BASE_PROCESSORS_H_
