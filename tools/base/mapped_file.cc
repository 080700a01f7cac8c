#include "base/mapped_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <limits>

#include "base/guarded_main.h"

namespace brantor_tools {
namespace {

// The line a lost page prints. Filled before the mapping exists, so the
// handler only writes it out: it may call nothing that is not
// async-signal-safe.
char lostPageMessage[512];
size_t lostPageLength = 0;

void onLostPage(int) {
  ssize_t ignored = ::write(STDERR_FILENO, lostPageMessage, lostPageLength);
  static_cast<void>(ignored);
  ::_exit(2);
}

void stopOnLostPage(const std::string& path) {
  const std::string line = std::string(toolPrefix()) + "cannot read " + path + ": it was cut short while read\n";
  lostPageLength = std::min(line.size(), sizeof lostPageMessage);
  std::memcpy(lostPageMessage, line.data(), lostPageLength);
  struct sigaction action = {};
  action.sa_handler = onLostPage;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, nullptr);
}

bool refuse(const std::string& path, const std::string& why) {
  std::cerr << toolPrefix() << "cannot read " << path << ": " << why << "\n";
  return false;
}

bool mapOpenFile(int descriptor, const std::string& path, const FileKind& kind,
                 void*& mapping, size_t& size) {
  struct stat status;
  if (::fstat(descriptor, &status) != 0) return refuse(path, std::strerror(errno));
  if (S_ISDIR(status.st_mode))
    return refuse(path, std::string("it is a directory, not a ") + kind.name);
  if (!S_ISREG(status.st_mode))
    return refuse(path, std::string("it is a device, pipe or socket, not a ") + kind.name);
  const uint64_t bytes = static_cast<uint64_t>(status.st_size);
  if (bytes > kind.maxBytes || bytes > std::numeric_limits<size_t>::max())
    return refuse(path, std::to_string(bytes) + " bytes is more than any " + kind.name +
                            " holds (at most " + std::to_string(kind.maxBytes) + " bytes)");
  size = static_cast<size_t>(status.st_size);
  if (size == 0) return true;  // nothing to map; an empty file reads as no bytes
  stopOnLostPage(path);
  mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
  if (mapping == MAP_FAILED) {
    mapping = nullptr;
    size = 0;
    return refuse(path, std::strerror(errno));
  }
  return true;
}

}  // namespace

MappedFile::~MappedFile() {
  if (mapping_ != nullptr) ::munmap(mapping_, size_);
}

bool MappedFile::open(const std::string& path, const FileKind& kind) {
  // Not blocking: a pipe with no writer would wait for one before its type
  // could be checked. Reads of a regular file ignore the flag.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    std::cerr << toolPrefix() << "cannot open " << path << ": " << std::strerror(errno) << "\n";
    return false;
  }
  void* mapping = nullptr;
  size_t size = 0;
  const bool ok = mapOpenFile(descriptor, path, kind, mapping, size);
  ::close(descriptor);
  if (!ok) return false;
  if (mapping_ != nullptr) ::munmap(mapping_, size_);
  mapping_ = mapping;
  data_ = static_cast<const uint8_t*>(mapping);
  size_ = size;
  return true;
}

}  // namespace brantor_tools
