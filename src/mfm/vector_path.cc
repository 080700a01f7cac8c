#include "mfm/vector_path.h"

#include <atomic>
#include <cassert>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VECTOR_PATH_X86 1
#endif

// The widest path the build lets a run take, set by the build option; a
// processor without it takes the widest it has below.
#ifndef BRANTOR_WIDEST_VECTOR_PATH
#define BRANTOR_WIDEST_VECTOR_PATH kAvx512
#endif

namespace {

constexpr VectorPath kWidestBuilt = VectorPath::BRANTOR_WIDEST_VECTOR_PATH;

bool processorRuns(VectorPath path) {
  switch (path) {
    case VectorPath::kPlain:
      return true;
#ifdef VECTOR_PATH_X86
    case VectorPath::kAvx2:
      return __builtin_cpu_supports("avx2") != 0;
    case VectorPath::kAvx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
             __builtin_cpu_supports("avx512vbmi");
#endif
    default:
      return false;
  }
}

VectorPath widestTaken() {
  VectorPath widest = VectorPath::kPlain;
  for (VectorPath path : kVectorPaths) {
    if (path <= kWidestBuilt && processorRuns(path)) widest = path;
  }
  return widest;
}

// Read on every wide call: relaxed, as it changes only between runs of a
// test, with no loop running.
std::atomic<VectorPath>& taken() {
  static std::atomic<VectorPath> path{widestTaken()};
  return path;
}

}  // namespace

const char* vectorPathName(VectorPath path) {
  switch (path) {
    case VectorPath::kPlain:
      return "plain";
    case VectorPath::kAvx2:
      return "avx2";
    case VectorPath::kAvx512:
      return "avx512";
  }
  return "unknown";
}

bool canTakeVectorPath(VectorPath path) { return processorRuns(path); }

VectorPath vectorPath() { return taken().load(std::memory_order_relaxed); }

void takeVectorPathForTests(VectorPath path) {
  assert(canTakeVectorPath(path));
  taken().store(path, std::memory_order_relaxed);
}
