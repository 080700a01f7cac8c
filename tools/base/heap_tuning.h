// The tools read image after image (or revolution after revolution),
// allocating a disk's worth of sectors for each and freeing it before the
// next. By default the C library hands the freed top of the heap back to
// the system each time, and the next pass takes the same memory again a
// page fault at a time, which costs more than the work on a virtual
// machine. Keeping it costs at most the largest pass's memory, once.
#ifndef TOOLS_BASE_HEAP_TUNING_H_
#define TOOLS_BASE_HEAP_TUNING_H_

namespace brantor_tools {

// Call once, before the first allocation that matters.
void keepFreedHeap();

}  // namespace brantor_tools

#endif  // TOOLS_BASE_HEAP_TUNING_H_
