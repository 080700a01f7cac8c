// udi2img on awkward but legal disks: reads that lost different sectors,
// sides of other shapes, formats that change from track to track, IDs that
// name another head, reads that disagree, and images too small for what was
// found. It must merge them sector by sector and never drop a good sector
// without a line in the report and exit status 1.
#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "sectors/layout.h"
#include "synth/disk_plan.h"
#include "synth/track_bytes.h"
#include "udi/udi_image.h"
#include "edsk_reader.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::bytesOf;
using tool_tests::Command;
using tool_tests::RunResult;
using tool_tests::ScratchDir;

RunResult udi2img(const std::vector<std::string>& words) {
  return Command(UDI2IMG_BIN).args(words).run();
}

// The EXPECT only marks the test as failed, because a function with a return value cannot use
// ASSERT. On a text parseLayout refuses, the caller still gets a Layout, in whatever state the
// parser left it.
Layout layoutOf(const char* text) {
  Layout l;
  EXPECT_TRUE(parseLayout(text, l)) << text;
  return l;
}

std::vector<uint8_t> slice(const std::vector<uint8_t>& bytes, size_t at, size_t n) {
  // A range past the end gives an empty vector instead of a read out of bounds, so comparing it
  // with a 512-byte sector fails in the ordinary way.
  if (at + n > bytes.size()) return {};
  return {bytes.begin() + static_cast<std::ptrdiff_t>(at),
          bytes.begin() + static_cast<std::ptrdiff_t>(at + n)};
}

// Synthesizes DIR/disk.vrx (its sectors in DIR/disk.img) and converts each
// revolution r to DIR/rN.udi with brantor.
void synthesize(const ScratchDir& dir, const std::string& synthArgs, std::initializer_list<int> revolutions) {
  // An ASSERT inside the helper returns from the helper alone. This wrapper also ends the function
  // here, so brantor is not run on a disk that was not made.
  ASSERT_NO_FATAL_FAILURE(tool_tests::synthesizeDisk(dir, synthArgs + " --rate 25M --jitter 30"));
  for (int r : revolutions) {
    std::string name = "r";
    name += std::to_string(r) + ".udi";
    const RunResult brantor = Command(BRANTOR_BIN)
                                  .arg("-r")
                                  .arg(std::to_string(r))
                                  .arg("-O")
                                  .arg(dir.path(name))
                                  .arg(dir.path("disk.vrx"))
                                  .run();
    ASSERT_EQ(brantor.status, 0) << brantor.err;
  }
}

// The sectors each track side holds, as a disk was formatted and written.
using Planner = std::function<std::vector<SectorPlan>(uint32_t cylinder, uint32_t side)>;

std::string writePlanned(const ScratchDir& dir, const std::string& name, uint32_t cylinders,
                         uint32_t sides, const Planner& plan) {
  // encodeUdi gets a plain list and a two-sides flag, so the push order is what places a track:
  // cylinder by cylinder, side 0 before side 1. With two sides, cylinder 1 side 1 is entry 3.
  std::vector<UdiTrack> tracks;
  for (uint32_t c = 0; c < cylinders; ++c)
    for (uint32_t s = 0; s < sides; ++s) {
      const std::vector<SectorPlan> sectors = plan(c, s);
      // Starting at 128, the size of code 0, gives a side without sectors a usable layout text
      // too. A side with four sectors of 256 bytes and two of 512 ends at 512 and gets the layout
      // 1x1x1x512.
      size_t largest = 128;
      for (const SectorPlan& p : sectors) largest = std::max(largest, p.data.size());
      // A double-density track, with the gap 3 of its largest sectors.
      const Layout l = layoutOf(("1x1x1x" + std::to_string(largest)).c_str());
      TrackBytes bytes;
      // The layout names a single sector, but the sectors written are those of the plan, with its
      // count, numbers, heads and sizes. That is what lets one disk mix formats from track to
      // track.
      EXPECT_TRUE(buildTrack(l, sectors, bytes));
      // The cylinder and side given here say where the track lies on the disk. The IDs inside its
      // bytes keep what the plan says, and the two may differ, as on a side 1 whose IDs carry head
      // 0.
      tracks.push_back(
          tool_tests::perfectTrack(bytes, static_cast<uint8_t>(c), static_cast<uint8_t>(s)));
    }
  EXPECT_TRUE(writeFile(dir.path(name), encodeUdi(tracks, sides == 2, UdiChecksum::kBrantor)));
  return dir.path(name);
}

// Builds a sector whose size and content follow from its arguments: size code 1 gives 256 bytes,
// and cylinder 2, sector 5 is filled with 2 * 16 + 5 = 37. The head is not part of the fill, so
// the same sector on both sides of a cylinder holds equal data.
SectorPlan planned(uint32_t c, uint32_t head, uint32_t r, uint8_t sizeCode) {
  SectorPlan p;
  p.idTrack = static_cast<uint8_t>(c);
  p.idSide = static_cast<uint8_t>(head);
  p.idSector = static_cast<uint8_t>(r);
  p.idSize = sizeCode;
  p.data.assign(size_t{128} << sizeCode, static_cast<uint8_t>(c * 16 + r));
  return p;
}

std::string writeDisk(const ScratchDir& dir, const std::string& name, const char* layout,
                      uint64_t seed) {
  const Layout l = layoutOf(layout);
  // The seed alone sets the content for a given layout. Two files made with the same seed agree on
  // the sectors they share, and files with different seeds serve as reads that disagree.
  const std::vector<UdiTrack> tracks = tool_tests::perfectDisk(l, seededSectors(l, seed));
  EXPECT_TRUE(writeFile(dir.path(name), encodeUdi(tracks, l.sides == 2, UdiChecksum::kBrantor)));
  return dir.path(name);
}

TEST(Udi2ImgMerge, ARevolutionThatLostOneSectorOnMostSidesIsMerged) {
  ScratchDir dir;
  // The last number of each option picks the revolution, so r1 lacks sector 9 on tracks 0 to 2
  // while r2 has all 36 sectors. Track 3 keeps its sector 9 in both, and that one side shows that
  // the format has nine sectors.
  synthesize(dir,
             "--layout 4x1x9x512 --revs 2 --bad-id-crc 0:0:9@1 --bad-id-crc 1:0:9@1 "
             "--bad-id-crc 2:0:9@1",
             {1, 2});
  const std::string r1 = dir.path("r1.udi");
  const std::string r2 = dir.path("r2.udi");
  const std::string out = dir.path("w.img");
  // The first image named is the base and later ones fill its holes: 33 sectors come from r1 and
  // three from r2. A hole that was filled is reported but does not change the exit status.
  RunResult r = udi2img({"-o", out, r1, r2});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "track 0 side 0 sector 9: recovered from " + r2 + "\n" +
                       "track 1 side 0 sector 9: recovered from " + r2 + "\n" +
                       "track 2 side 0 sector 9: recovered from " + r2 + "\n" +
                       "udi2img: 36 sector(s) of 4 x 1 x 9 x 512 from sector 1: 33 good, 3 "
                       "recovered from a later image, 0 bad, 0 missing; IMG written to " + out + "\n");
  EXPECT_EQ(bytesOf(out), bytesOf(dir.path("disk.img")));

  // With the complete read first there is nothing left to recover. The same two files now count 36
  // good and none recovered, and the image must come out the same byte for byte.
  r = udi2img({"-o", out, r2, r1});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(": 36 good, 0 recovered"), std::string::npos) << r.out;
  EXPECT_EQ(bytesOf(out), bytesOf(dir.path("disk.img")));

  // Alone, the first revolution shows those places on no side: the image
  // keeps their room and says so.
  r = udi2img({"-o", out, r1});
  // Three sides show eight sectors and one shows nine, 33 in all. The ninth on track 3 still
  // stretches each side of the image to nine places, so 36 - 33 = 3 places are filled, and they
  // are not counted as missing.
  EXPECT_NE(r.out.find("33 sector(s) of 4 x 1 x 9 x 512 from sector 1: 33 good, 0 recovered from "
                       "a later image, 0 bad, 0 missing; 3 place(s) no side shows a sector for, "
                       "filled with 00"),
            std::string::npos)
      << r.out;
}

TEST(Udi2ImgMerge, ATenthSectorOnOneSideIsHeldAndNoPlaceIsMissing) {
  ScratchDir dir;
  synthesize(dir, "--layout 4x2x9x512 --extra 0:1:10 --extra 1:1:10 --extra 2:1:10 --extra 3:1:10",
             {1});
  const std::string udi = dir.path("r1.udi");
  // An EDSK describes each track by itself, so a tenth sector on side 1 asks nothing of side 0.
  // The count is 4 x 9 on side 0 plus 4 x 10 on side 1, 76 in all.
  RunResult r = udi2img({"-o", dir.path("e.dsk"), udi});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "udi2img: 76 sector(s) on 4 x 2 track sides, each as read: 76 good, 0 recovered "
                   "from a later image, 0 bad, 0 missing; EDSK written to " + dir.path("e.dsk") + "\n");
  // A raw image gives each side the same room. The longest side sets it to ten, which makes 4 x 2
  // x 10 = 80 places for 76 sectors. The four empty ones are on side 0 and do not count as a
  // failure.
  r = udi2img({"-o", dir.path("e.img"), udi});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "udi2img: 76 sector(s) of 4 x 2 x 10 x 512 from sector 1: 76 good, 0 recovered "
                   "from a later image, 0 bad, 0 missing; 4 place(s) no side shows a sector for, "
                   "filled with 00; IMG written to " + dir.path("e.img") + "\n");

  // disk.img holds nine sectors a side and the image ten, so the same sector has a different
  // offset in each. The nine-sector layout serves to look up the expected data only.
  const Layout nine = layoutOf("4x2x9x512");
  const std::vector<uint8_t> disk = bytesOf(dir.path("disk.img"));
  const std::vector<uint8_t> image = bytesOf(dir.path("e.img"));
  // The offsets below are worked out for ten sectors a side. A wrong size ends the test here,
  // before slices are taken at places that mean something else.
  ASSERT_EQ(image.size(), 4u * 2 * 10 * 512);
  tool_tests::Edsk edsk;
  ASSERT_EQ(tool_tests::readEdsk(bytesOf(dir.path("e.dsk")), edsk), "");
  for (uint32_t t = 0; t < 4; ++t)
    for (uint32_t s = 0; s < 2; ++s) {
      SCOPED_TRACE("track " + std::to_string(t) + " side " + std::to_string(s));
      // Track 1 side 1 is the fourth side, so it starts at 3 * 10 * 512 = 15360.
      const size_t side = (t * 2 + s) * 10 * 512;
      for (uint32_t n = 1; n <= 9; ++n)
        EXPECT_EQ(slice(image, side + (n - 1) * 512, 512), slice(disk, sectorOffset(nine, t, s, n), 512));
      const std::vector<uint8_t> tenth = slice(image, side + 9 * 512, 512);
      if (s == 0) {
        EXPECT_EQ(tenth, std::vector<uint8_t>(512, 0));
      } else {
        // The extra sector is not in the nine-sector disk.img, so its data is checked against the
        // last sector of the same side in the EDSK, which was made from the same read. The entry
        // must be tested before it is dereferenced.
        ASSERT_TRUE(edsk.tracks[t * 2 + s]);
        EXPECT_EQ(edsk.tracks[t * 2 + s]->sectors.back().r, 10);
        EXPECT_EQ(tenth, edsk.tracks[t * 2 + s]->sectors.back().data);
      }
    }
}

TEST(Udi2ImgMerge, ALayoutSaysWhereSectorsGoAndWhatItCannotHoldIsReported) {
  ScratchDir dir;
  const std::string disk = writeDisk(dir, "a.udi", "4x2x9x512", 3);
  struct Case {
    const char* layout;
    const char* line;     // one of the report's lines
    const char* summary;  // the counts
  };
  // The disk has 72 sectors, and each summary follows from that. Two cylinders fewer leave out 2 x
  // 2 x 9 = 36, and eight sectors a side leave out one on each of 8 sides. With another sector
  // size nothing fits: all 72 are left out and each place of the layout is missing. A layout given
  // by hand also turns an empty place into a missing sector, where a layout found from the disk
  // only reports a place no side shows.
  const Case cases[] = {
      {"2x2x9x512", "track 2 side 1: 9 sector(s) on a track side outside the image's geometry, left out\n",
       "36 sector(s) of 2 x 2 x 9 x 512 from sector 1: 36 good, 0 recovered from a later image, 0 "
       "bad, 0 missing, 36 left out;"},
      {"4x2x8x512", "track 3 side 1 sector 9: sector number outside the image's geometry (1 to 8), left out\n",
       "64 sector(s) of 4 x 2 x 8 x 512 from sector 1: 64 good, 0 recovered from a later image, 0 "
       "bad, 0 missing, 8 left out;"},
      {"4x2x9x256",
       "track 0 side 0 sector 1: size code 2 (512 bytes), the image holds 256-byte sectors, left out\n",
       "72 sector(s) of 4 x 2 x 9 x 256 from sector 1: 0 good, 0 recovered from a later image, 0 "
       "bad, 72 missing, 72 left out;"},
      // Too many for one double-density track: a sector image only places them.
      {"4x2x18x512", "track 3 side 1 sector 18: not found, filled with 00\n",
       "144 sector(s) of 4 x 2 x 18 x 512 from sector 1: 72 good, 0 recovered from a later image, 0 "
       "bad, 72 missing;"},
      {"4x2x11x512", "track 0 side 0 sector 10: not found, filled with 00\n",
       "88 sector(s) of 4 x 2 x 11 x 512 from sector 1: 72 good, 0 recovered from a later image, 0 "
       "bad, 16 missing;"},
      {"4x2x6x1024", "track 0 side 0 sector 6: not found, filled with 00\n",
       "48 sector(s) of 4 x 2 x 6 x 1024 from sector 1: 0 good, 0 recovered from a later image, 0 "
       "bad, 48 missing, 72 left out;"},
  };
  for (const Case& c : cases) {
    const RunResult r = udi2img({"--layout", c.layout, "-o", dir.path("out.img"), disk});
    // Each case either leaves sectors out or misses some, and one of these is enough for status 1.
    // The image is still written, so the report belongs on standard output and the error stream
    // stays empty.
    EXPECT_EQ(r.status, 1) << c.layout << "\n" << r.err;
    EXPECT_EQ(r.err, "") << c.layout;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << c.layout << "\n" << r.out;
    EXPECT_NE(r.out.find(c.summary), std::string::npos) << c.layout << "\n" << r.out;
  }
}

// Nine 512-byte sectors numbered 41-49 hex on cylinders 0 to 7, five of
// 1024 bytes numbered 1-5 on 8 and 9, and on 10 four of 256 bytes and two
// of 512.
std::vector<SectorPlan> twoFormats(uint32_t c, uint32_t s) {
  // The total is 8 x 9 + 2 x 5 + 6 = 88 sectors. On cylinder 10 the numbers run on from 1 to 6
  // across both sizes, so sectors 5 and 6 have the same size as those of the first eight cylinders
  // but numbers outside their range.
  std::vector<SectorPlan> plan;
  if (c < 8) {
    for (uint32_t r = 0x41; r <= 0x49; ++r) plan.push_back(planned(c, s, r, 2));
  } else if (c < 10) {
    for (uint32_t r = 1; r <= 5; ++r) plan.push_back(planned(c, s, r, 3));
  } else {
    for (uint32_t r = 1; r <= 6; ++r) plan.push_back(planned(c, s, r, r <= 4 ? 1 : 2));
  }
  return plan;
}

TEST(Udi2ImgMerge, AnEdskOfTracksInTwoFormatsIsJudgedByWhatItHolds) {
  ScratchDir dir;
  const std::string udi = writePlanned(dir, "mixed.udi", 11, 1, twoFormats);
  RunResult r = udi2img({"-o", dir.path("out.dsk"), udi});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "udi2img: 88 sector(s) on 11 x 1 track sides, each as read: 88 good, 0 recovered "
                   "from a later image, 0 bad, 0 missing; EDSK written to " + dir.path("out.dsk") + "\n");
  tool_tests::Edsk edsk;
  ASSERT_EQ(tool_tests::readEdsk(bytesOf(dir.path("out.dsk")), edsk), "");
  ASSERT_EQ(edsk.tracks.size(), 11u);
  for (uint32_t c = 0; c < 11; ++c) {
    // The planner gives the same sectors for the same arguments, so calling it again yields the
    // expected track. Sectors are compared by position, which also holds the EDSK to the order on
    // the track.
    const std::vector<SectorPlan> plan = twoFormats(c, 0);
    ASSERT_TRUE(edsk.tracks[c]);
    ASSERT_EQ(edsk.tracks[c]->sectors.size(), plan.size()) << c;
    for (size_t i = 0; i < plan.size(); ++i) {
      EXPECT_EQ(edsk.tracks[c]->sectors[i].r, plan[i].idSector) << c;
      EXPECT_EQ(edsk.tracks[c]->sectors[i].n, plan[i].idSize) << c;
      EXPECT_EQ(edsk.tracks[c]->sectors[i].data, plan[i].data) << c;
    }
  }

  // A raw image holds one size: 41-49 of 512 bytes. The rest is listed.
  r = udi2img({"-o", dir.path("out.img"), udi});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("track 8 side 0 sector 1: size code 3 (1024 bytes), the image holds "
                       "512-byte sectors, left out\n"),
            std::string::npos)
      << r.out;
  // Sector 1 of track 8 is wrong in both size and number, and its line names the size. Sector 5 of
  // track 10 has the right 512 bytes, so its number is the reason given. The range is 41 to 49 hex
  // written in decimal.
  EXPECT_NE(r.out.find("track 10 side 0 sector 5: sector number outside the image's geometry (65 "
                       "to 73), left out\n"),
            std::string::npos)
      << r.out;
  // The geometry is that of the 72 sectors of the first eight cylinders, stretched over all
  // eleven. The three other cylinders leave 3 x 9 = 27 places empty, and their 5 + 5 + 6 = 16
  // sectors are left out.
  EXPECT_NE(r.out.find("72 sector(s) of 11 x 1 x 9 x 512 from sector 65: 72 good, 0 recovered from "
                       "a later image, 0 bad, 0 missing, 16 left out; 27 place(s) no side shows a "
                       "sector for, filled with 00;"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(bytesOf(dir.path("out.img")).size(), 11u * 9 * 512);
}

TEST(Udi2ImgMerge, SideOneWithHeadZeroInItsIdsIsMatchedByTheSideItWasReadFrom) {
  ScratchDir dir;
  // A TR-DOS disk whose side 1 IDs say head 0. The first read has a data
  // CRC error on 1:1:5, the second lost the ID of 2:1:7.
  auto disk = [](uint32_t c, uint32_t s) {
    std::vector<SectorPlan> plan;
    // Head 0 is passed for both sides, so 1:0:5 and 1:1:5 carry the same ID. Only the side a track
    // was read from tells them apart.
    for (uint32_t r = 1; r <= 16; ++r) plan.push_back(planned(c, 0, r, 1));
    (void)s;
    return plan;
  };
  const std::string r1 = writePlanned(dir, "r1.udi", 3, 2, [&](uint32_t c, uint32_t s) {
    std::vector<SectorPlan> plan = disk(c, s);
    // Sectors are numbered from 1 and the plan is indexed from 0, so entry 4 is sector 5. In the
    // second read entry 6 is sector 7.
    if (c == 1 && s == 1) plan[4].badDataCrc = true;
    return plan;
  });
  const std::string r2 = writePlanned(dir, "r2.udi", 3, 2, [&](uint32_t c, uint32_t s) {
    std::vector<SectorPlan> plan = disk(c, s);
    if (c == 2 && s == 1) plan[6].badIdCrc = true;
    return plan;
  });
  RunResult r = udi2img({"-o", dir.path("out.trd"), r1, r2});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The first read lacks good data for 1:1:5 alone, and the second supplies it. The sector lost in
  // the second read gets no line, because the first read already has it. The line names the
  // physical side and adds the ID's head, since the two differ.
  EXPECT_EQ(r.out, "track 1 side 1 sector 5 (ID head 0): recovered from " + r2 + "\n" +
                       "udi2img: 96 sector(s) of 3 x 2 x 16 x 256 from sector 1: 95 good, 1 "
                       "recovered from a later image, 0 bad, 0 missing; TRD written to " +
                       dir.path("out.trd") + "\n");
  std::vector<uint8_t> expected;
  for (uint32_t c = 0; c < 3; ++c)
    for (uint32_t s = 0; s < 2; ++s)
      for (const SectorPlan& p : disk(c, s)) expected.insert(expected.end(), p.data.begin(), p.data.end());
  EXPECT_EQ(bytesOf(dir.path("out.trd")), expected);

  r = udi2img({"-o", dir.path("out.dsk"), r1});
  // With no second read to mend it, the sector stays in the EDSK with its error flagged. It counts
  // as bad, not as missing, and that gives status 1.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "track 1 side 1 sector 5 (ID head 0): data CRC error, kept as read and flagged\n"
                   "udi2img: 96 sector(s) on 3 x 2 track sides, each as read: 95 good, 0 recovered "
                   "from a later image, 1 bad, 0 missing; EDSK written to " + dir.path("out.dsk") + "\n");
  tool_tests::Edsk edsk;
  ASSERT_EQ(tool_tests::readEdsk(bytesOf(dir.path("out.dsk")), edsk), "");
  ASSERT_TRUE(edsk.tracks[1 * 2 + 1]);
  EXPECT_EQ(edsk.tracks[1 * 2 + 1]->side, 1);
  // The track header says side 1 while the sector IDs keep head 0: the IDs are copied as read and
  // not brought in line with the side.
  for (const tool_tests::EdskSector& e : edsk.tracks[1 * 2 + 1]->sectors) EXPECT_EQ(e.h, 0);

  // Lost in the second read alone, between two tracks that hold it: missing.
  r = udi2img({"-o", dir.path("out.dsk"), r2});
  // An EDSK has no fixed room for an absent sector, so the line says left out where that for a raw
  // image says filled with 00.
  EXPECT_NE(r.out.find("track 2 side 1 sector 7: not found, left out\n"), std::string::npos) << r.out;
}

TEST(Udi2ImgMerge, ReadsThatDisagreeAreConflictsAndTheFirstIsKept) {
  ScratchDir dir;
  const std::string a = writeDisk(dir, "a.udi", "2x2x9x512", 1);
  const std::string b = writeDisk(dir, "b.udi", "2x2x9x512", 2);
  const std::string out = dir.path("out.img");
  // Both orders are run so that keeping the first can't pass by chance, say because one file or
  // one seed is preferred. The third value is the seed of whichever disk comes first.
  for (const auto& [first, second, seed] : {std::tuple{a, b, 1}, std::tuple{b, a, 2}}) {
    const RunResult r = udi2img({"-o", out, first, second});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("track 1 side 1 sector 9: read well in " + first + " and " + second +
                         " with other data, the first kept\n"),
              std::string::npos)
        << r.out;
    // A sector in conflict is still counted as good, because a good copy of it was written. The 2
    // x 2 x 9 = 36 conflicts are counted beside the others and give status 1.
    EXPECT_NE(r.out.find(": 36 good, 0 recovered from a later image, 0 bad, 0 missing, 36 in conflict;"),
              std::string::npos)
        << r.out;
    const Layout l = layoutOf("2x2x9x512");
    EXPECT_EQ(bytesOf(out), seededSectors(l, static_cast<uint64_t>(seed)));
  }
}

TEST(Udi2ImgMerge, ReadsOfMoreTracksAddThem) {
  ScratchDir dir;
  const std::string shorter = writeDisk(dir, "a.udi", "2x2x9x512", 1);
  // The equal seed matters: the shared tracks must hold the same data in both files, or they would
  // be conflicts. The longer disk then adds one cylinder, 2 x 9 = 18 sectors, to the 36 of the
  // first.
  const std::string longer = writeDisk(dir, "d.udi", "3x2x9x512", 1);
  const RunResult r = udi2img({"-o", dir.path("out.img"), shorter, longer});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("track 2 side 1 sector 9: recovered from " + longer + "\n"), std::string::npos);
  EXPECT_NE(r.out.find("54 sector(s) of 3 x 2 x 9 x 512 from sector 1: 36 good, 18 recovered"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(bytesOf(dir.path("out.img")), seededSectors(layoutOf("3x2x9x512"), 1));
}

}  // namespace
}  // namespace brantor_tools
