#include "input/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

OpenedFile openRegularFile(const std::string& path) {
  OpenedFile opened;
  // Not blocking: a FIFO with no writer would wait for one before its type
  // could be checked. Reads of a regular file ignore the flag.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    opened.error = errno;
    return opened;
  }
  struct stat status;
  if (::fstat(descriptor, &status) != 0) {
    opened.error = errno;
    ::close(descriptor);
    return opened;
  }
  if (!S_ISREG(status.st_mode)) {
    opened.refusal = S_ISDIR(status.st_mode) ? OpenedFile::Refusal::kDirectory
                                             : OpenedFile::Refusal::kNotRegular;
    ::close(descriptor);
    return opened;
  }
  // Plain blocking reads from here on, as any reader expects.
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags >= 0) static_cast<void>(::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK));
  opened.descriptor = descriptor;
  opened.size = static_cast<uint64_t>(status.st_size);
  opened.refusal = OpenedFile::Refusal::kNone;
  return opened;
}
