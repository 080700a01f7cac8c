/*
 * Serves bytes at any offset from an open file or from memory, with the sign of descriptor_
 * telling which. open() and assign() each drop the previous source first, and read() uses pread,
 * so it neither needs nor moves a file position.
 */
#include "flux/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <utility>

#include "base/guarded_main.h"
#include "base/reader_messages.h"

namespace brantor_tools {

BoundedFile::~BoundedFile() { close(); }

// The member initialisers run first, so the assignment finds descriptor_ at -1 and has nothing to
// close.
BoundedFile::BoundedFile(BoundedFile&& other) noexcept { *this = std::move(other); }

BoundedFile& BoundedFile::operator=(BoundedFile&& other) noexcept {
  if (this != &other) {
    close();
    // Leaving -1 behind gives the descriptor one owner; otherwise the source's destructor would
    // close it too.
    descriptor_ = std::exchange(other.descriptor_, -1);
    bytes_ = std::move(other.bytes_);
    name_ = std::move(other.name_);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void BoundedFile::close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

bool BoundedFile::open(const std::string& path, const FileKind& kind) {
  close();
  bytes_.clear();
  name_ = path;
  size_ = 0;
  const int descriptor = openInput(path, kind, size_);
  if (descriptor < 0) return false;
  descriptor_ = descriptor;
  return true;
}

void BoundedFile::assign(std::vector<uint8_t> bytes, std::string name) {
  close();
  bytes_ = std::move(bytes);
  name_ = std::move(name);
  size_ = bytes_.size();
}

bool BoundedFile::read(uint64_t offset, uint64_t count, std::vector<uint8_t>& out) const {
  // Subtracting instead of adding offset and count keeps a huge count from wrapping past the
  // check.
  assert(offset <= size_ && count <= size_ - offset);
  out.resize(count);
  if (descriptor_ < 0) {
    if (count > 0) std::memcpy(out.data(), bytes_.data() + offset, count);
    return true;
  }
  uint64_t done = 0;
  // pread may return fewer bytes than asked, so the loop resumes at offset + done until all have
  // come.
  while (done < count) {
    const ssize_t n = ::pread(descriptor_, out.data() + done, count - done,
                              static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      readerMessages() << toolPrefix() << "cannot read " << name_ << ": " << std::strerror(errno) << "\n";
      return false;
    }
    if (n == 0) {
      readerMessages() << toolPrefix() << "cannot read " << name_ << ": it grew shorter while read\n";
      return false;
    }
    done += static_cast<uint64_t>(n);
  }
  return true;
}

}  // namespace brantor_tools
