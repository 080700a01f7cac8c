// Disks that hold more, or less, than a plain format: a sector whose data
// read otherwise on every turn (weak), two sectors with one ID, and tracks
// never formatted. flux2img and udi2img keep each as the disk has it in an
// EDSK, say what a raw image cannot hold, and call nothing missing that the
// disk never had. The same disk comes as a VRX capture, an SCP file and a
// KryoFlux set.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "synth/disk_plan.h"
#include "edsk_reader.h"
#include "picture_probe.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::bytesOf;
using tool_tests::Command;
using tool_tests::Edsk;
using tool_tests::EdskSector;
using tool_tests::RunResult;
using tool_tests::ScratchDir;

constexpr size_t kSector = 512;
// Eight tracks of sectors C1h-C9h: C8h on track 0 weak, a second C5h with
// other data after the others on track 1, tracks 5 and 6 unformatted.
constexpr const char* kProtectedDisk =
    "--layout 8x1x9x512 --track-format 0-7:9x512@0xC1 --track-format 5-6:unformatted "
    "--weak-data 0:0:0xC8 --extra 1:0:0xC5 --revs 3 --jitter 30";

// The raw image vrxsynth writes holds the formatted tracks only.
size_t imageOffset(uint32_t track, uint8_t sector) {
  const uint32_t formattedBefore = track < 5 ? track : track - 2;
  return (size_t{formattedBefore} * 9 + (sector - 0xC1)) * kSector;
}

std::vector<uint8_t> sectorOf(const std::vector<uint8_t>& image, uint32_t track, uint8_t sector) {
  const auto at = image.begin() + static_cast<std::ptrdiff_t>(imageOffset(track, sector));
  return {at, at + static_cast<std::ptrdiff_t>(kSector)};
}

// `read` is the sector's data with only the weak stretch changed.
void expectWeakRead(const std::vector<uint8_t>& read, const std::vector<uint8_t>& written) {
  ASSERT_EQ(read.size(), written.size());
  const size_t from = weakStretchStart(kSector);
  for (size_t i = 0; i < read.size(); ++i)
    if (i < from || i >= from + kWeakStretchBytes) {
      ASSERT_EQ(read[i], written[i]) << "byte " << i;
    }
}

std::string synthesize(const ScratchDir& dir, const std::string& output) {
  const RunResult r = Command(VRXSYNTH_BIN)
                          .options(kProtectedDisk)
                          .arg("--write-image")
                          .arg(dir.path("disk.img"))
                          .arg("-o")
                          .arg(dir.path(output))
                          .run();
  EXPECT_EQ(r.status, 0) << r.err;
  return dir.path(output);
}

const EdskSector* find(const std::vector<EdskSector>& sectors, uint8_t r, size_t occurrence = 0) {
  for (const EdskSector& s : sectors)
    if (s.r == r && occurrence-- == 0) return &s;
  return nullptr;
}

// What an EDSK of the protected disk must hold, whoever wrote it.
void expectProtectedEdsk(const std::vector<uint8_t>& file, const std::vector<uint8_t>& image) {
  Edsk edsk;
  ASSERT_EQ(tool_tests::readEdsk(file, edsk), "");
  ASSERT_EQ(edsk.cylinders, 8u);
  for (const size_t unformatted : {5, 6}) {
    ASSERT_TRUE(edsk.tracks[unformatted]) << unformatted;
    EXPECT_TRUE(edsk.tracks[unformatted]->sectors.empty()) << unformatted;
  }
  ASSERT_TRUE(edsk.tracks[0] && edsk.tracks[1] && edsk.tracks[7]);

  const EdskSector* weak = find(edsk.tracks[0]->sectors, 0xC8);
  ASSERT_NE(weak, nullptr);
  EXPECT_EQ(weak->st1, 0x20);
  EXPECT_EQ(weak->st2, 0x20);
  ASSERT_EQ(weak->data.size(), 3 * kSector);
  std::vector<std::vector<uint8_t>> copies;
  for (size_t k = 0; k < 3; ++k) {
    const auto at = weak->data.begin() + static_cast<std::ptrdiff_t>(k * kSector);
    copies.emplace_back(at, at + static_cast<std::ptrdiff_t>(kSector));
    SCOPED_TRACE(k);
    expectWeakRead(copies.back(), sectorOf(image, 0, 0xC8));
  }
  EXPECT_NE(copies[0], copies[1]);
  EXPECT_NE(copies[1], copies[2]);
  EXPECT_NE(copies[0], copies[2]);
  // Its neighbours on the track are whole.
  const EdskSector* after = find(edsk.tracks[0]->sectors, 0xC9);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->data, sectorOf(image, 0, 0xC9));
  EXPECT_EQ(after->st1, 0);

  // Both C5h, in track order: the disk's own first, the other after C9h.
  const std::vector<EdskSector>& t1 = edsk.tracks[1]->sectors;
  ASSERT_EQ(t1.size(), 10u);
  EXPECT_EQ(t1[4].r, 0xC5);
  EXPECT_EQ(t1[4].data, sectorOf(image, 1, 0xC5));
  EXPECT_EQ(t1[9].r, 0xC5);
  EXPECT_EQ(t1[9].data.size(), kSector);
  EXPECT_NE(t1[9].data, t1[4].data);
  EXPECT_EQ(t1[9].st1, 0);
  EXPECT_EQ(edsk.tracks[7]->sectors.size(), 9u);
}

class ProtectedCapture : public ::testing::TestWithParam<const char*> {};

TEST_P(ProtectedCapture, Flux2ImgKeepsWeakCopiesBothSectorsOfOneIdAndUnformattedTracks) {
  ScratchDir dir;
  const std::string capture = synthesize(dir, GetParam());
  const RunResult r = Command(FLUX2IMG_BIN)
                          .arg("-o")
                          .arg(dir.path("out.dsk"))
                          .arg("--map")
                          .arg(dir.path("map.svg"))
                          .arg(capture)
                          .run();
  // A weak sector is a data CRC error, whatever an EDSK makes of it.
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("track 0 side 0 sector 200: data CRC error, weak: 3 copies kept and flagged\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("flux2img: 54 sector(s): 53 good, 0 recovered, 1 bad, 0 missing, "
                       "0 in conflict, 1 weak; 2 track side(s) unformatted; EDSK written to"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("not found"), std::string::npos) << r.out;
  expectProtectedEdsk(bytesOf(dir.path("out.dsk")), bytesOf(dir.path("disk.img")));

  // libdsk takes it for an EDSK too; it refuses one whose size table says
  // 0 for a track amid the others.
  if (const std::string dskid = tool_tests::onPath("dskid"); !dskid.empty()) {
    const RunResult id = Command(dskid).arg(dir.path("out.dsk")).run();
    EXPECT_NE(id.out.find("Extended .DSK driver"), std::string::npos) << id.out << id.err;
  }

  const tool_tests::SvgFile svg = tool_tests::readSvg(dir.path("map.svg"), dir);
  ASSERT_TRUE(svg.wellFormed) << svg.problem;
  for (const char* id : {"t5s0", "t6s0"}) {
    ASSERT_TRUE(svg.byId.count(id)) << id;
    EXPECT_EQ(svg.byId.at(id).fill, "#cfd8dc") << id;
    EXPECT_NE(svg.byId.at(id).title.find("unformatted"), std::string::npos) << id;
  }
  EXPECT_FALSE(svg.byId.count("t5s0r193"));
  EXPECT_NE(svg.byId.at("counts").title.find("; 2 track side(s) unformatted"), std::string::npos)
      << svg.byId.at("counts").title;
}

INSTANTIATE_TEST_SUITE_P(Captures, ProtectedCapture,
                         ::testing::Values("disk.vrx", "disk.scp", "kryoflux/"),
                         [](const auto& info) {
                           const std::string name = info.param;
                           return name == "disk.vrx" ? std::string("Vrx")
                                  : name == "disk.scp" ? std::string("Scp")
                                                       : std::string("KryoFlux");
                         });

// A raw image holds one copy of each place: the weak sector's first read,
// the first C5h, and the unformatted tracks' places filled, which it claims
// though the disk never had them.
TEST(ProtectedDisk, ARawImageHoldsTheFirstCopyAndSaysWhatItClaims) {
  ScratchDir dir;
  const std::string capture = synthesize(dir, "disk.vrx");
  const RunResult r = Command(FLUX2IMG_BIN).arg("-o").arg(dir.path("out.img")).arg(capture).run();
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  for (const char* line :
       {"track 0 side 0 sector 200: data CRC error, weak (3 reads differ), the first kept as read\n",
        "track 1 side 0 sector 197: a second sector with this ID, left out\n",
        "track 5 side 0: unformatted, its 9 place(s) in the image filled with 00\n",
        "track 6 side 0: unformatted, its 9 place(s) in the image filled with 00\n",
        "IMG of 8 x 1 x 9 x 512 from sector 193 written to"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  const std::vector<uint8_t> out = bytesOf(dir.path("out.img"));
  const std::vector<uint8_t> image = bytesOf(dir.path("disk.img"));
  ASSERT_EQ(out.size(), 8 * 9 * kSector);
  for (uint32_t track = 0; track < 8; ++track)
    for (uint8_t r = 0xC1; r <= 0xC9; ++r) {
      SCOPED_TRACE(std::to_string(track) + ":" + std::to_string(r));
      const auto at = out.begin() + static_cast<std::ptrdiff_t>((track * 9 + (r - 0xC1)) * kSector);
      const std::vector<uint8_t> held(at, at + static_cast<std::ptrdiff_t>(kSector));
      if (track == 5 || track == 6) {
        EXPECT_EQ(held, std::vector<uint8_t>(kSector, 0));
      } else if (track == 0 && r == 0xC8) {
        expectWeakRead(held, sectorOf(image, 0, 0xC8));
      } else {
        EXPECT_EQ(held, sectorOf(image, track, r));
      }
    }
}

// brantor converts one revolution to a UDI; three of them, merged by
// udi2img, show the weak sector's three reads, where one alone shows a
// plain CRC error.
TEST(ProtectedDisk, Udi2ImgMergingReadsOfEachTurnKeepsTheWeakCopies) {
  ScratchDir dir;
  const std::string capture = synthesize(dir, "disk.vrx");
  std::vector<std::string> udis;
  for (const char* revolution : {"1", "2", "3"}) {
    udis.push_back(dir.path(std::string("r") + revolution + ".udi"));
    const RunResult b =
        Command(BRANTOR_BIN).arg("-r").arg(revolution).arg("-O").arg(udis.back()).arg(capture).run();
    ASSERT_EQ(b.status, 0) << b.err;
  }
  RunResult r = Command(UDI2IMG_BIN).arg("-o").arg(dir.path("one.dsk")).arg(udis[0]).run();
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("track 0 side 0 sector 200: data CRC error, kept as read and flagged\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("2 track side(s) unformatted"), std::string::npos) << r.out;

  r = Command(UDI2IMG_BIN).arg("-o").arg(dir.path("all.dsk")).args(udis).run();
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("track 0 side 0 sector 200: data CRC error, weak: 3 copies kept and flagged\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(": 53 good, 0 recovered from a later image, 1 bad, 0 missing, 1 weak; "
                       "2 track side(s) unformatted; EDSK written to"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("not found"), std::string::npos) << r.out;
  expectProtectedEdsk(bytesOf(dir.path("all.dsk")), bytesOf(dir.path("disk.img")));
}

}  // namespace
}  // namespace brantor_tools
