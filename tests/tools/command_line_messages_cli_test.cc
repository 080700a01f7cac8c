// A command line a tool cannot use: whichever part refuses it (the shared
// option reader, a value check of the tool's own, a layout or track list
// parser), the user sees one line on standard error that starts with the
// tool's name once, nothing on standard output, and status 2.
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::Command;
using tool_tests::RunResult;

struct BadLine {
  const char* tool;      // the program's path
  const char* name;      // its name, as it starts the line
  const char* options;   // the command line after the program, split at blanks
  const char* expected;  // all of standard error
};

const BadLine kBadLines[] = {
    {VRXSYNTH_BIN, "vrxsynth", "--bogus", "vrxsynth: unknown option --bogus (try --help)\n"},
    {VRXSYNTH_BIN, "vrxsynth", "-o", "vrxsynth: option -o needs a value\n"},
    {VRXSYNTH_BIN, "vrxsynth", "--layout 2x2x9x512 --revs 0 -o x.vrx",
     "vrxsynth: --revs 0: must lie between 1 and 255\n"},
    {VRXSYNTH_BIN, "vrxsynth", "--layout 2x2x9x512 --interleave 99 -o x.vrx",
     "vrxsynth: --interleave must be 1 to 8\n"},
    {VRXSYNTH_BIN, "vrxsynth", "--layout 2x2 -o x.vrx",
     "vrxsynth: layout 2x2: expected TRACKSxSIDESxSECTORSxSIZE[hd], e.g. 80x2x9x512\n"},
    {VRXSYNTH_BIN, "vrxsynth", "--layout 2x2x9x512 --track-format 0:bad -o x.vrx",
     "vrxsynth: track format 0:bad: expected TRACKS[:SIDE]:COUNTxSIZE[@FIRST][+...], e.g. "
     "0-39:9x512@0x41, or TRACKS[:SIDE]:unformatted\n"},
    {UDIINSPECT_BIN, "udiinspect", "--bogus a.udi",
     "udiinspect: unknown option --bogus (try --help)\n"},
    {UDIINSPECT_BIN, "udiinspect", "--layout x a.udi",
     "udiinspect: layout x: expected TRACKSxSIDESxSECTORSxSIZE[hd], e.g. 80x2x9x512\n"},
    {UDI2IMG_BIN, "udi2img", "--format zip -o a.trd b.udi",
     "udi2img: --format zip: expected trd, img or dsk\n"},
    {UDI2IMG_BIN, "udi2img", "--bogus", "udi2img: unknown option --bogus (try --help)\n"},
    {FLUX2VRX_BIN, "flux2vrx", "-r 1 -o x.vrx a.scp",
     "flux2vrx: --rate 1: expected a sample rate a capture device counts by, 1M to 200M\n"},
    {FLUX2VRX_BIN, "flux2vrx", "--bogus", "flux2vrx: unknown option --bogus (try --help)\n"},
    {VRXINSPECT_BIN, "vrxinspect", "--tracks 0-999 a.vrx",
     "vrxinspect: --tracks 0-999: expected tracks and ranges from 0 to 255, such as 0-39,41\n"},
    {VRXINSPECT_BIN, "vrxinspect", "--side 3 a.vrx",
     "vrxinspect: --side 3: expected 0, 1 or both\n"},
    {FLUX2IMG_BIN, "flux2img", "--revs 0 -o a.img b.scp",
     "flux2img: --revs 0: must lie between 1 and 255\n"},
    {FLUX2IMG_BIN, "flux2img", "--bogus", "flux2img: unknown option --bogus (try --help)\n"},
    {FLUX2IMG_BIN, "flux2img", "-o", "flux2img: option -o needs a value\n"},
};

TEST(CommandLineMessagesCli, EachRefusalIsOneLineUnderTheToolsName) {
  for (const BadLine& bad : kBadLines) {
    SCOPED_TRACE(std::string(bad.name) + " " + bad.options);
    const RunResult r = Command(bad.tool).options(bad.options).run();
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, bad.expected);
  }
}

}  // namespace
}  // namespace brantor_tools
