#include "output/prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace {

uintptr_t pageSize() {
  static const long size = ::sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<uintptr_t>(size) : 4096;
}

}  // namespace

void prefaultGrowth(const std::vector<uint8_t>& buffer, size_t newSize) {
#ifdef MADV_POPULATE_WRITE
  newSize = std::min(newSize, buffer.capacity());
  // The steps already entered were mapped when the buffer entered them.
  const size_t firstStep = buffer.empty() ? 0 : (buffer.size() - 1) / kPrefaultStep + 1;
  if (newSize == 0 || firstStep * kPrefaultStep >= newSize) return;
  const size_t endStep = (newSize - 1) / kPrefaultStep + 1;
  const uintptr_t start = reinterpret_cast<uintptr_t>(buffer.data());
  const uintptr_t end = start + buffer.capacity();
  // Whole pages: those at the ends may hold other memory too, which mapping
  // them in leaves as it is.
  const uintptr_t page = pageSize();
  const uintptr_t first = (start + firstStep * kPrefaultStep) & ~(page - 1);
  const uintptr_t last = (std::min(start + endStep * kPrefaultStep, end) + page - 1) & ~(page - 1);
  // Mapping the pages writes nothing; a failure only leaves them to fault.
  static_cast<void>(::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE));
#else
  static_cast<void>(buffer);
  static_cast<void>(newSize);
#endif
}
