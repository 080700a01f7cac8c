// Room in a buffer that is about to be written: its pages mapped ahead in a
// few calls, not one fault at a time. Under virtualization a page fault
// costs several microseconds; an image of a megabyte would take hundreds.

#ifndef OUTPUT_PREFAULT_H_
#define OUTPUT_PREFAULT_H_

#include <cstddef>
#include <cstdint>
#include <vector>

// Before `buffer` grows to `newSize` bytes (within its capacity): maps the
// pages of every whole step of kPrefaultStep bytes, counted from the start
// of its storage, that the growth enters. A step is mapped once, when the
// buffer first reaches it, and the pages stay as they are; where the system
// cannot do this, the pages fault in when written, as they would anyway.
void prefaultGrowth(const std::vector<uint8_t>& buffer, size_t newSize);

constexpr size_t kPrefaultStep = size_t{256} * 1024;

#endif  // OUTPUT_PREFAULT_H_
