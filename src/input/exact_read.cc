/*
 * Counts a short fread as failure and skips the call for zero bytes, when buffer may be null.
 */
#include "input/exact_read.h"

bool readExactly(std::FILE* file, void* buffer, size_t n) {
  return n == 0 || std::fread(buffer, 1, n, file) == n;
}
