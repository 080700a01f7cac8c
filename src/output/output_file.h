// Writing a finished image to disk, so that a failed write never leaves a
// file that looks like a whole image.

#ifndef OUTPUT_OUTPUT_FILE_H_
#define OUTPUT_OUTPUT_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

struct Settings;

// Whether `outputFileName` is a regular file that is one of the input files
// (given directly, or found in a directory given as input).
bool outputIsAnInput(const Settings& settings);

enum class WriteResult {
  kWritten,
  kCannotCreate,  // the file could not be opened; nothing was touched
  kWriteFailed,   // opened but a write or the close failed; a regular file is removed
};

// Creates or empties `fileName` and writes `bytes` in one piece.
WriteResult writeWholeFile(const std::string& fileName, const std::vector<uint8_t>& bytes);

#endif  // OUTPUT_OUTPUT_FILE_H_
