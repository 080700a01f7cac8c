// Writing a finished image to disk so that a failed run never leaves a
// file that looks like a whole image, and an existing file is only ever
// replaced by a complete one.

#ifndef OUTPUT_OUTPUT_FILE_H_
#define OUTPUT_OUTPUT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum class WriteResult {
  kWritten,
  kCannotCreate,  // nothing could be opened for writing; nothing was touched
  kWriteFailed,   // a write, flush or rename failed; the old file is as it was
};

// Writes `bytes` as the file `fileName`. A regular file (or a new one) is
// written beside its final name under a temporary name, flushed to the disk
// and renamed over it, keeping the permission bits of the file it replaces;
// a symbolic link is followed and its target replaced. A device or pipe is
// written in place. A file that may not be written is left alone.
//
// When no temporary file can be made beside it, or renaming over it is
// refused, an existing file is overwritten in place: its old bytes are kept
// and room for the new ones is claimed first, and the old bytes are put back
// if the write fails. A new file is written under its own name and removed
// again if that fails. Either way, on failure the old file is as it was and
// no partial file is left.
//
// Bytes that begin at a boundary of kDiskBlockAlignment go from memory
// straight to the disk where the file system allows it, not through a copy
// in the page cache.
WriteResult writeWholeFile(const std::string& fileName, std::span<const uint8_t> bytes);
// The same, keeping in `error` the system's reason (an errno value) for a
// result other than kWritten; 0 when written.
WriteResult writeWholeFile(const std::string& fileName, std::span<const uint8_t> bytes,
                           int& error);
inline WriteResult writeWholeFile(const std::string& fileName, const std::vector<uint8_t>& bytes) {
  return writeWholeFile(fileName, std::span<const uint8_t>(bytes));
}

// Whether `fileName` names something a result could be written as, asked
// before the work that makes the result: false, with the system's reason
// in `error` (EISDIR, ENOENT, ENOTDIR, EACCES ...), for a directory, a
// name in a directory that does not exist or may not be written, or a
// file that may not be written. The write itself can still fail later.
bool outputCanBeWritten(const std::string& fileName, int& error);

// Where bytes must begin in memory to be written straight to the disk: the
// disks' block size, at least as large as any file system asks for.
constexpr size_t kDiskBlockAlignment = 4096;

#endif  // OUTPUT_OUTPUT_FILE_H_
