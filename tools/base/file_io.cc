/*
 * Reads whole regular files into memory under a byte limit and passes writes to the program's own
 * writer, turning a failure into one printed line and a false or -1. readFile gets its descriptor
 * from openInput, which has already refused a path of the wrong kind or a file over the limit;
 * readOpenFile then runs readAll and words its outcome. The limit is tested at opening and again
 * while reading, because a file can grow in between.
 */
#include "base/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "base/tool_messages.h"
#include "input/regular_file.h"
#include "output/output_file.h"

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
      // Here `got` is at most `limit`, so the new size is at least one byte more than `got`. That
      // room is needed: a read of 0 bytes would return 0 and pass for the end of the file. With a
      // size given as 0 and a large limit, the buffer goes from 1 to 65,537 to 163,841 bytes.
      out.resize(static_cast<size_t>(std::min<uint64_t>(limit + 1, got + got / 2 + 65536)));
    }
    const ssize_t n = ::read(descriptor, out.data() + got, out.size() - got);
    // A signal that arrives before any byte is read is no failure; the same read is made again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ReadOutcome::kFailed;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  return ReadOutcome::kRead;
}

bool refuse(const std::string& path, const std::string& why) {
  return toolFailure("cannot read " + path + ": " + why);
}

std::string tooLarge(const FileKind& kind, const std::string& size) {
  return size + " is more than any " + kind.name + " holds (at most " +
         std::to_string(kind.maxBytes) + " bytes)";
}

bool readOpenFile(int descriptor, const std::string& path, uint64_t size,
                  std::vector<uint8_t>& out, const FileKind& kind) {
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
    // The size named is the one seen at opening, even when it was a later growth of the buffer
    // that failed.
    return refuse(path, "not enough memory for " + std::to_string(size) + " bytes");
  }
  return false;
}

}  // namespace

int openInput(const std::string& path, const FileKind& kind, uint64_t& size) {
  const OpenedFile opened = openRegularFile(path);
  switch (opened.refusal) {
    case OpenedFile::Refusal::kNone:
      break;
    case OpenedFile::Refusal::kSystem:
      systemFailure("cannot open", path, opened.error);
      return -1;
    case OpenedFile::Refusal::kDirectory:
      refuse(path, std::string("it is a directory, not a ") + kind.name);
      return -1;
    case OpenedFile::Refusal::kNotRegular:
      refuse(path, std::string("it is a device, pipe or socket, not a ") + kind.name);
      return -1;
  }
  // A file of exactly maxBytes passes. For the others the descriptor is closed here, since the
  // caller gets only -1.
  if (opened.size > kind.maxBytes) {
    refuse(path, tooLarge(kind, std::to_string(opened.size) + " bytes"));
    ::close(opened.descriptor);
    return -1;
  }
  size = opened.size;
  return opened.descriptor;
}

bool readFile(const std::string& path, std::vector<uint8_t>& out, const FileKind& kind) {
  uint64_t size = 0;
  const int descriptor = openInput(path, kind, size);
  if (descriptor < 0) return false;
  const bool ok = readOpenFile(descriptor, path, size, out, kind);
  ::close(descriptor);
  return ok;
}

bool replaceFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  int error = 0;
  switch (writeWholeFile(path, bytes, error)) {
    case WriteResult::kWritten:
      return true;
    case WriteResult::kCannotCreate:
      return systemFailure("cannot create", path, error);
    case WriteResult::kWriteFailed:
      break;
  }
  return systemFailure("cannot write", path, error);
}

}  // namespace brantor_tools
