#include "output/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "output/temporary_file.h"

ReplacingFile::~ReplacingFile() { discard(); }

bool ReplacingFile::fail() {
  if (error_ == 0) error_ = errno != 0 ? errno : EIO;
  return false;
}

bool ReplacingFile::open(const std::string& path) {
  discard();
  error_ = 0;
  path_ = path;
  target_ = finalTarget(path);
  struct stat status;
  const bool exists = ::stat(target_.c_str(), &status) == 0;
  if (exists && !S_ISREG(status.st_mode)) {
    // Devices and pipes are written as they are: there is nothing to keep.
    target_ = path;
    descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return descriptor_ >= 0 || fail();
  }
  // A file we may not write is not ours to replace.
  if (exists && ::access(target_.c_str(), W_OK) != 0) return fail();
  temporary_ = temporaryTemplateBeside(target_);
  descriptor_ = createRemovedOnInterrupt(temporary_);
  if (descriptor_ < 0) {
    temporary_.clear();
    return fail();
  }
  if (::fchmod(descriptor_, permissionsFor(exists ? &status : nullptr)) != 0) fail();
  // Keep the owner of a replaced file where the system lets us.
  if (exists) static_cast<void>(::fchown(descriptor_, status.st_uid, status.st_gid));
  return error_ == 0;
}

bool ReplacingFile::write(std::span<const uint8_t> first, std::span<const uint8_t> second) {
  iovec parts[2] = {{const_cast<uint8_t*>(first.data()), first.size()},
                    {const_cast<uint8_t*>(second.data()), second.size()}};
  int next = 0;
  while (error_ == 0) {
    while (next < 2 && parts[next].iov_len == 0) ++next;
    if (next == 2) break;
    const ssize_t n = ::writev(descriptor_, parts + next, 2 - next);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail();
    if (n == 0) {
      error_ = EIO;
      return false;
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
  return error_ == 0;
}

// The disk starts on what is written while the rest is made, so that the
// flush before the rename waits for the last part only. Where the system
// cannot, commit's fsync does it all.
void ReplacingFile::startWriteBack() {
  constexpr uint64_t kWriteBackStep = uint64_t{8} << 20;
  if (error_ != 0 || temporary_.empty() || written_ - flushedTo_ < kWriteBackStep) return;
#ifdef SYNC_FILE_RANGE_WRITE
  ::sync_file_range(descriptor_, static_cast<off_t>(flushedTo_),
                    static_cast<off_t>(written_ - flushedTo_), SYNC_FILE_RANGE_WRITE);
#endif
  flushedTo_ = written_;
}

bool ReplacingFile::commit() {
  if (descriptor_ < 0) {
    if (error_ == 0) error_ = EBADF;
    return false;
  }
  // A device or pipe takes no flush to the disk.
  bool ok = error_ == 0 && (temporary_.empty() || ::fsync(descriptor_) == 0 || fail());
  ok = (::close(descriptor_) == 0 || (ok && fail())) && ok;
  descriptor_ = -1;
  if (ok && !temporary_.empty()) {
    ok = renameRemovedOnInterrupt(temporary_, target_) || fail();
    if (ok) temporary_.clear();
  }
  discard();
  return ok;
}

void ReplacingFile::discard() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  if (!temporary_.empty()) discardRemovedOnInterrupt(temporary_);
  temporary_.clear();
}
