// Whole-file reads and writes; each prints its own error.
#ifndef TOOLS_COMMON_FILE_IO_H_
#define TOOLS_COMMON_FILE_IO_H_

#include <cstdint>
#include <string>
#include <vector>

namespace brantor_tools {

// What a tool expects to find at a path, as its messages name it, and the
// most bytes such a file can hold. A path that names something else (a
// directory, a device such as /dev/zero, a pipe) or a larger file is refused
// before anything is read, so a wrong path ends with a message instead of
// filling the memory.
struct FileKind {
  const char* name;
  uint64_t maxBytes;
};

// A VRX capture: 84 tracks, both sides, 30 revolutions of a flux transition
// every microsecond (twice as dense as high-density MFM ever gets) take
// about 1 GB; no real capture comes near it.
inline constexpr FileKind kCaptureFile{"capture", uint64_t{1} << 30};
// A UDI image: at most 256 cylinders of 2 sides, each track at most 65,535
// bytes and its 8,192-byte sync map, about 36 MiB in all.
inline constexpr FileKind kUdiFile{"UDI image", uint64_t{64} << 20};
// A raw sector image: the largest layout the tools take, 256 tracks of 2
// sides at 12,500 bytes of a high-density track, holds under 6.4 MB.
inline constexpr FileKind kSectorImageFile{"sector image", uint64_t{16} << 20};
// Anything else a tool or a test reads back.
inline constexpr FileKind kAnyFile{"file", uint64_t{1} << 30};

// Reads the whole regular file `path` into `out`. Prints what is wrong and
// returns false when it is not a regular file, is larger than `kind` allows,
// or cannot be opened or read; `out` is then unspecified.
bool readFile(const std::string& path, std::vector<uint8_t>& out,
              const FileKind& kind = kAnyFile);
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Writes the file under a hidden temporary name beside `path`, flushes it
// to the disk and renames it over `path`, so that `path` is only ever
// replaced by the whole file; on any failure the temporary file is removed
// and `path` is left as it was. An interrupt (SIGINT, SIGTERM, SIGHUP)
// while it writes removes the temporary file and ends the process by the
// signal; `path` is then left as it was, or already replaced whole.
bool replaceFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace brantor_tools

#endif  // TOOLS_COMMON_FILE_IO_H_
