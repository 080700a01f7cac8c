// udi2img from end to end: disks synthesized and converted by brantor come
// back as the sector images that hold their data, read by our own EDSK
// reader and by an independent one (libdsk's dskid and dsktrans, where
// installed).
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "sectors/layout.h"
#include "udi/udi_image.h"
#include "edsk_reader.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::bytesOf;
using tool_tests::Command;
using tool_tests::onPath;
using tool_tests::optionWords;
using tool_tests::RunResult;
using tool_tests::ScratchDir;

// udi2img with `words`, each one word as given.
RunResult udi2img(const std::vector<std::string>& words) {
  return Command(UDI2IMG_BIN).args(words).run();
}

// Synthesizes DIR/disk.vrx and its sector data DIR/disk.img, and converts
// each revolution in `revolutions` to DIR/rN.udi.
void makeDisk(const ScratchDir& dir, const std::string& synthArgs, const Layout& layout,
              std::initializer_list<int> revolutions = {1}) {
  // A fatal assertion inside a helper returns from that helper alone. The wrapper makes it end
  // makeDisk too, before brantor is run on a disk that was not made.
  ASSERT_NO_FATAL_FAILURE(tool_tests::synthesizeDisk(dir, synthArgs));
  // One brantor run for each revolution, all on the same disk.vrx: r1.udi, r2.udi and r3.udi are
  // separate readings of one disk and can be merged or compared with the one disk.img.
  for (int r : revolutions) {
    Command command(BRANTOR_BIN);
    if (layout.highDensity) command.options("-w 0.000001");
    std::string name = "r";  // built in steps: GCC 12 warns wrongly about "r" + ...
    name += std::to_string(r) + ".udi";
    command.arg("-r").arg(std::to_string(r)).arg("-O").arg(dir.path(name));
    const RunResult brantor = command.arg(dir.path("disk.vrx")).run();
    ASSERT_EQ(brantor.status, 0) << brantor.err;
  }
}

std::vector<uint8_t> sectorOf(const std::vector<uint8_t>& image, const Layout& l, uint32_t track,
                              uint32_t side, uint32_t sector) {
  // The sector is given by its number, not by its position on the track: sector 1 of track 1 side
  // 0 on a 2-sided 9 x 512 disk starts at 2 x 9 x 512 = 9216. Nothing is checked here, so the
  // numbers must lie within the layout and the image must be whole.
  const auto at = image.begin() + static_cast<std::ptrdiff_t>(sectorOffset(l, track, side, sector));
  return {at, at + l.sectorSize};
}

// dskid lines up its values with runs of spaces.
std::string collapseSpaces(const std::string& text) {
  // A space is dropped only if the last character kept is a space too, so "Cylinders:   80"
  // becomes "Cylinders: 80". Line breaks and tabs stay. The test for an empty string must come
  // before back(), which needs at least one character.
  std::string out;
  for (char c : text)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

// Both programs are needed: dskid for the geometry check and dsktrans for the conversions.
bool haveLibdsk() { return !onPath("dsktrans").empty() && !onPath("dskid").empty(); }

// libdsk's raw driver, given the format, reads a raw image as we write it.
std::string libdskFormat(const char* layout) {
  // A std::string, so that == compares the text and not two pointers. The last return serves
  // 80x2x18x512hd, the one layout left in kTrips; a layout added there needs its own line here, or
  // it is taken for pcw1440.
  const std::string l = layout;
  if (l == "80x2x16x256") return "trdos640";
  if (l == "40x1x9x512") return "pcw180";
  if (l == "80x2x9x512") return "pcw720";
  return "pcw1440";
}

// Every sector in track order with the ID, size and data of the disk.
void expectEdskHoldsTheDisk(const tool_tests::Edsk& edsk, const Layout& l,
                            const std::vector<uint8_t>& image) {
  // These checks are fatal because the loops below index edsk.tracks with the layout's counts.
  // Track sides lie in track order with the sides side by side, so track 2 side 1 of a two-sided
  // disk is entry 2 x 2 + 1 = 5.
  ASSERT_EQ(edsk.cylinders, l.tracks);
  ASSERT_EQ(edsk.sides, l.sides);
  for (uint32_t t = 0; t < l.tracks; ++t)
    for (uint32_t s = 0; s < l.sides; ++s) {
      SCOPED_TRACE("track " + std::to_string(t) + " side " + std::to_string(s));
      const auto& track = edsk.tracks[t * l.sides + s];
      ASSERT_TRUE(track);
      ASSERT_EQ(track->sectors.size(), l.sectors);
      for (uint32_t i = 0; i < l.sectors; ++i) {
        const tool_tests::EdskSector& e = track->sectors[i];
        // Sectors are expected in their order on the track, which interleave may make differ from
        // number order; the data below is therefore looked up by the number in the ID and not by
        // i.
        EXPECT_EQ(e.r, sectorAtPosition(l, i));
        EXPECT_EQ(e.c, t);
        EXPECT_EQ(e.h, s);
        EXPECT_EQ(e.n, sizeCode(l.sectorSize));
        EXPECT_EQ(e.st1 | e.st2, 0);
        EXPECT_EQ(e.data, sectorOf(image, l, t, s, e.r)) << "sector " << unsigned{e.r};
      }
    }
}

// One disk of the round trip: name becomes the end of the test's name, layout is parsed and also
// handed to the synthesizer, and noise is appended to the synthesizer's options as it stands.
struct Trip {
  const char* name;
  const char* layout;
  const char* noise;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Trip. Without
// it a failing test would show the parameter as raw bytes.
void PrintTo(const Trip& trip, std::ostream* out) { *out << trip.name; }

class SectorImageRoundTrip : public ::testing::TestWithParam<Trip> {};

// Converts one noisy disk to IMG, EDSK and TRD and compares each result with disk.img, the data
// the disk was made from. The order matters: out.img and out.dsk, written in the first two steps,
// are the inputs of the libdsk steps at the end.
TEST_P(SectorImageRoundTrip, TheDisksDataComesBackInEveryFormat) {
  const Trip& trip = GetParam();
  Layout l;
  ASSERT_TRUE(parseLayout(trip.layout, l));
  ScratchDir dir;
  makeDisk(dir, std::string("--layout ") + trip.layout + " " + trip.noise, l);
  const std::vector<uint8_t> disk = bytesOf(dir.path("disk.img"));
  const size_t n = size_t{l.tracks} * l.sides * l.sectors;
  // "N sector(s) of T x S x R x SIZE from sector 1: N good, ..."
  // and for an EDSK "N sector(s) on T x S track sides, each as read: ..."
  const std::string counts =
      std::to_string(n) + " good, 0 recovered from a later image, 0 bad, 0 missing; ";
  std::string tally = std::to_string(n) + " sector(s) of ";
  tally += std::to_string(l.tracks) + " x " + std::to_string(l.sides) + " x ";
  tally += std::to_string(l.sectors) + " x " + std::to_string(l.sectorSize) + " from sector 1: ";
  std::string asRead = std::to_string(n) + " sector(s) on ";
  asRead += std::to_string(l.tracks) + " x " + std::to_string(l.sides) + " track sides, each as read: ";
  const std::string udi = dir.path("r1.udi");

  RunResult r = udi2img({"-o", dir.path("out.img"), udi});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The whole of standard output is compared, so a change to the wording of udi2img's summary has
  // to be made here as well.
  EXPECT_EQ(r.out, "udi2img: " + tally + counts + "IMG written to " + dir.path("out.img") + "\n");
  EXPECT_EQ(bytesOf(dir.path("out.img")), disk);

  r = udi2img({"-o", dir.path("out.dsk"), udi});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "udi2img: " + asRead + counts + "EDSK written to " + dir.path("out.dsk") + "\n");
  tool_tests::Edsk edsk;
  ASSERT_EQ(tool_tests::readEdsk(bytesOf(dir.path("out.dsk")), edsk), "");
  expectEdskHoldsTheDisk(edsk, l, disk);

  // True for the first trip alone. The others must be refused with status 2, and the refusal must
  // leave no out.trd behind.
  const bool trdos = l.sectors == 16 && l.sectorSize == 256;
  r = udi2img({"-o", dir.path("out.trd"), udi});
  EXPECT_EQ(r.status, trdos ? 0 : 2) << r.out << r.err;
  if (trdos) {
    EXPECT_EQ(bytesOf(dir.path("out.trd")), disk);
  } else {
    EXPECT_NE(r.err.find("not a TR-DOS disk"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path("out.trd")));
  }

  // The skip stands after the checks with our own reader, so those have run and can still fail the
  // test where libdsk is not installed.
  if (!haveLibdsk()) GTEST_SKIP() << "libdsk-utils (dskid, dsktrans) not installed";
  // libdsk reads our EDSK and writes the raw sectors, and reads our raw
  // image and writes an EDSK. It takes the geometry of a +3 or PCW disk from
  // its first sector, which holds random data here: the format is named.
  r = Command(onPath("dskid")).arg(dir.path("out.dsk")).run();
  const std::string id = collapseSpaces(r.out);
  EXPECT_NE(id.find("Driver: Extended .DSK driver"), std::string::npos) << r.out;
  EXPECT_NE(id.find("Cylinders: " + std::to_string(l.tracks)), std::string::npos) << r.out;
  EXPECT_NE(id.find("Heads: " + std::to_string(l.sides)), std::string::npos) << r.out;
  const std::string format = "-format " + libdskFormat(trip.layout);
  // First our EDSK is turned into raw sectors by libdsk, then our raw image into an EDSK by
  // libdsk. Between them the two runs have an independent program read both of our formats.
  r = Command(onPath("dsktrans"))
          .options(format + " -otype raw")
          .arg(dir.path("out.dsk"))
          .arg(dir.path("libdsk.raw"))
          .run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(bytesOf(dir.path("libdsk.raw")), disk);
  r = Command(onPath("dsktrans"))
          .options("-itype raw " + format + " -otype edsk")
          .arg(dir.path("out.img"))
          .arg(dir.path("libdsk.dsk"))
          .run();
  EXPECT_EQ(r.status, 0) << r.err;
  tool_tests::Edsk fromLibdsk;
  ASSERT_EQ(tool_tests::readEdsk(bytesOf(dir.path("libdsk.dsk")), fromLibdsk), "");
  // Equal counts first, since the loop indexes by libdsk's track sides and names them by the same
  // index in its messages.
  ASSERT_EQ(fromLibdsk.tracks.size(), edsk.tracks.size());
  for (size_t i = 0; i < fromLibdsk.tracks.size(); ++i) {
    ASSERT_TRUE(fromLibdsk.tracks[i]) << "track side " << i;
    ASSERT_EQ(fromLibdsk.tracks[i]->sectors.size(), l.sectors) << "track side " << i;
    // Each sector is looked up by the track, side and number in its own ID, so the order in which
    // libdsk lays sectors on a track makes no difference.
    for (const tool_tests::EdskSector& s : fromLibdsk.tracks[i]->sectors)
      EXPECT_EQ(s.data, sectorOf(disk, l, s.c, s.h, s.r)) << "track side " << i;
  }
}

// The layouts of the round trips through brantor, with their noise.
const Trip kTrips[] = {
    {"L16x256", "80x2x16x256", "--rate 8M --speed +0.8% --wow 0.5 --jitter 40"},
    {"L40x1", "40x1x9x512", "--rate 12M --speed -1.2% --wow 1 --jitter 35"},
    {"L9x512", "80x2x9x512", "--rate 25M --speed +1.5% --wow 0.5 --jitter 30"},
    {"Hd", "80x2x18x512hd", "--rate 24M --speed -0.7% --wow 0.5 --jitter 15"},
};

// The trip's name replaces the default index in the test's name. gtest wants these names unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, SectorImageRoundTrip, ::testing::ValuesIn(kTrips),
                         [](const auto& info) { return std::string(info.param.name); });

// Returns the first sector with number r on that track side, or null both when the side holds no
// track and when no sector has that number. The pointer leads into edsk, so it is good only while
// edsk lives unchanged. Track and side must exist in the image, as the index is not checked.
const tool_tests::EdskSector* findSector(const tool_tests::Edsk& edsk, uint32_t track, uint32_t side,
                                      uint8_t r) {
  const auto& t = edsk.tracks[track * edsk.sides + side];
  if (!t) return nullptr;
  for (const tool_tests::EdskSector& s : t->sectors)
    if (s.r == r) return &s;
  return nullptr;
}

// Plants one fault of each kind, each on its own track so that none hides another. A fault is
// written track:side:sector; the fourth number of --wrong-track is the track its ID claims, so
// 7:0:3:39 puts 39 into the ID of sector 3 on track 7.
TEST(Udi2ImgCli, PlantedFaultsComeBackAsStatusBytes) {
  Layout l;
  ASSERT_TRUE(parseLayout("10x2x16x256", l));
  ScratchDir dir;
  makeDisk(dir,
           "--layout 10x2x16x256 --rate 25M --jitter 30 --bad-data-crc 2:1:5 --deleted 3:0:7 "
           "--missing 4:0:4 --bad-id-crc 5:1:2 --extra 6:0:0 --wrong-track 7:0:3:39",
           l);
  const std::vector<uint8_t> disk = bytesOf(dir.path("disk.img"));
  const RunResult r = udi2img({"-o", dir.path("out.dsk"), dir.path("r1.udi")});
  // Status 1 means that the image was written but some sector is bad or missing; status 2, in the
  // tests below, means that nothing was written. The layout has 10 x 2 x 16 = 320 sectors and the
  // extra one makes 321, of which 1 is bad and 2 are missing: 318 good. The sector with the bad ID
  // counts as missing, since nothing readable names it.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "track 2 side 1 sector 5: data CRC error, kept as read and flagged\n"
            "track 4 side 0 sector 4: not found, left out\n"
            "track 5 side 1 sector 2: not found, left out\n"
            "udi2img: 321 sector(s) on 10 x 2 track sides, each as read: 318 good, 0 recovered "
            "from a later image, 1 bad, 2 missing; EDSK written to " + dir.path("out.dsk") + "\n");
  tool_tests::Edsk edsk;
  ASSERT_EQ(tool_tests::readEdsk(bytesOf(dir.path("out.dsk")), edsk), "");
  const tool_tests::EdskSector* crc = findSector(edsk, 2, 1, 5);
  ASSERT_NE(crc, nullptr);
  // A data CRC error sets 0x20 in both status bytes, and the data is kept beside it.
  EXPECT_EQ(crc->st1, 0x20);
  EXPECT_EQ(crc->st2, 0x20);
  EXPECT_EQ(crc->data, sectorOf(disk, l, 2, 1, 5));  // only its CRC was spoilt
  const tool_tests::EdskSector* deleted = findSector(edsk, 3, 0, 7);
  ASSERT_NE(deleted, nullptr);
  // Deleted data is a mark and not an error: it shows only as 0x40 in the second byte, and the
  // sector counts as good and has no line in the output.
  EXPECT_EQ(deleted->st1, 0x00);
  EXPECT_EQ(deleted->st2, 0x40);
  EXPECT_EQ(findSector(edsk, 4, 0, 4), nullptr);
  EXPECT_EQ(findSector(edsk, 5, 1, 2), nullptr);
  // Track times two sides, plus side 0. A missing sector leaves 16 - 1 = 15 on its track, and the
  // extra one makes 17.
  EXPECT_EQ(edsk.tracks[4 * 2]->sectors.size(), 15u);
  ASSERT_EQ(edsk.tracks[6 * 2]->sectors.size(), 17u);
  EXPECT_EQ(edsk.tracks[6 * 2]->sectors.back().r, 0);  // the extra sector, last on its track
  ASSERT_NE(findSector(edsk, 7, 0, 3), nullptr);
  // The sector is filed under track 7, where it was read, while its ID keeps the 39.
  EXPECT_EQ(findSector(edsk, 7, 0, 3)->c, 39);

  // The raw images fill what is missing with zeros and keep the rest; each
  // sector they cannot hold as it was read has a line.
  std::vector<uint8_t> expected = disk;
  // The missing sector and the one whose ID could not be read. The other planted faults change
  // nothing in the expected image: the data of those sectors is the disk's own, held in its usual
  // place.
  for (auto [t, s, sector] : {std::tuple{4u, 0u, 4u}, std::tuple{5u, 1u, 2u}})
    std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(sectorOffset(l, t, s, sector)), 256, 0);
  for (const char* name : {"out.trd", "out.img"}) {
    const RunResult raw = udi2img({"-o", dir.path(name), dir.path("r1.udi")});
    EXPECT_EQ(raw.status, 1) << name;
    // The image has 320 places: 317 good, 1 bad, 2 missing. Sector 0 has no place in the geometry
    // and is reported beside that sum, while the sector with track 39 in its ID is among the good.
    // name[4] is the first letter of the extension and picks the format's name.
    EXPECT_EQ(raw.out,
              "track 2 side 1 sector 5: data CRC error, kept as read\n"
              "track 3 side 0 sector 7: deleted data, held as data\n"
              "track 4 side 0 sector 4: not found, filled with 00\n"
              "track 5 side 1 sector 2: not found, filled with 00\n"
              "track 6 side 0 sector 0: sector number outside the image's geometry (1 to 16), "
              "left out\n"
              "track 7 side 0 sector 3: its ID names track 39, held in this track's place\n"
              "udi2img: 320 sector(s) of 10 x 2 x 16 x 256 from sector 1: 317 good, 0 recovered "
              "from a later image, 1 bad, 2 missing, 1 left out, 1 held in another track's "
              "place; " + std::string(name[4] == 't' ? "TRD" : "IMG") + " written to " +
                  dir.path(name) + "\n");
    EXPECT_EQ(bytesOf(dir.path(name)), expected) << name;
  }
}

TEST(Udi2ImgCli, ASectorCutOffByTheTrackEndHasNoData) {
  // 180 degrees from the index lies in the data of sector 5 of 9.
  Layout l;
  ASSERT_TRUE(parseLayout("2x2x9x512", l));
  ScratchDir dir;
  makeDisk(dir, "--layout 2x2x9x512 --rate 25M --start-angle 180", l);
  const RunResult r = udi2img({"-o", dir.path("out.dsk"), dir.path("r1.udi")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("track 1 side 1 sector 5: no data record, flagged\n"), std::string::npos)
      << r.out;
  // Each of the four track sides loses the data of its sector 5, so 2 x 2 x 9 = 36 sectors give 32
  // good and 4 bad. They are bad and not missing because their IDs were still read.
  EXPECT_NE(r.out.find("32 good, 0 recovered from a later image, 4 bad, 0 missing"),
            std::string::npos)
      << r.out;
  tool_tests::Edsk edsk;
  ASSERT_EQ(tool_tests::readEdsk(bytesOf(dir.path("out.dsk")), edsk), "");
  for (uint32_t t = 0; t < 2; ++t)
    for (uint32_t s = 0; s < 2; ++s) {
      const tool_tests::EdskSector* cut = findSector(edsk, t, s, 5);
      ASSERT_NE(cut, nullptr);
      // An ID without data sets 0x01 in both bytes. The sector stays in the list with no bytes,
      // unlike a missing one, which is left out.
      EXPECT_EQ(cut->st1, 0x01);
      EXPECT_EQ(cut->st2, 0x01);
      EXPECT_TRUE(cut->data.empty());
    }
}

TEST(Udi2ImgCli, WeakSectorsAreRecoveredFromOtherRevolutions) {
  // Sector 1:0:5's data reads badly in revolution 1; sector 2:1:3's ID
  // reads badly in revolutions 1 and 2.
  Layout l;
  ASSERT_TRUE(parseLayout("4x2x9x512", l));
  ScratchDir dir;
  makeDisk(dir,
           "--layout 4x2x9x512 --rate 25M --jitter 30 --revs 3 --bad-data-crc 1:0:5@1 "
           "--bad-id-crc 2:1:3@1,2",
           l, {1, 2, 3});
  const std::vector<uint8_t> disk = bytesOf(dir.path("disk.img"));
  const std::string r1 = dir.path("r1.udi");
  const std::string r2 = dir.path("r2.udi");
  const std::string r3 = dir.path("r3.udi");
  struct Case {
    std::vector<std::string> inputs;
    int status;
    const char* tally;
  };
  // Of 72 sectors revolution 1 spoils two. Revolution 2 mends the data of 1:0:5 but has the same
  // bad ID at 2:1:3, which only revolution 3 reads. The order of inputs counts: with r3 first all
  // 72 are good from the start, so r1 has nothing to add and its bad readings must not replace
  // good ones.
  const Case cases[] = {
      {{r1}, 1, "70 good, 0 recovered from a later image, 1 bad, 1 missing"},
      {{r1, r2}, 1, "70 good, 1 recovered from a later image, 0 bad, 1 missing"},
      {{r1, r2, r3}, 0, "70 good, 2 recovered from a later image, 0 bad, 0 missing"},
      {{r3, r1}, 0, "72 good, 0 recovered from a later image, 0 bad, 0 missing"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"-o", dir.path("out.img")};
    words.insert(words.end(), c.inputs.begin(), c.inputs.end());
    const RunResult r = udi2img(words);
    const std::string inputs = std::to_string(c.inputs.size()) + " input(s)";
    EXPECT_EQ(r.status, c.status) << inputs << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find(c.tally), std::string::npos) << inputs << "\n" << r.out;
    // With status 1 a sector is still bad or missing, so the image is compared with the disk only
    // when all were read.
    if (c.status == 0) {
      EXPECT_EQ(bytesOf(dir.path("out.img")), disk) << inputs;
    }
  }
  // The EDSK merged from all three holds the recovered sector in its place.
  const RunResult r = udi2img({"-o", dir.path("out.dsk"), r1, r2, r3});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  tool_tests::Edsk edsk;
  ASSERT_EQ(tool_tests::readEdsk(bytesOf(dir.path("out.dsk")), edsk), "");
  expectEdskHoldsTheDisk(edsk, l, disk);
}

// A 2 x 2 x 9 x 512 disk as brantor stores it, written straight from its sectors.
std::string writeUdi(const ScratchDir& dir, const std::string& name, const char* layout,
                     uint64_t seed) {
  Layout l;
  EXPECT_TRUE(parseLayout(layout, l));
  // The sectors depend on the layout and the seed alone, so a test can make the same data again
  // with seededSectors and compare. Neither the synthesizer nor brantor runs here.
  std::vector<UdiTrack> tracks = tool_tests::perfectDisk(l, seededSectors(l, seed));
  for (UdiTrack& t : tracks) tool_tests::imitateFalseSync(t);
  EXPECT_TRUE(writeFile(dir.path(name), encodeUdi(tracks, l.sides == 2, UdiChecksum::kBrantor)));
  return dir.path(name);
}

// Each case must end with status 2, its message on standard error, nothing on standard output, and
// the files already there unchanged.
TEST(Udi2ImgCli, NothingIsWrittenFromWhatCannotBeUsed) {
  ScratchDir dir;
  const std::string disk = writeUdi(dir, "a.udi", "2x2x9x512", 1);
  const std::string sixteen = writeUdi(dir, "c.udi", "2x2x16x256", 1);
  const std::string blank = writeUdi(dir, "e.udi", "2x2x9x512", 1);
  {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(readFile(dir.path("e.udi"), bytes));
    UdiImage image;
    ASSERT_TRUE(parseUdi(bytes, image));
    // With every sync mark cleared no record can be found. The file is then encoded anew, checksum
    // included, so that it is still a UDI image and is refused for having no sectors, not for
    // being damaged.
    for (UdiTrack& t : image.tracks) std::fill(t.sync.begin(), t.sync.end(), 0);
    ASSERT_TRUE(writeFile(dir.path("e.udi"), encodeUdi(image.tracks, true, UdiChecksum::kBrantor)));
  }
  ASSERT_TRUE(writeFile(dir.path("text.udi"), std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
  const std::string out = dir.path("out.img");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // The two disks that do not match differ in sector size, so they share no sector ID. In the case
  // with the blank image between them, c.udi is still the one named: an image without sectors is
  // no mismatch, and the message then speaks of all the images before it.
  const Case cases[] = {
      {{}, "give -o OUT and at least one UDI image"},
      {{"-o", out}, "give -o OUT and at least one UDI image"},
      {{"-o", dir.path("out.xyz"), disk}, "cannot tell the format from the name"},
      {{"--format", "zip", "-o", out, disk}, "--format zip: expected trd, img or dsk"},
      {{"--layout", "80x2x9x500", "-o", out, disk}, "sector size must be"},
      {{"--bogus", "-o", out, disk}, "unknown option --bogus"},
      {{"-o", out, dir.path("none.udi")}, "cannot open"},
      {{"-o", out, dir.path("text.udi")}, "is not a UDI image it can read"},
      {{"-o", out, disk, sixteen},
       "c.udi is not the same disk as " + dir.path("a.udi") +
           ": no track side shows a sector ID that the same side shows there"},
      {{"-o", out, disk, blank, sixteen},
       "c.udi is not the same disk as the images before it: no track side shows a sector ID"},
      {{"-o", dir.path("out.trd"), disk},
       "udi2img: not a TR-DOS disk: its sides hold 9 x 512-byte sectors from sector 1, and a TRD "
       "image holds only 16 x 256-byte sectors on each track side (write a .img or .dsk)\n"},
      {{"--layout", "80x2x9x512", "-o", dir.path("out.trd"), disk},
       "a TRD image holds only 16 x 256-byte sectors on each track side"},
      {{"-o", out, blank}, "no sector found on the disk; give its geometry with --layout"},
      {{"-o", disk, "--format", "img", disk}, "is one of the input files"},
      {{"-o", dir.path("no/such/dir/out.img"), disk},
       "cannot write " + dir.path("no/such/dir/out.img") + ": No such file or directory"},
  };
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  const std::vector<uint8_t> udiBefore = bytesOf(dir.path("a.udi"));
  for (const Case& c : cases) {
    // Put back before each case, so that a file truncated or replaced by one case cannot affect
    // the next.
    ASSERT_TRUE(writeFile(dir.path("out.img"), old));
    const RunResult r = udi2img(c.args);
    EXPECT_EQ(r.status, 2) << c.says << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.says << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.says;
    EXPECT_EQ(bytesOf(dir.path("out.img")), old) << c.says;
    EXPECT_FALSE(std::filesystem::exists(dir.path("out.trd"))) << c.says;
  }
  // One case names a.udi as both input and output; the input must survive it.
  EXPECT_EQ(bytesOf(dir.path("a.udi")), udiBefore);
  // Not one temporary file left beside the outputs.
  for (const auto& entry : std::filesystem::directory_iterator(dir.TempDir::path()))
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
}

TEST(Udi2ImgCli, FormatByExtensionOrForced) {
  ScratchDir dir;
  const std::string disk = writeUdi(dir, "a.udi", "2x2x16x256", 1);
  struct Case {
    const char* args;
    const char* name;
    const char* format;
  };
  // The extension is read without regard to case, and a format given as an option wins over it: -f
  // img writes a raw image even to out.dsk.
  const Case cases[] = {
      {"", "OUT.TRD", "TRD"},
      {"--format dsk", "out.bin", "EDSK"},
      {"-f img", "out.dsk", "IMG"},
      {"--format=trd", "out", "TRD"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(writeFile(dir.path(c.name), std::vector<uint8_t>(10, 1)));  // replaced whole
    std::vector<std::string> words = optionWords(c.args);
    words.insert(words.end(), {"-o", dir.path(c.name), disk});
    const RunResult r = udi2img(words);
    EXPECT_EQ(r.status, 0) << c.args << "\n" << r.err;
    EXPECT_NE(r.out.find(std::string(c.format) + " written to"), std::string::npos) << r.out;
    const std::vector<uint8_t> bytes = bytesOf(dir.path(c.name));
    const bool edsk = std::string(c.format) == "EDSK";
    // Both comparisons work in two directions: a raw image must have exactly 2 x 2 x 16 x 256 =
    // 16384 bytes and no EDSK signature, an EDSK another size and the signature. TRD and IMG look
    // alike here, so only the printed name tells them apart.
    EXPECT_EQ(bytes.size() == 2u * 2 * 16 * 256, !edsk) << c.args;
    EXPECT_EQ(bytes.size() > 8 && std::equal(bytes.begin(), bytes.begin() + 8, "EXTENDED"), edsk)
        << c.args;
  }
}

TEST(Udi2ImgCli, AnImgOfAnyGeometryTheLayoutAsks) {
  ScratchDir dir;
  const std::string disk = writeUdi(dir, "a.udi", "2x2x9x512", 4);
  Layout l;
  ASSERT_TRUE(parseLayout("2x2x9x512", l));
  // The seed must be the one given to writeUdi above, or the expected sectors would not be those
  // on the disk.
  const std::vector<uint8_t> sectors = seededSectors(l, 4);
  // One track more than the disk has, and ten sectors a side: all that is
  // not there is missing and filled.
  const RunResult r =
      udi2img({"--layout", "3x2x10x512", "-o", dir.path("out.img"), disk});
  EXPECT_EQ(r.status, 1);
  // The geometry asks for 3 x 2 x 10 = 60 sectors and the disk holds 2 x 2 x 9 = 36. The 24
  // missing are sector 10 on four track sides and all 20 sectors of the third track.
  EXPECT_NE(r.out.find("60 sector(s) of 3 x 2 x 10 x 512 from sector 1: 36 good, 0 recovered "
                       "from a later image, 0 bad, 24 missing"),
            std::string::npos)
      << r.out;
  const std::vector<uint8_t> image = bytesOf(dir.path("out.img"));
  ASSERT_EQ(image.size(), 3u * 2 * 10 * 512);
  for (uint32_t t = 0; t < 3; ++t)
    for (uint32_t s = 0; s < 2; ++s)
      for (uint32_t r = 1; r <= 10; ++r) {
        // The offset follows the ten sectors asked for, while sectorOf counts by the disk's nine:
        // track 1 side 0 sector 1 is at 20 x 512 = 10240 here and at 18 x 512 = 9216 in the
        // source.
        const auto at = image.begin() + ((t * 2 + s) * 10 + r - 1) * 512;
        const std::vector<uint8_t> got(at, at + 512);
        const bool there = t < 2 && r <= 9;
        // The conditional calls sectorOf only for sectors the disk has; for the others its offset
        // would point to a wrong sector or past the end of the data.
        EXPECT_EQ(got, there ? sectorOf(sectors, l, t, s, r) : std::vector<uint8_t>(512, 0))
            << t << ":" << s << ":" << r;
      }
}

}  // namespace
}  // namespace brantor_tools
