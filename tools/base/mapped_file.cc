/*
 * Opens a file through openInput's checks, maps it and lets the descriptor go. The members change
 * only once all has succeeded, so a failed open leaves the earlier mapping and its bytes in place.
 */
#include "base/mapped_file.h"

#include <unistd.h>

#include <cerrno>

#include "base/tool_messages.h"
#include "input/mapped_file.h"

namespace brantor_tools {

bool MappedFile::open(const std::string& path, const FileKind& kind) {
  uint64_t size = 0;
  const int descriptor = openInput(path, kind, size);
  if (descriptor < 0) return false;
  std::shared_ptr<const ::MappedFile> mapping;
  // A mapping of length 0 is refused by the system, so an empty file succeeds without one.
  if (size > 0) {
    mapping = ::MappedFile::map(descriptor, size, path);
    if (!mapping) {
      // Saved first, as close may change errno.
      const int error = errno;
      ::close(descriptor);
      return systemFailure("cannot map", path, error);
    }
  }
  ::close(descriptor);
  data_ = mapping ? mapping->data() : nullptr;
  size_ = mapping ? static_cast<size_t>(mapping->size()) : 0;
  mapping_ = std::move(mapping);
  return true;
}

}  // namespace brantor_tools
