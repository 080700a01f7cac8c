// The wide loops come in three forms: plain C++ (the reference, and what
// every processor runs), AVX2 and AVX-512. One choice, made here, says
// which form every wide loop of the program and the tools takes, so that a
// run never mixes them and a test or a benchmark can take each form this
// processor runs.

#ifndef MFM_VECTOR_PATH_H_
#define MFM_VECTOR_PATH_H_

#include <cstdint>

enum class VectorPath : uint8_t {
  kPlain,   // one value at a time, in C++ alone
  kAvx2,    // 256-bit registers
  kAvx512,  // 512-bit registers (F, BW, DQ, VL and VBMI)
};

// Every path, narrowest first.
constexpr VectorPath kVectorPaths[] = {VectorPath::kPlain, VectorPath::kAvx2,
                                       VectorPath::kAvx512};

// "plain", "avx2" or "avx512".
const char* vectorPathName(VectorPath path);

// Whether this build and processor can take `path`.
bool canTakeVectorPath(VectorPath path);

// The path the wide loops take: the widest this processor runs, no wider
// than the build allows (the BRANTOR_VECTOR_PATH build option), unless a
// test or benchmark chose another.
VectorPath vectorPath();

// For tests and benchmarks only: the wide loops take `path` from now on.
// REQUIRES: canTakeVectorPath(path), and no wide loop running meanwhile.
void takeVectorPathForTests(VectorPath path);

#endif  // MFM_VECTOR_PATH_H_
