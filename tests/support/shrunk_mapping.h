// A capture file mapped whole and then cut short, as another program could
// do to a capture while it is being converted.

#ifndef SUPPORT_SHRUNK_MAPPING_H_
#define SUPPORT_SHRUNK_MAPPING_H_

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "input/mapped_file.h"
#include "support/temp_dir.h"

// Writes `size` bytes of `fill` as a file in `dir`, maps all of it, then cuts
// the file to `keep` bytes. Null when any step fails.
inline std::shared_ptr<const MappedFile> shrunkMapping(const TempDir& dir, uint64_t size,
                                                       uint8_t fill, uint64_t keep) {
  const std::string path = dir.writeFile("capture.vrx", std::vector<uint8_t>(size, fill));
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return nullptr;
  std::shared_ptr<const MappedFile> mapping = MappedFile::map(fileno(file), size);
  std::fclose(file);
  if (mapping == nullptr || truncate(path.c_str(), static_cast<off_t>(keep)) != 0) return nullptr;
  return mapping;
}

#endif  // SUPPORT_SHRUNK_MAPPING_H_
