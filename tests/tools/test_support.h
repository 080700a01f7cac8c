// Helpers shared by the tools' tests: scratch directories, running the
// programs, and tracks as a perfect decoder would store them.
#ifndef TESTS_TOOLS_TEST_SUPPORT_H_
#define TESTS_TOOLS_TEST_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/process.h"
#include "synth/disk_plan.h"
#include "sectors/layout.h"
#include "synth/track_bytes.h"
#include "udi/udi_image.h"
#include "support/temp_dir.h"

namespace brantor_tools::tool_tests {

// A fresh directory, removed with everything in it when the test ends.
class ScratchDir : public TempDir {
 public:
  std::string path(const std::string& name) const { return file(name); }
};

struct RunResult {
  int status = -1;  // the program's exit status
  std::string out;
  std::string err;
};

// A command line, run without a shell. Words go in one at a time, so that a
// path is one word whatever characters it holds; option text, which holds no
// paths, may go in whole and is split at blanks.
class Command {
 public:
  // `program` is a path: it is not looked up in PATH (see onPath).
  explicit Command(std::string program) { words_.push_back(std::move(program)); }

  // Option text split at blanks: "--layout 2x2x9x512 --summary".
  Command& options(const std::string& text);
  // One word, exactly as given.
  Command& arg(const std::string& word);
  // Each of `words`, exactly as given.
  Command& args(const std::vector<std::string>& words);

  // Run it with at most `bytes` of address space, or writing files of at
  // most `bytes` (see ProcessOptions).
  Command& limitAddressSpace(unsigned long long bytes);
  Command& limitFileSize(unsigned long long bytes);

  const std::vector<std::string>& words() const { return words_; }

  // Runs the program with standard input from /dev/null and both output
  // streams captured. A program killed by a signal reports 128 + signal.
  RunResult run() const;

 private:
  std::vector<std::string> words_;
  ProcessOptions options_;
};

// Option text split at blanks, as Command::options splits it.
std::vector<std::string> optionWords(const std::string& text);

// Synthesizes DIR/NAME.vrx with vrxsynth `options`, and the sector data it
// holds as DIR/NAME.img; a failure of the test when vrxsynth fails.
void synthesizeDisk(const ScratchDir& dir, const std::string& options,
                    const std::string& name = "disk");

// The bytes of the file at `path`; a failure of the test when it cannot be read.
std::vector<uint8_t> bytesOf(const std::string& path);

// Indexes of the SIZE-byte sectors in which `image` holds what was planted.
std::set<size_t> wholeSectors(const std::vector<uint8_t>& planted,
                              const std::vector<uint8_t>& image, size_t size);

// The full path of the program `name` in PATH, or empty when there is none.
std::string onPath(const std::string& name);

// Greaseweazle's host tool: the one BRANTOR_GW names, else gw on PATH;
// empty when there is neither.
std::string greaseweazle();

// The bytes of a track with the sync bytes flagged where they were written,
// as a decoder that never mistakes a pattern would store them.
UdiTrack perfectTrack(const TrackBytes& track, uint8_t cylinder, uint8_t side);

// A whole disk made that way, straight from a raw sector image.
std::vector<UdiTrack> perfectDisk(const Layout& layout, const std::vector<uint8_t>& sectors,
                                  const Faults& faults = {});

// What the converter does to the usual sync run: 00 00 A1 A1 A1 comes out
// as 00 00 14 52 A1 A1 with 14, 52 and both A1 flagged. Applied to every run
// of three flagged A1 bytes.
void imitateFalseSync(UdiTrack& track);

}  // namespace brantor_tools::tool_tests

#endif  // TESTS_TOOLS_TEST_SUPPORT_H_
