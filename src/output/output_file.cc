#include "output/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "cli/settings.h"
#include "output/interrupted_write.h"

namespace {

namespace fs = std::filesystem;

bool sameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error) && !error;
}

bool directoryHolds(const fs::path& directory, const fs::path& file) {
  std::error_code error;
  fs::directory_iterator entries(directory, error);
  if (error) return false;
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    if (sameFile(entries->path(), file)) return true;
  }
  return false;
}

bool writeAll(int descriptor, const uint8_t* bytes, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(descriptor, bytes + done, size - done,
                               offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool writeAll(int descriptor, std::span<const uint8_t> bytes) {
  return writeAll(descriptor, bytes.data(), bytes.size(), 0);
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
  const bool ok = writeAll(descriptor, bytes);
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
bool writeNewFile(int descriptor, std::span<const uint8_t> bytes) {
  const size_t direct = directlyWritable(descriptor, bytes);
  if (direct > 0 && writeDirectly(descriptor, bytes.first(direct))) {
    return writeAll(descriptor, bytes.data() + direct, bytes.size() - direct,
                    static_cast<off_t>(direct));
  }
  return writeAll(descriptor, bytes);
}

bool readAll(int descriptor, std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pread(descriptor, bytes.data() + done, bytes.size() - done,
                              static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Permission bits for the new file: those of the file it replaces, or what
// creating it with fopen would have given.
mode_t permissionsFor(const struct stat* replaced) {
  if (replaced != nullptr) return replaced->st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The file that the name stands for once symbolic links are followed; the
// name itself when there is nothing to follow or the link leads nowhere.
fs::path finalTarget(const std::string& fileName) {
  std::error_code error;
  if (!fs::is_symlink(fileName, error)) return fileName;
  fs::path target = fs::canonical(fileName, error);
  return error ? fs::path(fileName) : target;
}

// A file of our making is named for the interrupt handlers in the same
// step as it is made, renamed or removed, so that an interrupt finds it
// named exactly while it exists under a name of its own.
int createRemovedOnInterrupt(std::string& temporaryTemplate) {
  const InterruptsHeld held;
  const int descriptor = ::mkstemp(temporaryTemplate.data());
  if (descriptor >= 0) removeOnInterrupt(temporaryTemplate.c_str());
  return descriptor;
}

bool renameRemovedOnInterrupt(const std::string& temporary, const fs::path& target) {
  const InterruptsHeld held;
  if (::rename(temporary.c_str(), target.c_str()) != 0) return false;
  keepOnInterrupt();
  return true;
}

void discard(const char* path) {
  const InterruptsHeld held;
  ::unlink(path);
  keepOnInterrupt();
}

enum class Replace { kDone, kFailed, kNoTemporary };

// Writes `bytes` under a temporary name in the directory of `target`, then
// renames it to `target`. The temporary file is removed on every failure.
Replace replaceAtomically(const fs::path& target, const struct stat* replaced,
                          std::span<const uint8_t> bytes) {
  fs::path directory = target.parent_path();
  if (directory.empty()) directory = ".";
  // Hidden, and named for the file it will become.
  std::string temporary = directory.string();
  temporary.append("/.").append(target.filename().string()).append(".partial-XXXXXX");
  const int descriptor = createRemovedOnInterrupt(temporary);
  if (descriptor < 0) return Replace::kNoTemporary;
  bool ok = ::fchmod(descriptor, permissionsFor(replaced)) == 0;
  // Keep the owner of a replaced file where the system lets us.
  if (replaced != nullptr) static_cast<void>(::fchown(descriptor, replaced->st_uid, replaced->st_gid));
  ok = ok && writeNewFile(descriptor, bytes) && ::fsync(descriptor) == 0;
  ok = ::close(descriptor) == 0 && ok;
  if (!ok) {
    discard(temporary.c_str());
    return Replace::kFailed;
  }
  if (!renameRemovedOnInterrupt(temporary, target)) {
    // Renaming over the file is refused (another user's file in a sticky
    // directory, say): the whole image can still be written in place.
    discard(temporary.c_str());
    return Replace::kNoTemporary;
  }
  return Replace::kDone;
}

// Devices and pipes are written as they are: there is nothing to keep.
WriteResult writeToDevice(const std::string& fileName, std::span<const uint8_t> bytes) {
  std::FILE* file = std::fopen(fileName.c_str(), "wb");
  if (file == nullptr) return WriteResult::kCannotCreate;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = std::fflush(file) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  return ok ? WriteResult::kWritten : WriteResult::kWriteFailed;
}

// A new file where no temporary one can be made beside it (a name too long
// for the temporary name, say): written under its own name, which never
// held anything, and removed again if the write fails.
WriteResult writeNewInPlace(const fs::path& target, std::span<const uint8_t> bytes) {
  int descriptor;
  {
    const InterruptsHeld held;
    descriptor = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0) removeOnInterrupt(target.c_str());
  }
  if (descriptor < 0) return WriteResult::kCannotCreate;
  bool ok = writeAll(descriptor, bytes) && ::fsync(descriptor) == 0;
  ok = ::close(descriptor) == 0 && ok;
  if (!ok) {
    discard(target.c_str());
    return WriteResult::kWriteFailed;
  }
  keepOnInterrupt();
  return WriteResult::kWritten;
}

// The old bytes of an open file are kept in memory and room for the new
// image is claimed past them before any of them is overwritten, so a full
// disk or a size limit fails while the old image is still whole; a write
// that fails after that puts the old bytes back.
WriteResult overwriteOpenFile(int descriptor, std::span<const uint8_t> bytes) {
  struct stat status;
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    return WriteResult::kWriteFailed;
  }
  std::vector<uint8_t> old(static_cast<size_t>(status.st_size));
  if (!readAll(descriptor, old)) return WriteResult::kWriteFailed;
  const off_t oldSize = static_cast<off_t>(old.size());
  const off_t newSize = static_cast<off_t>(bytes.size());
  if (newSize > oldSize && ::posix_fallocate(descriptor, oldSize, newSize - oldSize) != 0) {
    // Claiming may have grown the file without writing it: cut it back.
    static_cast<void>(::ftruncate(descriptor, oldSize));
    return WriteResult::kWriteFailed;
  }
  if (writeAll(descriptor, bytes) && ::ftruncate(descriptor, newSize) == 0 &&
      ::fsync(descriptor) == 0) {
    return WriteResult::kWritten;
  }
  static_cast<void>(writeAll(descriptor, old) && ::ftruncate(descriptor, oldSize) == 0 &&
                    ::fsync(descriptor) == 0);
  return WriteResult::kWriteFailed;
}

// An existing file that can be written but not replaced: its directory
// refuses new files, or renaming over it is refused.
WriteResult overwriteKeepingOld(const fs::path& target, std::span<const uint8_t> bytes) {
  // An interrupt waits until the new bytes are flushed or the old ones put
  // back: there is no temporary file to remove, only the old image to keep.
  const InterruptsHeld held;
  const int descriptor = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
  if (descriptor < 0) return WriteResult::kCannotCreate;
  const WriteResult result = overwriteOpenFile(descriptor, bytes);
  // The outcome is settled by then: the new bytes were flushed, or the old
  // ones put back.
  ::close(descriptor);
  return result;
}

}  // namespace

bool outputIsAnInput(const Settings& settings) {
  const fs::path output(settings.outputFileName);
  std::error_code error;
  // Only a file the loader could have read is worth guarding; a directory
  // as output fails to open like any other name that cannot be created.
  if (!fs::is_regular_file(output, error)) return false;
  for (const std::string& input : settings.inputPaths) {
    if (sameFile(input, output)) return true;
    if (fs::is_directory(input, error) && directoryHolds(input, output)) return true;
  }
  return false;
}

WriteResult writeWholeFile(const std::string& fileName, std::span<const uint8_t> bytes) {
  const fs::path target = finalTarget(fileName);
  struct stat status;
  const bool exists = ::stat(target.c_str(), &status) == 0;
  if (exists && !S_ISREG(status.st_mode)) return writeToDevice(fileName, bytes);
  // A file we may not write is not ours to replace.
  if (exists && ::access(target.c_str(), W_OK) != 0) return WriteResult::kCannotCreate;
  switch (replaceAtomically(target, exists ? &status : nullptr, bytes)) {
    case Replace::kDone:
      return WriteResult::kWritten;
    case Replace::kFailed:
      return WriteResult::kWriteFailed;
    case Replace::kNoTemporary:
      break;
  }
  return exists ? overwriteKeepingOld(target, bytes) : writeNewInPlace(target, bytes);
}
