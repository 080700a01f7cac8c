// Strict copies, and udi2img's and flux2img's TRD and EDSK images, read by
// a real strict reader: the Fuse emulator's own disk
// code (its UDI loader, FDD and FD1793 models, unchanged) in the udiwalk
// harness, which reads every sector of every track side and counts those it
// reads whole. The harness lives outside this repository: in
// $BRANTOR_FUSE_UDIWALK, or in ../shared/readers/fuse-udiwalk beside the
// source tree. It is built here, into a scratch directory, against
// libspectrum; without either the tests are skipped and say why.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "synth/disk_plan.h"
#include "base/file_io.h"
#include "sectors/layout.h"
#include "udi/strict_copy.h"
#include "udi/udi_image.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::Command;
using tool_tests::onPath;
using tool_tests::RunResult;
using tool_tests::ScratchDir;

std::string harnessSource() {
  const char* fromEnv = std::getenv("BRANTOR_FUSE_UDIWALK");
  if (fromEnv != nullptr && *fromEnv != '\0') return fromEnv;
  return std::string(BRANTOR_SOURCE_DIR) + "/../shared/readers/fuse-udiwalk";
}

// "sectors ok=N bad=M" out of udiwalk's report; -1 when it is not there.
struct WalkCount {
  long ok = -1;
  long bad = -1;
};

WalkCount walkCount(const std::string& out) {
  WalkCount c;
  const size_t at = out.find("sectors ok=");
  if (at == std::string::npos) return c;
  char* end = nullptr;
  c.ok = std::strtol(out.c_str() + at + 11, &end, 10);
  if (std::string(end).rfind(" bad=", 0) == 0) c.bad = std::strtol(end + 5, nullptr, 10);
  return c;
}

// "compare: N of M sectors match" out of udiinspect's report.
long comparedMatches(const std::string& out) {
  const size_t at = out.find("compare: ");
  return at == std::string::npos ? -1 : std::strtol(out.c_str() + at + 9, nullptr, 10);
}

// The harness, built once for this test program.
struct Harness {
  std::string skipReason;  // why the tests cannot run here
  std::string buildError;  // what the build said when it failed
  std::string udiwalk;     // the program
  std::unique_ptr<ScratchDir> dir;
};

Harness& harness() {
  static Harness h;
  return h;
}

RunResult walk(const ScratchDir& dir, const std::string& image) {
  return Command(harness().udiwalk).arg(dir.path(image)).run();
}

class FuseReader : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Harness& h = harness();
    const std::string source = harnessSource();
    if (!std::filesystem::is_regular_file(source + "/build.sh") ||
        !std::filesystem::is_regular_file(source + "/udiwalk.c")) {
      h.skipReason = "Fuse's udiwalk harness not found at " + source +
                     " (set BRANTOR_FUSE_UDIWALK to its directory)";
      return;
    }
    const std::string pkgConfig = onPath("pkg-config");
    if (pkgConfig.empty() ||
        Command(pkgConfig).options("--exists libspectrum").run().status != 0) {
      h.skipReason = "libspectrum is not installed (apt-get install libspectrum-dev pkg-config)";
      return;
    }
    // The harness's folder may be read-only: build a copy.
    h.dir = std::make_unique<ScratchDir>();
    const std::string to = h.dir->TempDir::path();
    // The harness's own build script needs a shell; the paths go to it as
    // arguments, never inside the script's text.
    const RunResult built = Command("/bin/sh")
                                .arg("-c")
                                .arg("cp -R \"$1\"/. \"$2\" && chmod -R u+w \"$2\" && "
                                     "cd \"$2\" && sh ./build.sh")
                                .arg("sh")
                                .arg(source)
                                .arg(to)
                                .run();
    if (built.status != 0) h.buildError = built.out + built.err;
    h.udiwalk = h.dir->path("udiwalk");
  }
  static void TearDownTestSuite() { harness().dir.reset(); }

  void SetUp() override {
    if (!harness().skipReason.empty()) GTEST_SKIP() << harness().skipReason;
    ASSERT_TRUE(harness().buildError.empty()) << "udiwalk did not build:\n"
                                              << harness().buildError;
  }
};

struct Disk {
  const char* name;
  const char* layout;
  const char* synth;  // vrxsynth's options beyond the layout
  long good;          // sectors Fuse should read whole
  long bad;           // IDs it should find but not read
  long edskBad;       // the same in udi2img's EDSK, which leaves out IDs with a bad CRC
};

// Synthesizes the disk, converts it and writes the strict copy. Returns
// false (after recording a failure) when a step fails.
bool makeCopies(const ScratchDir& dir, const Disk& disk, const Layout& layout) {
  const RunResult synth = Command(VRXSYNTH_BIN)
                              .options(std::string("--layout ") + disk.layout + " " + disk.synth +
                                       " --write-image")
                              .arg(dir.path("disk.img"))
                              .arg("-o")
                              .arg(dir.path("disk.vrx"))
                              .run();
  EXPECT_EQ(synth.status, 0) << synth.err;
  const RunResult brantor = Command(BRANTOR_BIN)
                                .options(layout.highDensity ? "-w 0.000001 -O" : "-O")
                                .arg(dir.path("disk.udi"))
                                .arg(dir.path("disk.vrx"))
                                .run();
  EXPECT_EQ(brantor.status, 0) << brantor.err;
  const RunResult copy = Command(UDIINSPECT_BIN)
                             .options("--summary --strict-copy")
                             .arg(dir.path("strict.udi"))
                             .arg(dir.path("disk.udi"))
                             .run();
  EXPECT_EQ(copy.status, 0) << copy.out << copy.err;
  return synth.status == 0 && brantor.status == 0 && copy.status == 0;
}

// The copy as it was made before gaps were rewritten: sync runs only.
bool writeRunsOnlyCopy(const ScratchDir& dir, const Layout& layout) {
  std::vector<uint8_t> file;
  UdiImage image;
  if (!readFile(dir.path("disk.udi"), file) || !parseUdi(file, image)) return false;
  for (UdiTrack& t : image.tracks) repairSyncRuns(t);
  return writeFile(dir.path("runs-only.udi"),
                   encodeUdi(image.tracks, layout.sides == 2, UdiChecksum::kReference));
}

void checkDisk(const Disk& disk) {
  Layout layout;
  ASSERT_TRUE(parseLayout(disk.layout, layout));
  ScratchDir dir;
  ASSERT_TRUE(makeCopies(dir, disk, layout));

  // Brantor's own image: Fuse computes another checksum and refuses it.
  const RunResult raw = walk(dir, "disk.udi");
  EXPECT_NE(raw.out.find("open: FAILED"), std::string::npos) << raw.out;

  const RunResult strict = walk(dir, "strict.udi");
  EXPECT_NE(strict.out.find("open: ok"), std::string::npos) << strict.out;
  const WalkCount c = walkCount(strict.out);
  EXPECT_EQ(c.ok, disk.good) << strict.out;
  EXPECT_EQ(c.bad, disk.bad) << strict.out;
  EXPECT_NE(strict.out.find(" nodam=0 clockbyte=0 "), std::string::npos) << strict.out;

  // The sync runs alone lose sectors, and udiinspect --strict loses the same
  // number: its model of this reader holds where the two differ.
  ASSERT_TRUE(writeRunsOnlyCopy(dir, layout));
  const RunResult before = walk(dir, "runs-only.udi");
  const WalkCount b = walkCount(before.out);
  EXPECT_LT(b.ok, disk.good) << before.out;
  const RunResult model = Command(UDIINSPECT_BIN)
                              .options(std::string("--summary --strict --layout ") + disk.layout +
                                       " --compare")
                              .arg(dir.path("disk.img"))
                              .arg(dir.path("runs-only.udi"))
                              .run();
  if (disk.bad == 0) {
    EXPECT_EQ(comparedMatches(model.out), b.ok) << model.out << before.out;
  }

  // The sectors as an EDSK image, through Fuse's DSK loader.
  const RunResult edsk =
      Command(UDI2IMG_BIN).arg("-o").arg(dir.path("disk.dsk")).arg(dir.path("disk.udi")).run();
  EXPECT_EQ(edsk.status, disk.edskBad + disk.bad == 0 ? 0 : 1) << edsk.out << edsk.err;
  const RunResult sectors = walk(dir, "disk.dsk");
  EXPECT_NE(sectors.out.find("open: ok"), std::string::npos) << sectors.out;
  const WalkCount e = walkCount(sectors.out);
  EXPECT_EQ(e.ok, disk.good) << sectors.out;
  EXPECT_EQ(e.bad, disk.edskBad) << sectors.out;
}

// The strict round trip's disks, and one with every kind of fault.
const Disk kDisks[] = {
    {"TrDos", "10x2x16x256", "--rate 25M --speed +0.5% --wow 0.5 --jitter 30 --seed 31", 320, 0,
     0},
    {"Plus3", "10x1x9x512", "--rate 12M --speed -0.5% --wow 0.5 --jitter 30 --seed 32", 90, 0, 0},
    {"Dd9x512", "10x2x9x512", "--rate 8M --speed +1% --wow 0.5 --jitter 30 --seed 33", 180, 0, 0},
    {"Hd18x512", "10x2x18x512hd", "--rate 24M --speed -1% --wow 0.5 --jitter 15 --seed 34", 360,
     0, 0},
    // Two sectors missing and one extra leave 639 IDs; one has a bad CRC,
    // one sector a bad data CRC. Deleted data and a wrong track number read.
    {"Faults", "20x2x16x256",
     "--rate 25M --speed +0.5% --wow 0.5 --jitter 30 --missing 3:0:4 --missing 3:0:9 "
     "--bad-data-crc 12:1:5 --bad-id-crc 15:1:2 --extra 10:0:0 --wrong-track 16:0:3:15 "
     "--deleted 18:1:7",
     637, 2, 1},
};

// One test for all disks: the harness is built once for it.
TEST_F(FuseReader, ReadsEveryGoodSectorOfStrictCopiesOfEveryDisk) {
  for (const Disk& disk : kDisks) {
    SCOPED_TRACE(disk.name);
    checkDisk(disk);
  }
}

TEST_F(FuseReader, ReadsATrDosDiskWholeFromItsTrdImage) {
  // Fuse opens a TRD file only when its system sector (track 0, sector 9)
  // says TR-DOS (byte E7 is 10) and names the disk's type (E3: 16 for 80
  // tracks of two sides); it pads a shorter file to that size, so the disk
  // is a whole one.
  Layout l;
  ASSERT_TRUE(parseLayout("80x2x16x256", l));
  ScratchDir dir;
  std::vector<uint8_t> sectors = seededSectors(l, 41);
  sectors[sectorOffset(l, 0, 0, 9) + 0xE3] = 0x16;
  sectors[sectorOffset(l, 0, 0, 9) + 0xE7] = 0x10;
  ASSERT_TRUE(writeFile(dir.path("trdos.img"), sectors));
  const RunResult synth = Command(VRXSYNTH_BIN)
                              .options("--layout 80x2x16x256 --rate 12M --jitter 30 --image")
                              .arg(dir.path("trdos.img"))
                              .arg("-o")
                              .arg(dir.path("disk.vrx"))
                              .run();
  ASSERT_EQ(synth.status, 0) << synth.err;
  const RunResult brantor =
      Command(BRANTOR_BIN).arg("-O").arg(dir.path("disk.udi")).arg(dir.path("disk.vrx")).run();
  ASSERT_EQ(brantor.status, 0) << brantor.err;
  const RunResult trd =
      Command(UDI2IMG_BIN).arg("-o").arg(dir.path("disk.trd")).arg(dir.path("disk.udi")).run();
  ASSERT_EQ(trd.status, 0) << trd.out << trd.err;
  std::vector<uint8_t> written;
  ASSERT_TRUE(readFile(dir.path("disk.trd"), written));
  EXPECT_EQ(written, sectors);
  const RunResult read = walk(dir, "disk.trd");
  EXPECT_NE(read.out.find("open: ok (80 cylinders, 2 sides"), std::string::npos) << read.out;
  const WalkCount c = walkCount(read.out);
  EXPECT_EQ(c.ok, 2560) << read.out;
  EXPECT_EQ(c.bad, 0) << read.out;
}

// flux2img's images of disks that a fixed window loses: a TR-DOS disk 12 %
// slow whose side 1 IDs say head 0, with a sector bad in its first
// revolution, and a 9 x 512 disk 12 % fast. Fuse reads every sector of both.
TEST_F(FuseReader, ReadsFlux2ImgsRecoveredImagesWhole) {
  Layout l;
  ASSERT_TRUE(parseLayout("80x2x16x256", l));
  ScratchDir dir;
  std::vector<uint8_t> sectors = seededSectors(l, 43);
  sectors[sectorOffset(l, 0, 0, 9) + 0xE3] = 0x16;
  sectors[sectorOffset(l, 0, 0, 9) + 0xE7] = 0x10;
  ASSERT_TRUE(writeFile(dir.path("trdos.img"), sectors));
  RunResult r = Command(VRXSYNTH_BIN)
                    .options("--layout 80x2x16x256 --rate 25M --speed -12 --wow 2 --jitter 40 "
                             "--revs 3 --side1-head 0 --bad-data-crc 20:1:7@1 --image")
                    .arg(dir.path("trdos.img"))
                    .arg("-o")
                    .arg(dir.path("trdos.vrx"))
                    .run();
  ASSERT_EQ(r.status, 0) << r.err;
  r = Command(FLUX2IMG_BIN).arg("-o").arg(dir.path("disk.trd")).arg(dir.path("trdos.vrx")).run();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::vector<uint8_t> written;
  ASSERT_TRUE(readFile(dir.path("disk.trd"), written));
  EXPECT_EQ(written, sectors);
  RunResult read = walk(dir, "disk.trd");
  WalkCount c = walkCount(read.out);
  EXPECT_EQ(c.ok, 2560) << read.out;
  EXPECT_EQ(c.bad, 0) << read.out;

  r = Command(VRXSYNTH_BIN)
          .options("--layout 80x2x9x512 --rate 25M --speed 12 --wow 2 --jitter 60 --revs 3 -o")
          .arg(dir.path("dd.vrx"))
          .run();
  ASSERT_EQ(r.status, 0) << r.err;
  r = Command(FLUX2IMG_BIN).arg("-o").arg(dir.path("disk.dsk")).arg(dir.path("dd.vrx")).run();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  read = walk(dir, "disk.dsk");
  c = walkCount(read.out);
  EXPECT_EQ(c.ok, 1440) << read.out;
  EXPECT_EQ(c.bad, 0) << read.out;
}

// A CPC disk's protection in flux2img's EDSK: a weak sector kept as three
// reads (1536 bytes for a 512-byte sector), a second sector with one ID and
// two unformatted tracks amid the others. Fuse takes the reads for the
// weak range they differ in and steps over them to the sectors after; it
// finds no sector on the unformatted tracks and every other one whole.
TEST_F(FuseReader, ReadsAnEdskWithWeakCopiesAndUnformattedTracks) {
  ScratchDir dir;
  RunResult r = Command(VRXSYNTH_BIN)
                    .options("--layout 8x1x9x512 --track-format 0-7:9x512@0xC1 "
                             "--track-format 5-6:unformatted --weak-data 0:0:0xC8 "
                             "--extra 1:0:0xC5 --revs 3 --jitter 30 -o")
                    .arg(dir.path("cpc.vrx"))
                    .run();
  ASSERT_EQ(r.status, 0) << r.err;
  r = Command(FLUX2IMG_BIN).arg("-o").arg(dir.path("cpc.dsk")).arg(dir.path("cpc.vrx")).run();
  ASSERT_EQ(r.status, 1) << r.out << r.err;
  ASSERT_NE(r.out.find("weak: 3 copies kept"), std::string::npos) << r.out;
  const RunResult read =
      Command(harness().udiwalk).options("-v --cmd 193-201").arg(dir.path("cpc.dsk")).run();
  EXPECT_NE(read.out.find("open: ok (8 cylinders, 1 sides"), std::string::npos) << read.out;
  // 6 tracks of 9 and the second C5h: only the weak sector fails, with a
  // data CRC error.
  const WalkCount c = walkCount(read.out);
  EXPECT_EQ(c.ok, 54) << read.out;
  EXPECT_EQ(c.bad, 1) << read.out;
  EXPECT_NE(read.out.find("t0 s0: ID 00 00 C8 02 at byte"), std::string::npos) << read.out;
  EXPECT_NE(read.out.find("datacrc=1;"), std::string::npos) << read.out;
  // READ SECTOR C1h-C9h on all eight tracks: those of tracks 5 and 6 are
  // not found.
  EXPECT_NE(read.out.find("ok=53 rnf=18 crcerr=1 other=0 of 72"), std::string::npos) << read.out;
}

}  // namespace
}  // namespace brantor_tools
