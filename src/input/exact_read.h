// Reading a stated number of bytes from a byte-stream file, with nothing
// else: the one primitive that the capture reader and the loaders share.

#ifndef INPUT_EXACT_READ_H_
#define INPUT_EXACT_READ_H_

#include <cstddef>
#include <cstdio>

// True only if exactly `n` bytes were read into `buffer` with one read (a
// request for 0 bytes is true). Never opens, closes or seeks `file`.
bool readExactly(std::FILE* file, void* buffer, size_t n);

#endif  // INPUT_EXACT_READ_H_
