// A whole file to read, mapped rather than copied: the pages come from the
// page cache as they are read, with nothing to allocate and fill first.
#ifndef TOOLS_BASE_MAPPED_FILE_H_
#define TOOLS_BASE_MAPPED_FILE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace brantor_tools {

class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  // Maps the whole file; prints what went wrong and returns false.
  bool open(const std::string& path);
  std::span<const uint8_t> bytes() const { return {data_, size_}; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  void* mapping_ = nullptr;
};

}  // namespace brantor_tools

#endif  // TOOLS_BASE_MAPPED_FILE_H_
