// Whole-file reads and writes; each prints its own error.
#ifndef TOOLS_BASE_FILE_IO_H_
#define TOOLS_BASE_FILE_IO_H_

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

// Opens `path` for reading as readFile does: the open descriptor (the
// caller's to close) and its size, or -1 after printing what is wrong.
int openInput(const std::string& path, const FileKind& kind, uint64_t& size);

// Writes the file as the program writes its images (output/output_file.h):
// under a hidden temporary name beside the file `path` stands for, flushed
// to the disk and renamed over it, keeping its permission bits; a device or
// FIFO is written in place. `path` is only ever replaced by the whole file;
// on any failure nothing is left behind and `path` is as it was, and the
// message gives the system's reason. An interrupt while it writes removes
// the temporary file and ends the process by the signal.
bool replaceFile(const std::string& path, const std::vector<uint8_t>& bytes);
// The same: no tool writes a file any other way.
inline bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  return replaceFile(path, bytes);
}

}  // namespace brantor_tools

#endif  // TOOLS_BASE_FILE_IO_H_
