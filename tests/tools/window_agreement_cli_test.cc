// vrxinspect's advice and flux2img's own choice are one: the window
// `brantor -w "$(vrxinspect --window CAPTURE)"` decodes with is the one
// flux2img takes for the same capture, whether the peaks are clean, noisy
// enough that the usual window reads more, or off speed, and whether the
// capture is VRX or SCP.
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "capture/window_choice.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::Command;
using tool_tests::RunResult;
using tool_tests::ScratchDir;

// flux2img names its window in microseconds, as windowText writes them.
std::string flux2imgWindow(const std::string& out) {
  static const std::regex window("flux2img: IBM disk; window ([0-9.]+) us");
  std::smatch m;
  return std::regex_search(out, m, window) ? m[1].str() : "";
}

TEST(WindowAgreementCli, Flux2ImgTakesTheWindowVrxInspectAdvises) {
  struct Case {
    const char* what;
    const char* synth;
  };
  const Case cases[] = {
      {"clean, more sides than a sample", "--layout 40x2x9x512 --jitter 30 --wow 1 --speed 1.3"},
      {"noisy high density, the usual window reads more",
       "--layout 4x2x18x512hd --jitter 80 --speed 3 --wow 5 --revs 5"},
      {"noisy, both read every sector", "--layout 4x2x18x512hd --jitter 40 --speed 2 --wow 5 --revs 2"},
      {"slow, one side apart", "--layout 12x2x9x512 --jitter 40 --speed -3.1 --wow 2 --revs 3"},
  };
  for (const Case& c : cases) {
    for (const char* capture : {"disk.vrx", "disk.scp"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + capture);
      ScratchDir dir;
      const RunResult s = Command(VRXSYNTH_BIN).options(std::string(c.synth) + " --rate 25M -o")
                              .arg(dir.path(capture)).run();
      ASSERT_EQ(s.status, 0) << s.err;
      const RunResult advised = Command(VRXINSPECT_BIN).arg("--window").arg(dir.path(capture)).run();
      ASSERT_EQ(advised.status, 0) << advised.err;
      const RunResult taken =
          Command(FLUX2IMG_BIN).arg("-o").arg(dir.path("disk.img")).arg(dir.path(capture)).run();
      ASSERT_LE(taken.status, 1) << taken.err;
      const std::string text = advised.out.substr(0, advised.out.find('\n'));
      EXPECT_EQ(windowText(std::stod(text) * 1e6), flux2imgWindow(taken.out))
          << text << "\n" << taken.out;
    }
  }
}

}  // namespace
}  // namespace brantor_tools
