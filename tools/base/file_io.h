// Whole-file reads and writes; each prints its own error.
#ifndef TOOLS_COMMON_FILE_IO_H_
#define TOOLS_COMMON_FILE_IO_H_

#include <cstdint>
#include <string>
#include <vector>

namespace brantor_tools {

bool readFile(const std::string& path, std::vector<uint8_t>& out);
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Writes the file under a hidden temporary name beside `path`, flushes it
// to the disk and renames it over `path`, so that `path` is only ever
// replaced by the whole file; on any failure the temporary file is removed
// and `path` is left as it was.
bool replaceFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace brantor_tools

#endif  // TOOLS_COMMON_FILE_IO_H_
