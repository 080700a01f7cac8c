// Reading a flux file by its path without trusting what the path names: it
// must be a regular file (not a directory, a device or a pipe) of no more
// than a given size, checked on the open file itself so that the answer
// cannot change between the check and the read.
#ifndef TOOLS_FLUX_BOUNDED_FILE_H_
#define TOOLS_FLUX_BOUNDED_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace brantor_tools {

// The bytes of a flux file, read piece by piece at any offset: either an
// open regular file or bytes already in memory (for tests and fuzzers).
// Movable, not copyable; closes its file when it goes.
class BoundedFile {
 public:
  BoundedFile() = default;
  ~BoundedFile();
  BoundedFile(BoundedFile&& other) noexcept;
  BoundedFile& operator=(BoundedFile&& other) noexcept;
  BoundedFile(const BoundedFile&) = delete;
  BoundedFile& operator=(const BoundedFile&) = delete;

  // Opens `path` for reading. Prints "<path>: ..." and returns false when it
  // cannot be opened, is not a regular file, or holds more than `maxBytes`.
  bool open(const std::string& path, uint64_t maxBytes);
  // Serves `bytes` under `name` instead of a file.
  void assign(std::vector<uint8_t> bytes, std::string name);

  const std::string& name() const { return name_; }
  // The size taken once when the file was opened.
  uint64_t size() const { return size_; }

  // Reads `count` bytes at `offset` into `out` (resized to `count`). Prints
  // and returns false on a read error or when the file has shrunk since it
  // was opened. REQUIRES: offset + count <= size().
  bool read(uint64_t offset, uint64_t count, std::vector<uint8_t>& out) const;

 private:
  void close();

  int descriptor_ = -1;
  std::vector<uint8_t> bytes_;  // when there is no descriptor
  std::string name_;
  uint64_t size_ = 0;
};

// The whole of a file no larger than `maxBytes`, checked as BoundedFile::open
// checks it. Prints what is wrong and returns false.
bool readBoundedFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& out);

}  // namespace brantor_tools

#endif  // TOOLS_FLUX_BOUNDED_FILE_H_
