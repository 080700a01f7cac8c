// Whether a file a run would write is one it reads or writes already.
// Files are told apart as the system tells them apart, by device and
// inode, so that a second name for a file (a link, "./", a path through
// another directory) is the same file; an output that does not exist yet
// is told apart from the other outputs by its path once resolved.

#ifndef OUTPUT_FILE_IDENTITY_H_
#define OUTPUT_FILE_IDENTITY_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Whether both paths name one existing file.
bool sameFile(const std::string& a, const std::string& b);

// Whether `file` is one of the entries of the directory `directory`
// (not looking further down).
bool directoryHolds(const std::string& directory, const std::string& file);

struct OutputClash {
  enum class With {
    kInput,        // `other` is an input
    kInputsEntry,  // `other` is an input directory that holds the output
    kOutput,       // `other` is another output of the run
  };
  std::string output;
  std::string other;
  With with;
};

// Which entries of an input directory a run reads, by file name; null
// when it reads them all.
using ReadsEntry = std::function<bool(const std::string& fileName)>;

// The first output that is an input, a file directly inside an input
// directory that the run reads, or the same file as an output before it;
// none when every output is a file of its own. An output that exists and
// is not a regular file (a device, a FIFO, a directory) clashes with
// nothing: it is written in place, or not at all. REQUIRES: called before
// any output is written.
std::optional<OutputClash> findOutputClash(const std::vector<std::string>& inputs,
                                           const std::vector<std::string>& outputs,
                                           const ReadsEntry& readsEntry = nullptr);

#endif  // OUTPUT_FILE_IDENTITY_H_
