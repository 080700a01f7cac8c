#include "input/capture_reader.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "input/exact_read.h"

bool CaptureReader::open(const std::string& path) {
  // Nothing of an earlier file may outlive this one's opening: the guard
  // first, so that it restores the signal handling before a new one saves it.
  guard_.reset();
  mapping_.reset();
  file_.reset(std::fopen(path.c_str(), "rb"));
  struct stat status;
  if (!file_ || ::fstat(fileno(file_.get()), &status) != 0) return false;
  size_ = status.st_size > 0 ? static_cast<uint64_t>(status.st_size) : 0;
  position_ = 0;
  if (mapWhenPossible_ && S_ISREG(status.st_mode)) {
    mapping_ = MappedFile::map(fileno(file_.get()), size_, path);
  }
  if (mapping_) guard_ = std::make_unique<MappedFile::FetchGuard>();
  return true;
}

bool CaptureReader::read(void* buffer, uint64_t n) {
  if (!mapping_) return readFromFile(buffer, n);
  // Copied under the fetch guard: the file may have shrunk since it was mapped.
  if (n > bytesLeft() || !mapping_->fetch(position_, n, buffer)) return false;
  position_ += n;
  return true;
}

bool CaptureReader::take(uint64_t n, FluxIntervals& intervals) {
  // Checked before anything is sized by it: a header may claim any length.
  if (n > bytesLeft()) return false;
  if (mapping_) {
    if (!mapping_->fetch(position_, n)) return false;
    intervals = FluxIntervals(mapping_, mapping_->data() + position_, static_cast<size_t>(n));
    position_ += n;
    return true;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  if (!readFromFile(bytes.data(), n)) return false;
  intervals = FluxIntervals(std::move(bytes));
  return true;
}

bool CaptureReader::readFromFile(void* buffer, uint64_t n) {
  if (n > SIZE_MAX || !readExactly(file_.get(), buffer, static_cast<size_t>(n))) {
    return false;
  }
  // A file that is not regular may deliver more than its size said.
  position_ = n < bytesLeft() ? position_ + n : size_;
  return true;
}
