#include "base/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

namespace brantor_tools {

MappedFile::~MappedFile() {
  if (mapping_ != nullptr) ::munmap(mapping_, size_);
}

bool MappedFile::open(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY);
  if (descriptor < 0) {
    std::cerr << "cannot open " << path << "\n";
    return false;
  }
  struct stat status {};
  bool ok = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  if (ok && status.st_size > 0) {
    void* mapping = ::mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_PRIVATE,
                           descriptor, 0);
    ok = mapping != MAP_FAILED;
    if (ok) {
      mapping_ = mapping;
      size_ = static_cast<size_t>(status.st_size);
      data_ = static_cast<const uint8_t*>(mapping);
    }
  }
  ::close(descriptor);
  if (!ok) std::cerr << "cannot read " << path << "\n";
  return ok;
}

}  // namespace brantor_tools
