// A whole regular file mapped read-only, so that a capture of tens of
// megabytes is read where it lies: copying it into memory first costs more
// than everything a tool then does with it. The mapping is the program's
// (input/mapped_file.h); this adds the tools' checks and messages.
#ifndef TOOLS_BASE_MAPPED_FILE_H_
#define TOOLS_BASE_MAPPED_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/file_io.h"

namespace brantor_tools {

class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps the regular file `path`, as readFile would read it: prints what is
  // wrong and returns false when the path cannot be opened, is not a regular
  // file, is larger than `kind` allows or cannot be mapped. A file cut short
  // while it is mapped ends the process with a message naming it and
  // status 2 when a lost page is touched (base/guarded_main.h): the tool
  // stops instead of reading bytes that are no longer there.
  bool open(const std::string& path, const FileKind& kind);

  // The file's bytes; empty before open() succeeds or for an empty file.
  // Valid while this object lives.
  std::span<const uint8_t> bytes() const { return {data_, size_}; }

 private:
  std::shared_ptr<const void> mapping_;  // the program's mapping, kept alive
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace brantor_tools

#endif  // TOOLS_BASE_MAPPED_FILE_H_
