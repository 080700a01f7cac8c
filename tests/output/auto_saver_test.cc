/*
 * Saves one short track under a range of file names and tells from the results which saver
 * Auto_Saver picked. The UDI saver leaves a file with its signature and a report on standard
 * output, while the ADF and IMG names leave only an error and no file.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/settings.h"
#include "input/flux_track.h"
#include "output/img_saver.h"
#include "output/udi_test_util.h"
#include "support/stream_capture.h"
#include "support/temp_dir.h"

namespace {

struct NameCase {
  std::string name;
  bool writesUdi;
  std::string stderrText;
};

TEST(AutoSaver, ChoosesTheSaverByTheLastExtensionCaseSensitively) {
  // Only lower-case adf and img lead away from UDI; unknown, empty and upper-case extensions fall
  // back to it. The dot in old.images belongs to the directory, so that name has no extension.
  const std::vector<NameCase> cases = {
      {"disk.udi", true, ""},       {"disk", true, ""},
      {"disk.", true, ""},          {"disk.dsk", true, ""},
      {"disk.UDI", true, ""},       {"disk.ADF", true, ""},
      {"disk.IMG", true, ""},       {"disk.tar.udi", true, ""},
      {"old.images/disk", true, ""},
      {"disk.adf", false, "ADF saver isn't implemented yet.\n"},
      {"disk.img", false, "IMG saver isn't implemented yet.\n"},
      {"disk.udi.img", false, "IMG saver isn't implemented yet.\n"},
  };
  const std::string noData = "TracksAnalyser: No data found at track 0 side 0\n";
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.makeDir("old.images");
    TrackTable tracks;
    auto flux = std::make_unique<FluxTrack>();
    flux->sampleRate = 8000000;
    // Sixteen equal intervals are far too few for a sector, hence the analyser's line about no
    // data, but the image is still saved.
    flux->intervals = {32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32};
    flux->revolutionLengths = {16};
    tracks.place(0, 0, std::move(flux));
    Settings settings;
    settings.outputFileName = dir.file(c.name);

    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    bool ok = Auto_Saver().save(settings, tracks);
    EXPECT_EQ(ok, c.writesUdi);
    EXPECT_EQ(err.text(), c.writesUdi ? noData : c.stderrText);
    std::vector<uint8_t> file = readFileBytes(settings.outputFileName);
    if (c.writesUdi) {
      // This stops the test before the next line would read past the end of a shorter file.
      ASSERT_GE(file.size(), 4u);
      EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "UDI!");
      EXPECT_EQ(out.text(), "UDI: Image saved, 1 track(s), 1 side(s).\n");
    } else {
      EXPECT_TRUE(file.empty());
      EXPECT_EQ(out.text(), "");
    }
  }
}

}  // namespace
