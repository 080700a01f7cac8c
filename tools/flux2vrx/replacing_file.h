// A file written piece by piece under a hidden temporary name beside its
// path and renamed over the path only when whole, so that a failure or an
// interruption never leaves the path half-written. SIGINT, SIGTERM and
// SIGHUP remove the temporary file before the program ends of them.
#ifndef TOOLS_FLUX2VRX_REPLACING_FILE_H_
#define TOOLS_FLUX2VRX_REPLACING_FILE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace brantor_tools {

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();  // removes the temporary file unless committed
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary file. Prints what is wrong.
  bool open(const std::string& path);
  bool write(const uint8_t* bytes, size_t count);
  // `first` then `second`, in one call to the system where it takes both.
  bool write(std::span<const uint8_t> first, std::span<const uint8_t> second);
  // Flushes the file to the disk and renames it over the path.
  bool commit();

 private:
  void discard();
  void startWriteBack();

  std::string path_;
  std::string temporary_;
  uint64_t written_ = 0;
  uint64_t flushedTo_ = 0;  // where the last early write-back began
  int descriptor_ = -1;
  bool failed_ = false;
};

}  // namespace brantor_tools

#endif  // TOOLS_FLUX2VRX_REPLACING_FILE_H_
