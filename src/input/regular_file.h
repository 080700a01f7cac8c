// Opening a path that must name a regular file: a directory, a device
// (such as /dev/zero, which never ends) or a FIFO (which may never open) is
// refused before anything is read, on the open file itself so that the
// answer cannot change between the check and the read.

#ifndef INPUT_REGULAR_FILE_H_
#define INPUT_REGULAR_FILE_H_

#include <cstdint>
#include <string>

struct OpenedFile {
  enum class Refusal {
    kNone,        // open: `descriptor` and `size` are valid
    kSystem,      // the system refused; `error` holds its reason
    kDirectory,   // a directory
    kNotRegular,  // a device, FIFO or socket
  };
  int descriptor = -1;  // the caller's to close
  uint64_t size = 0;    // taken once, when opened
  Refusal refusal = Refusal::kSystem;
  int error = 0;        // an errno value, for kSystem
};

// Opens `path` read-only. A FIFO is opened without waiting for a writer
// and refused; a regular file reads as if opened plainly.
OpenedFile openRegularFile(const std::string& path);

#endif  // INPUT_REGULAR_FILE_H_
