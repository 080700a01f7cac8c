// Amiga disks beside a real writer and PLL decoder: Greaseweazle's host
// tools write an ADF as SCP and KryoFlux flux, which flux2img must give back
// byte for byte, and read vrxsynth's rough disks, of which flux2img must
// read at least every sector they read. Skips where `gw` is absent.
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::bytesOf;
using tool_tests::Command;
using tool_tests::RunResult;
using tool_tests::ScratchDir;

// Serves both densities: an ADF is the sectors' data end to end, so sector s takes bytes s * 512
// up to (s + 1) * 512.
constexpr size_t kSector = 512;

class GreaseweazleAmiga : public testing::Test {
 protected:
  void SetUp() override {
    gw_ = tool_tests::greaseweazle();
    // A skip raised in SetUp keeps the test body from running, so the tests below may use gw_
    // without checking it.
    if (gw_.empty()) GTEST_SKIP() << "Greaseweazle's gw is neither on PATH nor named by BRANTOR_GW";
  }

  RunResult gw(const std::vector<std::string>& words) { return Command(gw_).args(words).run(); }

  // vrxsynth's sector data for `layout` (amiga or amiga-hd), as an ADF.
  std::vector<uint8_t> makeAdf(const std::string& layout, const std::string& path,
                               const std::string& flux = "") {
    // vrxsynth gets a flux output on each call; a caller who wants only the ADF has it put in a
    // scratch file that is never read.
    const std::string output = flux.empty() ? dir_.path("unused.vrx") : flux;
    const RunResult made = Command(VRXSYNTH_BIN)
                               .options("--layout " + layout + " --revs 1")
                               .arg("--write-image")
                               .arg(path)
                               .arg("-o")
                               .arg(output)
                               .run();
    // An ASSERT cannot be used in a function that returns a value, so after a failure here the
    // image is still read and returned.
    EXPECT_EQ(made.status, 0) << made.err;
    return bytesOf(path);
  }

  // Hands the status back unjudged: the round trip demands 0, while the rough disks are judged by
  // their sectors alone.
  RunResult flux2img(const std::string& out, const std::string& capture) {
    return Command(FLUX2IMG_BIN).arg("-o").arg(out).arg(capture).run();
  }

  // Each test gets a fixture of its own, so fixed file names clash only between the passes of a
  // loop within one test.
  ScratchDir dir_;
  std::string gw_;
};

TEST_F(GreaseweazleAmiga, ItsFluxOfAnAdfGivesItBack) {
  struct Density {
    const char* layout;
    const char* format;
  };
  for (const Density d : {Density{"amiga", "amiga.amigados"}, Density{"amiga-hd", "amiga.amigados_hd"}}) {
    SCOPED_TRACE(d.layout);
    const std::string adf = dir_.path(std::string(d.layout) + ".adf");
    const std::vector<uint8_t> expected = makeAdf(d.layout, adf);
    const std::string scp = dir_.path(std::string(d.layout) + ".scp");
    // The "::revs=3" is an option to gw and not part of the file's name, so later steps open plain
    // `scp`.
    RunResult r = gw({"convert", "--format", d.format, adf, scp + "::revs=3"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const std::string kf = dir_.path(std::string(d.layout) + "-kf");
    dir_.makeDir(std::string(d.layout) + "-kf");
    // One track's name stands for the whole set: gw derives the other tracks' names from it, which
    // is why flux2img is given the directory.
    r = gw({"convert", scp, kf + "/track00.0.raw"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    for (const std::string& capture : {scp, kf}) {
      SCOPED_TRACE(capture);
      // Both captures write this one name, so the status check matters too: after a failed second
      // run the first one's image could still be there to match.
      const std::string back = dir_.path("back.adf");
      r = flux2img(back, capture);
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_TRUE(bytesOf(back) == expected);
    }
  }
}

// Off speed, wobbling, warped and jittered, cut by the index anywhere.
TEST_F(GreaseweazleAmiga, ReadsEverySectorItsPllReads) {
  struct Rough {
    const char* synth;
    const char* format;
  };
  for (const Rough d :
       {Rough{"--layout amiga --speed -4 --wow 2 --warp 3 --jitter 200 --seed 9", "amiga.amigados"},
        Rough{"--layout amiga-hd --speed 2 --wow 1 --warp 2 --jitter 100 --seed 11",
              "amiga.amigados_hd"}}) {
    SCOPED_TRACE(d.synth);
    const std::string scp = dir_.path("rough.scp");
    const RunResult made = Command(VRXSYNTH_BIN)
                               .options(std::string(d.synth) +
                                        " --revs 3 --rate 20M --start-angle any --write-image")
                               .arg(dir_.path("disk.adf"))
                               .arg("-o")
                               .arg(scp)
                               .run();
    ASSERT_EQ(made.status, 0) << made.err;
    // The image vrxsynth wrote beside the flux is the truth both decoders are measured against.
    const std::vector<uint8_t> expected = bytesOf(dir_.path("disk.adf"));
    const RunResult theirs = gw({"convert", "--format", d.format, scp, dir_.path("gw.adf")});
    ASSERT_EQ(theirs.status, 0) << theirs.err << theirs.out;
    flux2img(dir_.path("ours.adf"), scp);
    const std::vector<uint8_t> gwAdf = bytesOf(dir_.path("gw.adf"));
    const std::vector<uint8_t> ours = bytesOf(dir_.path("ours.adf"));
    // `right` does no bounds checks, so both sizes must be settled first. This also catches an
    // ours.adf left from the previous pass: 901120 bytes for double density against 1802240 for
    // high.
    ASSERT_EQ(gwAdf.size(), expected.size());
    ASSERT_EQ(ours.size(), expected.size());
    const auto right = [&expected](const std::vector<uint8_t>& adf, size_t s) {
      return std::equal(adf.begin() + s * kSector, adf.begin() + (s + 1) * kSector,
                        expected.begin() + s * kSector);
    };
    size_t gwRight = 0, oursRight = 0;
    for (size_t s = 0; s < expected.size() / kSector; ++s) {
      gwRight += right(gwAdf, s);
      oursRight += right(ours, s);
      // Compared sector by sector, not by totals: if gw alone reads sector 5 and flux2img alone
      // reads sector 9, the counts agree but the test fails. A sector that both miss is allowed.
      if (right(gwAdf, s)) {
        EXPECT_TRUE(right(ours, s)) << "sector " << s << " of the ADF";
      }
    }
    // Printed on success too, since no check is made on the totals.
    std::cout << d.format << ": sectors read right by gw " << gwRight << ", by flux2img "
              << oursRight << "\n";
  }
}

}  // namespace
}  // namespace brantor_tools
