// A file written piece by piece and put in place only when whole: the
// same rules as writeWholeFile for a result too large to hold in memory.
// A regular file (or a new one) is written under a hidden temporary name
// beside the file the name stands for once links are followed, keeping
// the permission bits of the file it replaces, flushed and renamed over
// it; a device or FIFO is written in place. The temporary file is removed
// on every failure, when the object goes uncommitted, and by an interrupt.

#ifndef OUTPUT_REPLACING_FILE_H_
#define OUTPUT_REPLACING_FILE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();  // removes the temporary file unless committed
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Makes the temporary file (or opens the device). False, with error()
  // set, when it cannot be made or the file may not be written.
  bool open(const std::string& path);
  // `first` then `second`, in one call to the system where it takes both.
  // False, with error() set, once a write has failed.
  bool write(std::span<const uint8_t> first, std::span<const uint8_t> second = {});
  // Flushes the file to the disk and renames it over the path. False, with
  // error() set and nothing left behind, when that fails.
  bool commit();

  // The system's reason (an errno value) for the last failure; 0 if none.
  int error() const { return error_; }
  // The path as given to open(), for messages.
  const std::string& path() const { return path_; }

 private:
  bool fail();
  void discard();
  void startWriteBack();

  std::string path_;
  std::string target_;
  std::string temporary_;  // empty when written in place
  uint64_t written_ = 0;
  uint64_t flushedTo_ = 0;  // where the last early write-back began
  int descriptor_ = -1;
  int error_ = 0;
};

#endif  // OUTPUT_REPLACING_FILE_H_
