#include "flux2vrx/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "base/interrupted_write.h"

namespace brantor_tools {
namespace {

// What creating the file with open() would have given it: mkstemp makes it
// readable by its owner only.
mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

ReplacingFile::~ReplacingFile() { discard(); }

bool ReplacingFile::open(const std::string& path) {
  const std::filesystem::path target(path);
  path_ = path;
  temporary_ = target.parent_path().empty() ? "." : target.parent_path().string();
  temporary_ += "/." + target.filename().string() + ".partial-XXXXXX";
  descriptor_ = createRemovedOnInterrupt(temporary_);
  if (descriptor_ < 0) {
    std::cerr << "flux2vrx: cannot create a temporary file beside " << path << ": "
              << std::strerror(errno) << "\n";
    temporary_.clear();
    return false;
  }
  if (::fchmod(descriptor_, newFileMode()) != 0) failed_ = true;
  return true;
}

bool ReplacingFile::write(const uint8_t* bytes, size_t count) {
  return write({bytes, count}, {});
}

bool ReplacingFile::write(std::span<const uint8_t> first, std::span<const uint8_t> second) {
  iovec parts[2] = {{const_cast<uint8_t*>(first.data()), first.size()},
                    {const_cast<uint8_t*>(second.data()), second.size()}};
  int next = 0;
  while (!failed_) {
    while (next < 2 && parts[next].iov_len == 0) ++next;
    if (next == 2) break;
    const ssize_t n = ::writev(descriptor_, parts + next, 2 - next);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::cerr << "flux2vrx: cannot write " << temporary_ << ": " << std::strerror(errno) << "\n";
      failed_ = true;
      break;
    }
    written_ += static_cast<uint64_t>(n);
    // A short write leaves the rest of a part, or of both.
    for (size_t done = static_cast<size_t>(n); done > 0;) {
      const size_t taken = std::min(done, parts[next].iov_len);
      parts[next].iov_base = static_cast<uint8_t*>(parts[next].iov_base) + taken;
      parts[next].iov_len -= taken;
      done -= taken;
      if (parts[next].iov_len == 0) ++next;
    }
  }
  startWriteBack();
  return !failed_;
}

// The disk starts on what is written while the rest is converted, so
// that the flush before the rename waits for the last part only. Where the
// system cannot, commit's fsync does it all.
void ReplacingFile::startWriteBack() {
  constexpr uint64_t kWriteBackStep = uint64_t{8} << 20;
  if (failed_ || written_ - flushedTo_ < kWriteBackStep) return;
#ifdef SYNC_FILE_RANGE_WRITE
  ::sync_file_range(descriptor_, static_cast<off_t>(flushedTo_),
                    static_cast<off_t>(written_ - flushedTo_), SYNC_FILE_RANGE_WRITE);
#endif
  flushedTo_ = written_;
}

bool ReplacingFile::commit() {
  bool ok = !failed_ && ::fsync(descriptor_) == 0;
  ok = ::close(descriptor_) == 0 && ok;
  descriptor_ = -1;
  if (ok && renameRemovedOnInterrupt(temporary_, path_)) {
    temporary_.clear();
    return true;
  }
  std::cerr << "flux2vrx: cannot write " << path_ << ": " << std::strerror(errno) << "\n";
  discard();
  return false;
}

void ReplacingFile::discard() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  if (!temporary_.empty()) discardRemovedOnInterrupt(temporary_);
  temporary_.clear();
}

}  // namespace brantor_tools
