/*
 * Builds a small disk of seeded sectors, turns it into a UDI image with chosen faults planted, and
 * compares that image with the sector bytes it came from. The first test expects silence, the
 * second plants one kind of fault at a time and expects exact report lines, and the third leaves
 * the image alone and changes the reference instead. Report text and counts are checked together,
 * so a change to either shows here.
 */
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sectors/sector_compare.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

struct Disk {
  Layout layout;
  std::vector<uint8_t> sectors;
};

Disk smallDisk() {
  Disk d;
  EXPECT_TRUE(parseLayout("3x2x9x512", d.layout));
  d.sectors = seededSectors(d.layout, 21);
  return d;
}

// The tracks go through encodeUdi and parseUdi, so the comparison sees an image as read back from
// bytes, not the structures it was built from.
UdiImage imageOf(const Disk& d, const Faults& faults) {
  UdiImage image;
  EXPECT_TRUE(parseUdi(
      encodeUdi(tool_tests::perfectDisk(d.layout, d.sectors, faults), true, UdiChecksum::kBrantor),
      image));
  return image;
}

TEST(SectorCompare, PerfectImageMatches) {
  const Disk d = smallDisk();
  std::ostringstream report;
  const CompareResult r = compareSectors(imageOf(d, {}), d.layout, d.sectors, SyncRule::kThreeA1, report);
  // 3 tracks x 2 sides x 9 sectors.
  EXPECT_EQ(r.expected, 54u);
  EXPECT_EQ(r.matching, 54u);
  EXPECT_EQ(r.differences, 0u);
  EXPECT_EQ(report.str(), "");
}

struct FaultCase {
  const char* what;
  std::function<void(Faults&)> set;
  std::vector<std::string> lines;
};

TEST(SectorCompare, ReportsEachKindOfDifference) {
  const FaultCase cases[] = {
      {"bad data CRC", [](Faults& f) { f.badDataCrc = {{1, 0, 4}}; },
       {"track 1 side 0: sector 4 data CRC error"}},
      {"bad ID CRC", [](Faults& f) { f.badIdCrc = {{2, 1, 9}}; },
       {"track 2 side 1: sector 9 missing"}},
      {"missing", [](Faults& f) { f.missing = {{0, 1, 1}, {0, 1, 2}}; },
       {"track 0 side 1: sector 1 missing", "track 0 side 1: sector 2 missing"}},
      {"deleted", [](Faults& f) { f.deleted = {{1, 1, 3}}; },
       {"track 1 side 1: sector 3 deleted data mark"}},
      {"extra", [](Faults& f) { f.extra = {{2, 0, 0}}; },
       {"track 2 side 0: sector 0 not in the layout"}},
      {"wrong track", [](Faults& f) { f.wrongTrack = {{{1, 0, 5}, 7}}; },
       {"track 1 side 0: sector 5 ID says track 7 side 0 size code 2"}},
  };
  const Disk d = smallDisk();
  for (const FaultCase& c : cases) {
    std::ostringstream report;
    Faults faults;
    c.set(faults);
    const CompareResult r =
        compareSectors(imageOf(d, faults), d.layout, d.sectors, SyncRule::kOneA1, report);
    std::string expected;
    for (const std::string& line : c.lines) expected += line + "\n";
    EXPECT_EQ(report.str(), expected) << c.what;
    // Differences are counted by sector, not by fault kind: the case with two missing sectors has
    // two lines and counts 2.
    EXPECT_EQ(r.differences, c.lines.size()) << c.what;
  }
}

TEST(SectorCompare, ChangedBytesAndMissingTracks) {
  Disk d = smallDisk();
  const UdiImage image = imageOf(d, {});
  // Two bytes of one sector change, the second being its last, so a comparison that stopped short
  // would report 1.
  d.sectors[sectorOffset(d.layout, 2, 1, 7) + 100] ^= 0x40;
  d.sectors[sectorOffset(d.layout, 2, 1, 7) + 511] ^= 0x01;
  // The layout grows after the image was made, so track 3 is expected but absent. The sector bytes
  // must grow with it to stay the size the layout asks for.
  d.layout.tracks = 4;
  d.sectors.resize(imageBytes(d.layout), 0);
  std::ostringstream report;
  const CompareResult r = compareSectors(image, d.layout, d.sectors, SyncRule::kThreeA1, report);
  EXPECT_EQ(report.str(),
            "track 2 side 1: sector 7 2 data bytes differ\n"
            "track 3 side 0: not in the image\n"
            "track 3 side 1: not in the image\n");
  // Of the image's 54 sectors one was changed; the 18 of track 3 count as expected (4 x 2 x 9 =
  // 72) but cannot match.
  EXPECT_EQ(r.matching, 53u);
  EXPECT_EQ(r.expected, 72u);
}

}  // namespace
}  // namespace brantor_tools
