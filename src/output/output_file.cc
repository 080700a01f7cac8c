#include "output/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "output/interrupted_write.h"
#include "output/temporary_file.h"

namespace {

// Each step that fails keeps the system's reason in `error` and returns
// false; the steps after it (closing, removing) leave it alone.
bool failed(int& error) {
  error = errno != 0 ? errno : EIO;
  return false;
}

bool writeAll(int descriptor, const uint8_t* bytes, size_t size, off_t offset, int& error) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(descriptor, bytes + done, size - done,
                               offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(error);
    if (n == 0) {
      error = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool writeAll(int descriptor, std::span<const uint8_t> bytes, int& error) {
  return writeAll(descriptor, bytes.data(), bytes.size(), 0, error);
}

// How many of the first bytes can be written to `descriptor` straight from
// memory, bypassing the page cache: whole blocks of the size the file
// system asks for, when the bytes begin where it asks them to. 0 when it
// cannot say.
size_t directlyWritable(int descriptor, std::span<const uint8_t> bytes) {
#if defined(STATX_DIOALIGN) && defined(O_DIRECT)
  struct statx status;
  if (::statx(descriptor, "", AT_EMPTY_PATH, STATX_DIOALIGN, &status) != 0 ||
      (status.stx_mask & STATX_DIOALIGN) == 0 || status.stx_dio_mem_align == 0 ||
      status.stx_dio_offset_align == 0 ||
      reinterpret_cast<uintptr_t>(bytes.data()) % status.stx_dio_mem_align != 0) {
    return 0;
  }
  return bytes.size() / status.stx_dio_offset_align * status.stx_dio_offset_align;
#else
  static_cast<void>(descriptor);
  static_cast<void>(bytes);
  return 0;
#endif
}

// Writes the first bytes straight to the disk; false, with the descriptor
// as it was, when the system refuses.
bool writeDirectly(int descriptor, std::span<const uint8_t> bytes) {
#ifdef O_DIRECT
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags | O_DIRECT) != 0) return false;
  int error = 0;
  const bool ok = writeAll(descriptor, bytes, error);
  return ::fcntl(descriptor, F_SETFL, flags) == 0 && ok;
#else
  static_cast<void>(descriptor);
  static_cast<void>(bytes);
  return false;
#endif
}

// The bytes of a file just created. Copying an image into the page cache
// costs about as much as writing it to the disk, and the flush that follows
// would write it out all the same: what can go straight to the disk does,
// the rest (the last part block, or all where the system refuses) is
// written as usual.
bool writeNewFile(int descriptor, std::span<const uint8_t> bytes, int& error) {
  const size_t direct = directlyWritable(descriptor, bytes);
  if (direct > 0 && writeDirectly(descriptor, bytes.first(direct))) {
    return writeAll(descriptor, bytes.data() + direct, bytes.size() - direct,
                    static_cast<off_t>(direct), error);
  }
  return writeAll(descriptor, bytes, error);
}

bool readAll(int descriptor, std::vector<uint8_t>& bytes, int& error) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pread(descriptor, bytes.data() + done, bytes.size() - done,
                              static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(error);
    if (n == 0) {
      error = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool flushAndClose(int descriptor, int& error) {
  const bool flushed = ::fsync(descriptor) == 0 || failed(error);
  const bool closed = ::close(descriptor) == 0 || (flushed && failed(error));
  return flushed && closed;
}

enum class Replace { kDone, kFailed, kNoTemporary };

// Writes `bytes` under a temporary name in the directory of `target`, then
// renames it to `target`. The temporary file is removed on every failure.
Replace replaceAtomically(const std::string& target, const struct stat* replaced,
                          std::span<const uint8_t> bytes, int& error) {
  std::string temporary = temporaryTemplateBeside(target);
  const int descriptor = createRemovedOnInterrupt(temporary);
  if (descriptor < 0) {
    failed(error);
    return Replace::kNoTemporary;
  }
  bool ok = ::fchmod(descriptor, permissionsFor(replaced)) == 0 || failed(error);
  // Keep the owner of a replaced file where the system lets us.
  if (replaced != nullptr) static_cast<void>(::fchown(descriptor, replaced->st_uid, replaced->st_gid));
  ok = ok && writeNewFile(descriptor, bytes, error);
  ok = ok ? flushAndClose(descriptor, error) : (::close(descriptor), false);
  if (!ok) {
    discardRemovedOnInterrupt(temporary);
    return Replace::kFailed;
  }
  if (!renameRemovedOnInterrupt(temporary, target)) {
    // Renaming over the file is refused (another user's file in a sticky
    // directory, say): the whole image can still be written in place.
    failed(error);
    discardRemovedOnInterrupt(temporary);
    return Replace::kNoTemporary;
  }
  return Replace::kDone;
}

// Devices and pipes are written as they are: there is nothing to keep.
WriteResult writeToDevice(const std::string& fileName, std::span<const uint8_t> bytes, int& error) {
  std::FILE* file = std::fopen(fileName.c_str(), "wb");
  if (file == nullptr) {
    failed(error);
    return WriteResult::kCannotCreate;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() || failed(error);
  ok = (std::fflush(file) == 0 || (ok && failed(error))) && ok;
  ok = (std::fclose(file) == 0 || (ok && failed(error))) && ok;
  return ok ? WriteResult::kWritten : WriteResult::kWriteFailed;
}

// A new file where no temporary one can be made beside it (a directory
// that refuses hidden names, say): written under its own name, which never
// held anything, and removed again if the write fails.
WriteResult writeNewInPlace(const std::string& target, std::span<const uint8_t> bytes, int& error) {
  int descriptor;
  {
    const InterruptsHeld held;
    descriptor = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0) removeOnInterrupt(target.c_str());
  }
  if (descriptor < 0) {
    failed(error);
    return WriteResult::kCannotCreate;
  }
  bool ok = writeAll(descriptor, bytes, error);
  ok = ok ? flushAndClose(descriptor, error) : (::close(descriptor), false);
  if (!ok) {
    discardRemovedOnInterrupt(target);
    return WriteResult::kWriteFailed;
  }
  keepOnInterrupt();
  return WriteResult::kWritten;
}

// The old bytes of an open file are kept in memory and room for the new
// image is claimed past them before any of them is overwritten, so a full
// disk or a size limit fails while the old image is still whole; a write
// that fails after that puts the old bytes back.
WriteResult overwriteOpenFile(int descriptor, std::span<const uint8_t> bytes, int& error) {
  struct stat status;
  if (::fstat(descriptor, &status) != 0) {
    failed(error);
    return WriteResult::kWriteFailed;
  }
  if (!S_ISREG(status.st_mode)) {
    error = EINVAL;
    return WriteResult::kWriteFailed;
  }
  std::vector<uint8_t> old(static_cast<size_t>(status.st_size));
  if (!readAll(descriptor, old, error)) return WriteResult::kWriteFailed;
  const off_t oldSize = static_cast<off_t>(old.size());
  const off_t newSize = static_cast<off_t>(bytes.size());
  if (newSize > oldSize) {
    const int claimed = ::posix_fallocate(descriptor, oldSize, newSize - oldSize);
    if (claimed != 0) {
      error = claimed;
      // Claiming may have grown the file without writing it: cut it back.
      static_cast<void>(::ftruncate(descriptor, oldSize));
      return WriteResult::kWriteFailed;
    }
  }
  if (writeAll(descriptor, bytes, error) &&
      (::ftruncate(descriptor, newSize) == 0 || failed(error)) &&
      (::fsync(descriptor) == 0 || failed(error))) {
    return WriteResult::kWritten;
  }
  int ignored = 0;
  static_cast<void>(writeAll(descriptor, old, ignored) && ::ftruncate(descriptor, oldSize) == 0 &&
                    ::fsync(descriptor) == 0);
  return WriteResult::kWriteFailed;
}

// An existing file that can be written but not replaced: its directory
// refuses new files, or renaming over it is refused.
WriteResult overwriteKeepingOld(const std::string& target, std::span<const uint8_t> bytes,
                                int& error) {
  // An interrupt waits until the new bytes are flushed or the old ones put
  // back: there is no temporary file to remove, only the old image to keep.
  const InterruptsHeld held;
  const int descriptor = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
  if (descriptor < 0) {
    failed(error);
    return WriteResult::kCannotCreate;
  }
  const WriteResult result = overwriteOpenFile(descriptor, bytes, error);
  // The outcome is settled by then: the new bytes were flushed, or the old
  // ones put back.
  ::close(descriptor);
  return result;
}

}  // namespace

WriteResult writeWholeFile(const std::string& fileName, std::span<const uint8_t> bytes) {
  int error = 0;
  return writeWholeFile(fileName, bytes, error);
}

WriteResult writeWholeFile(const std::string& fileName, std::span<const uint8_t> bytes,
                           int& error) {
  error = 0;
  const std::string target = finalTarget(fileName);
  struct stat status;
  const bool exists = ::stat(target.c_str(), &status) == 0;
  if (exists && !S_ISREG(status.st_mode)) return writeToDevice(fileName, bytes, error);
  // A file we may not write is not ours to replace.
  if (exists && ::access(target.c_str(), W_OK) != 0) {
    failed(error);
    return WriteResult::kCannotCreate;
  }
  switch (replaceAtomically(target, exists ? &status : nullptr, bytes, error)) {
    case Replace::kDone:
      return WriteResult::kWritten;
    case Replace::kFailed:
      return WriteResult::kWriteFailed;
    case Replace::kNoTemporary:
      break;
  }
  // The reason the temporary file failed says more than the fallback's:
  // a directory that does not exist, or may not be written.
  const int whyNoTemporary = error;
  const WriteResult result = exists ? overwriteKeepingOld(target, bytes, error)
                                    : writeNewInPlace(target, bytes, error);
  if (result == WriteResult::kCannotCreate) error = whyNoTemporary;
  return result;
}

bool outputCanBeWritten(const std::string& fileName, int& error) {
  error = 0;
  const std::string target = finalTarget(fileName);
  struct stat status;
  if (::stat(target.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) {
      error = EISDIR;
      return false;
    }
    return ::access(target.c_str(), W_OK) == 0 || failed(error);
  }
  if (errno != ENOENT) return failed(error);
  // A name that ends in a slash can only be a directory.
  if (!target.empty() && target.back() == '/') {
    error = EISDIR;
    return false;
  }
  const size_t slash = target.find_last_of('/');
  const std::string directory =
      slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  if (::stat(directory.c_str(), &status) != 0) return failed(error);
  if (!S_ISDIR(status.st_mode)) {
    error = ENOTDIR;
    return false;
  }
  return ::access(directory.c_str(), W_OK | X_OK) == 0 || failed(error);
}
