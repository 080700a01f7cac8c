#include "flux/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <utility>

namespace brantor_tools {

BoundedFile::~BoundedFile() { close(); }

BoundedFile::BoundedFile(BoundedFile&& other) noexcept { *this = std::move(other); }

BoundedFile& BoundedFile::operator=(BoundedFile&& other) noexcept {
  if (this != &other) {
    close();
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

bool BoundedFile::open(const std::string& path, uint64_t maxBytes) {
  close();
  bytes_.clear();
  name_ = path;
  size_ = 0;
  // O_NONBLOCK: opening a FIFO must not wait for a writer before we can
  // see that it is no file.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) {
    std::cerr << path << ": cannot open: " << std::strerror(errno) << "\n";
    return false;
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    std::cerr << path << ": cannot read: " << std::strerror(errno) << "\n";
    ::close(descriptor);
    return false;
  }
  const char* notFile = S_ISDIR(status.st_mode)   ? "is a directory, not a file"
                        : S_ISCHR(status.st_mode) ? "is a device, not a file"
                        : S_ISBLK(status.st_mode) ? "is a device, not a file"
                        : !S_ISREG(status.st_mode) ? "is not a regular file"
                                                   : nullptr;
  const uint64_t size = status.st_size < 0 ? 0 : static_cast<uint64_t>(status.st_size);
  if (notFile == nullptr && size > maxBytes) {
    std::cerr << path << ": " << size << " bytes, more than the " << maxBytes
              << " any capture of this kind holds\n";
    ::close(descriptor);
    return false;
  }
  if (notFile != nullptr) {
    std::cerr << path << ": " << notFile << "\n";
    ::close(descriptor);
    return false;
  }
  descriptor_ = descriptor;
  size_ = size;
  return true;
}

void BoundedFile::assign(std::vector<uint8_t> bytes, std::string name) {
  close();
  bytes_ = std::move(bytes);
  name_ = std::move(name);
  size_ = bytes_.size();
}

bool BoundedFile::read(uint64_t offset, uint64_t count, std::vector<uint8_t>& out) const {
  assert(offset <= size_ && count <= size_ - offset);
  out.resize(count);
  if (descriptor_ < 0) {
    std::memcpy(out.data(), bytes_.data() + offset, count);
    return true;
  }
  uint64_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(descriptor_, out.data() + done, count - done,
                              static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::cerr << name_ << ": cannot read: " << std::strerror(errno) << "\n";
      return false;
    }
    if (n == 0) {
      std::cerr << name_ << ": the file grew shorter while it was read\n";
      return false;
    }
    done += static_cast<uint64_t>(n);
  }
  return true;
}

bool readBoundedFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& out) {
  BoundedFile file;
  return file.open(path, maxBytes) && file.read(0, file.size(), out);
}

}  // namespace brantor_tools
