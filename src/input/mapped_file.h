// A regular file mapped read-only into memory, so that a capture's interval
// bytes are used where they lie instead of being copied.
//
// A page of a mapping is only read when first touched, and a page that
// cannot be delivered then (the file shrank after it was mapped, or the
// disk failed) raises SIGBUS instead of failing a read. `fetch` reads every
// page of a range that was not in memory when the file was mapped, under a
// guard that turns that signal into a false result, so the loader sees a
// read error as a short read, as it would without a mapping. Pages that
// were in memory are left for the decoder to touch: they cost no read. They
// can still fail when the file is cut short later, which the program's own
// SIGBUS handling reports.

#ifndef INPUT_MAPPED_FILE_H_
#define INPUT_MAPPED_FILE_H_

#include <csignal>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class MappedFile {
 public:
  // Maps `size` bytes of the open file `descriptor`. Null when they cannot
  // be mapped (0 bytes, more than the address space, or a file the system
  // does not map); the caller then reads the file instead. A `name` names
  // the file in the lost-page message (input/lost_pages.h) while mapped.
  static std::shared_ptr<const MappedFile> map(int descriptor, uint64_t size,
                                               std::string_view name = {});

  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  const uint8_t* data() const { return data_; }
  uint64_t size() const { return size_; }

  // Reads every page of bytes [offset, offset + n) that was not in memory,
  // and copies the bytes to `copy` unless it is null. The range must lie in
  // the mapping. False when a page cannot be read. REQUIRES: a FetchGuard
  // lives; without one, such a page ends the process.
  bool fetch(uint64_t offset, uint64_t n, void* copy = nullptr) const;

  // While one lives, a page that cannot be read makes `fetch` return false.
  // Restores the signal's previous handling when destroyed. Guards do not
  // nest: while one lives, another is inert (it neither installs nor
  // restores anything), so the outermost guard always puts back the
  // handling that was there before it.
  class FetchGuard {
   public:
    FetchGuard();
    ~FetchGuard();
    FetchGuard(const FetchGuard&) = delete;
    FetchGuard& operator=(const FetchGuard&) = delete;

    // Whether this guard installed the handler (false for an inert one).
    bool active() const { return active_; }

   private:
    bool active_;
    struct sigaction previous_;
  };

 private:
  MappedFile(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}

  const uint8_t* data_;
  uint64_t size_;
  int nameHandle_ = -1;
  // Per page: bit 0 set once the page is known to be readable.
  mutable std::vector<unsigned char> inMemory_;
};

#endif  // INPUT_MAPPED_FILE_H_
