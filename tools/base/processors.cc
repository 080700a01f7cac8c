/*
 * Counts the processors in the scheduling mask, or those of the machine when the mask cannot be
 * read.
 */
#include "base/processors.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace brantor_tools {

size_t processorsToUse() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    return static_cast<size_t>(std::max(1, CPU_COUNT(&set)));
  }
  // hardware_concurrency gives 0 when it cannot tell.
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace brantor_tools
