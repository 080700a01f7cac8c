#include "base/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>

#include "base/guarded_main.h"
#include "base/interrupted_write.h"
#include "base/reader_messages.h"

namespace brantor_tools {

namespace {

// Reads to the end of the file, however its size was given (files under
// /proc say 0), stopping as soon as it holds more than `limit` bytes.
enum class ReadOutcome { kRead, kTooLarge, kFailed };

ReadOutcome readAll(int descriptor, uint64_t sizeHint, uint64_t limit, std::vector<uint8_t>& out) {
  // One byte more than the size given, so the end is seen in one pass.
  out.resize(static_cast<size_t>(sizeHint) + 1);
  size_t got = 0;
  for (;;) {
    if (got == out.size()) {
      if (got > limit) return ReadOutcome::kTooLarge;
      out.resize(static_cast<size_t>(std::min<uint64_t>(limit + 1, got + got / 2 + 65536)));
    }
    const ssize_t n = ::read(descriptor, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ReadOutcome::kFailed;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  return ReadOutcome::kRead;
}

bool refuse(const std::string& path, const std::string& why) {
  readerMessages() << toolPrefix() << "cannot read " << path << ": " << why << "\n";
  return false;
}

std::string tooLarge(const FileKind& kind, const std::string& size) {
  return size + " is more than any " + kind.name + " holds (at most " +
         std::to_string(kind.maxBytes) + " bytes)";
}

bool readOpenFile(int descriptor, const std::string& path, std::vector<uint8_t>& out,
                  const FileKind& kind) {
  struct stat status;
  if (::fstat(descriptor, &status) != 0) return refuse(path, std::strerror(errno));
  if (S_ISDIR(status.st_mode)) return refuse(path, std::string("it is a directory, not a ") + kind.name);
  if (!S_ISREG(status.st_mode))
    return refuse(path, std::string("it is a device, pipe or socket, not a ") + kind.name);
  const uint64_t size = static_cast<uint64_t>(status.st_size);
  if (size > kind.maxBytes) return refuse(path, tooLarge(kind, std::to_string(size) + " bytes"));
  try {
    switch (readAll(descriptor, size, kind.maxBytes, out)) {
      case ReadOutcome::kRead:
        return true;
      case ReadOutcome::kTooLarge:
        return refuse(path, tooLarge(kind, "it grew while read and now"));
      case ReadOutcome::kFailed:
        return refuse(path, std::strerror(errno));
    }
  } catch (const std::bad_alloc&) {
    return refuse(path, "not enough memory for " + std::to_string(size) + " bytes");
  }
  return false;
}

}  // namespace

bool readFile(const std::string& path, std::vector<uint8_t>& out, const FileKind& kind) {
  // Not blocking: a pipe with no writer would wait for one forever before
  // its type could be checked. Reads of a regular file ignore the flag.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    readerMessages() << toolPrefix() << "cannot open " << path << ": " << std::strerror(errno) << "\n";
    return false;
  }
  const bool ok = readOpenFile(descriptor, path, out, kind);
  ::close(descriptor);
  return ok;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    std::cerr << toolPrefix() << "cannot create " << path << "\n";
    return false;
  }
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::cerr << toolPrefix() << "cannot write " << path << "\n";
    return false;
  }
  return true;
}

namespace {

bool writeAll(int descriptor, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// What creating the file with open() would have given it: mkstemp makes
// it readable by its owner only.
mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool replaceFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path target(path);
  std::string temporary = target.parent_path().empty() ? "." : target.parent_path().string();
  temporary += "/." + target.filename().string() + ".partial-XXXXXX";
  const int descriptor = createRemovedOnInterrupt(temporary);
  if (descriptor < 0) {
    std::cerr << toolPrefix() << "cannot create a temporary file beside " << path << "\n";
    return false;
  }
  bool ok = ::fchmod(descriptor, newFileMode()) == 0 && writeAll(descriptor, bytes) &&
            ::fsync(descriptor) == 0;
  ok = ::close(descriptor) == 0 && ok;
  if (ok && renameRemovedOnInterrupt(temporary, path)) return true;
  discardRemovedOnInterrupt(temporary);
  std::cerr << toolPrefix() << "cannot write " << path << "\n";
  return false;
}

}  // namespace brantor_tools
