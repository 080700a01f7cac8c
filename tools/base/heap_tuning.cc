#include "base/heap_tuning.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace brantor_tools {

void keepFreedHeap() {
#if defined(__GLIBC__)
  constexpr int kKept = 256 << 20;     // freed heap kept rather than handed back
  constexpr int kGrowth = 16 << 20;    // the heap grows by at least this
  ::mallopt(M_TRIM_THRESHOLD, kKept);
  ::mallopt(M_TOP_PAD, kGrowth);
#endif
}

}  // namespace brantor_tools
