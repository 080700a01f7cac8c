// Helpers shared by the tools' tests: scratch directories, running the
// programs, and tracks as a perfect decoder would store them.
#ifndef TESTS_TOOLS_TEST_SUPPORT_H_
#define TESTS_TOOLS_TEST_SUPPORT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/disk_plan.h"
#include "common/layout.h"
#include "common/track_bytes.h"
#include "common/udi_image.h"
#include "support/temp_dir.h"

namespace brantor_tools::testing {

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

// Runs `command` through the shell, capturing both output streams.
RunResult run(const std::string& command, const ScratchDir& scratch);

std::string quoted(const std::string& path);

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

}  // namespace brantor_tools::testing

#endif  // TESTS_TOOLS_TEST_SUPPORT_H_
