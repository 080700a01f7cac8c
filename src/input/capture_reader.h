// The bytes of one capture file, read front to back.
//
// A regular file is mapped: the interval data a record declares is then a
// view of the mapping, and the only bytes ever copied are the record
// headers and lengths. Whatever cannot be mapped is read with plain reads.
// Either way, a byte that is not already in memory is read before it is
// handed out, so a read error or a file that ends early shows as a short
// read.

#ifndef INPUT_CAPTURE_READER_H_
#define INPUT_CAPTURE_READER_H_

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "input/flux_intervals.h"
#include "input/mapped_file.h"

class CaptureReader {
 public:
  // `mapWhenPossible` false reads every file with plain reads.
  explicit CaptureReader(bool mapWhenPossible = true) : mapWhenPossible_(mapWhenPossible) {}

  // Opens `path` for reading ("rb"); false when it cannot be opened. The
  // file's size is taken once, here.
  bool open(const std::string& path);

  // Reads exactly `n` bytes into `buffer`; false when fewer are left or
  // they cannot be read.
  bool read(void* buffer, uint64_t n);

  // The next `n` bytes as interval bytes; false as for `read`. Nothing is
  // allocated for a count larger than what is left of the file.
  bool take(uint64_t n, FluxIntervals& intervals);

  uint64_t bytesLeft() const { return size_ - position_; }

 private:
  bool readFromFile(void* buffer, uint64_t n);

  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, FileCloser> file_;
  std::shared_ptr<const MappedFile> mapping_;
  std::unique_ptr<MappedFile::FetchGuard> guard_;
  bool mapWhenPossible_;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
};

#endif  // INPUT_CAPTURE_READER_H_
