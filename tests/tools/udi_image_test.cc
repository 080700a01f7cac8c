/*
 * Tests parsing and encoding of UDI images against one small image laid out byte by byte. Parsing
 * it must give the expected tracks, sync flags and offsets, and encoding the same tracks must give
 * the same bytes. Further tests tell the two checksum variants apart, damage copies of the image
 * and expect a refusal, and parse into an object that already held another image. They address
 * header and block bytes by fixed positions, so a change to the hand-built image must be carried
 * through to them.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "udi/udi_image.h"

namespace brantor_tools {
namespace {

UdiTrack track(std::vector<uint8_t> bytes, std::vector<uint8_t> sync) {
  UdiTrack t;
  t.bytes = std::move(bytes);
  t.sync = std::move(sync);
  return t;
}

// Two cylinders, two sides, written out by hand: header, four blocks, CRC.
std::vector<uint8_t> handBuilt() {
  // Bytes 9 and 10 hold the last cylinder and the last side, not counts: 1 and 1 mean two of each,
  // so four blocks must follow. The size in bytes 4 to 7 is filled in below.
  std::vector<uint8_t> f = {'U', 'D', 'I', '!', 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0};
  // A block is a type byte, a length with its low byte first, the track bytes and a bitmap with
  // one bit for each of them, lowest bit first. Nine bytes need two bitmap bytes: 81 hex flags
  // bytes 0 and 7, and 01 flags byte 8. An empty side has no bitmap.
  const std::vector<std::vector<uint8_t>> blocks = {
      {0, 3, 0, 0xAA, 0xBB, 0xCC, 0x02},                    // byte 1 flagged
      {0, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x81, 0x01},     // bytes 0, 7, 8 flagged
      {0, 0, 0},                                             // empty side
      {0, 1, 0, 0x4E, 0x00},
  };
  for (const auto& b : blocks) f.insert(f.end(), b.begin(), b.end());
  // The order matters. The size is taken before the checksum is appended and so leaves its four
  // bytes out: 16 + 7 + 14 + 3 + 5 = 45 in a file of 49. The checksum covers the size field, which
  // must be set first.
  writeLe32(&f[4], static_cast<uint32_t>(f.size()));
  appendLe32(f, udiChecksum(f.data(), f.size(), UdiChecksum::kBrantor));
  return f;
}

TEST(UdiImage, ParsesAHandBuiltImage) {
  const std::vector<uint8_t> file = handBuilt();
  UdiImage image;
  ASSERT_TRUE(parseUdi(file, image));
  EXPECT_EQ(image.fileSize, file.size() - 4);
  EXPECT_EQ(image.lastCylinder, 1);
  EXPECT_EQ(image.lastSide, 1);
  ASSERT_EQ(image.tracks.size(), 4u);
  EXPECT_EQ(image.tracks[0].bytes, (std::vector<uint8_t>{0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(image.tracks[0].sync, (std::vector<uint8_t>{0, 1, 0}));
  EXPECT_EQ(image.tracks[1].sync, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 1, 1}));
  EXPECT_TRUE(image.tracks[2].bytes.empty());
  EXPECT_EQ(image.tracks[3].cylinder, 1);
  EXPECT_EQ(image.tracks[3].side, 1);
  // The second block starts at 16 + 7 = 23. Its three leading bytes put the track bytes at 26, and
  // nine bytes later comes the bitmap at 35.
  EXPECT_EQ(image.tracks[1].bytesOffset, 16u + 7 + 3);
  EXPECT_EQ(image.tracks[1].bitmapOffset, 16u + 7 + 3 + 9);
  ASSERT_TRUE(image.checksum.has_value());
  EXPECT_EQ(*image.checksum, UdiChecksum::kBrantor);
  // A side that is present but empty is found, while a cylinder the image does not have gives a
  // null pointer.
  EXPECT_EQ(findTrack(image, 1, 0), &image.tracks[2]);
  EXPECT_EQ(findTrack(image, 2, 0), nullptr);
}

TEST(UdiImage, EncodeMatchesTheHandBuiltBytes) {
  const std::vector<UdiTrack> tracks = {
      track({0xAA, 0xBB, 0xCC}, {0, 1, 0}),
      track({1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 0, 0, 0, 0, 0, 0, 1, 1}),
      track({}, {}),
      track({0x4E}, {0}),
  };
  EXPECT_EQ(encodeUdi(tracks, true, UdiChecksum::kBrantor), handBuilt());
}

TEST(UdiImage, TellsTheChecksumVariant) {
  std::vector<uint8_t> file = handBuilt();
  const size_t body = file.size() - 4;
  writeLe32(&file[body], udiChecksum(file.data(), body, UdiChecksum::kReference));
  UdiImage image;
  ASSERT_TRUE(parseUdi(file, image));
  ASSERT_TRUE(image.checksum.has_value());
  EXPECT_EQ(*image.checksum, UdiChecksum::kReference);
  file[body] ^= 1;
  // The image still holds the variant found by the parse before, so this one has to clear it.
  ASSERT_TRUE(parseUdi(file, image));  // structure fine, checksum matches neither
  EXPECT_FALSE(image.checksum.has_value());
}

struct Damage {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> apply;
};

TEST(UdiImage, RefusesBrokenStructure) {
  // The checksum is not made anew after the damage, but a wrong checksum alone does not make
  // parseUdi fail, so each refusal comes from the structure. Byte 9 set to 2 asks for six blocks
  // where four exist, and 0 asks for two and leaves two over.
  const Damage cases[] = {
      {"signature", [](auto& f) { f[3] = '?'; }},
      {"size field", [](auto& f) { f[4] += 1; }},
      {"version", [](auto& f) { f[8] = 1; }},
      {"last side", [](auto& f) { f[10] = 2; }},
      {"block type", [](auto& f) { f[16] = 1; }},
      {"more cylinders than blocks", [](auto& f) { f[9] = 2; }},
      {"fewer cylinders than blocks", [](auto& f) { f[9] = 0; }},
      {"block length past the end", [](auto& f) { f[17] = 0xF0; }},
      {"truncated", [](auto& f) { f.resize(10); }},
      {"extended header past the end", [](auto& f) { f[12] = 0xFF; }},
  };
  for (const Damage& d : cases) {
    std::vector<uint8_t> file = handBuilt();
    d.apply(file);
    UdiImage image;
    EXPECT_FALSE(parseUdi(file, image)) << d.what;
  }
}

// An image parsed into one that held another (udi2img reuses one for all
// its inputs) holds exactly what a fresh parse gives: no track, byte or
// flag of the earlier image shows through, whether it had more tracks or
// longer ones, and a broken image leaves no old track behind either.
TEST(UdiImage, ParsesOverAnEarlierImageAsIntoAFreshOne) {
  // Each of the first four tracks is longer than its counterpart in the hand-built image and has
  // all its flags set, so a leftover byte or flag would show in the comparison.
  const std::vector<uint8_t> bigger = encodeUdi(
      {track(std::vector<uint8_t>(40, 0x11), std::vector<uint8_t>(40, 1)),
       track(std::vector<uint8_t>(20, 0x22), std::vector<uint8_t>(20, 1)),
       track(std::vector<uint8_t>(30, 0x33), std::vector<uint8_t>(30, 1)),
       track(std::vector<uint8_t>(10, 0x44), std::vector<uint8_t>(10, 1)),
       track(std::vector<uint8_t>(50, 0x55), std::vector<uint8_t>(50, 1)),
       track(std::vector<uint8_t>(50, 0x66), std::vector<uint8_t>(50, 1))},
      true, UdiChecksum::kBrantor);
  const std::vector<uint8_t> smaller = handBuilt();
  UdiImage fresh;
  ASSERT_TRUE(parseUdi(smaller, fresh));
  UdiImage reused;
  ASSERT_TRUE(parseUdi(bigger, reused));
  ASSERT_EQ(reused.tracks.size(), 6u);
  ASSERT_TRUE(parseUdi(smaller, reused));
  ASSERT_EQ(reused.tracks.size(), fresh.tracks.size());
  for (size_t i = 0; i < fresh.tracks.size(); ++i) {
    EXPECT_EQ(reused.tracks[i].bytes, fresh.tracks[i].bytes) << i;
    EXPECT_EQ(reused.tracks[i].sync, fresh.tracks[i].sync) << i;
    EXPECT_EQ(reused.tracks[i].cylinder, fresh.tracks[i].cylinder) << i;
    EXPECT_EQ(reused.tracks[i].side, fresh.tracks[i].side) << i;
    EXPECT_EQ(reused.tracks[i].bytesOffset, fresh.tracks[i].bytesOffset) << i;
  }
  std::vector<uint8_t> broken = smaller;
  broken[3] = '?';
  EXPECT_FALSE(parseUdi(broken, reused));
  EXPECT_TRUE(reused.tracks.empty());
  ASSERT_TRUE(parseUdi(bigger, reused));
  broken = smaller;
  broken[9] = 2;  // more cylinders than blocks: fails after the first blocks
  EXPECT_FALSE(parseUdi(broken, reused));
  // How many tracks a failed parse leaves is not fixed. Those it does leave must come from the new
  // file and not from the bigger image.
  EXPECT_LE(reused.tracks.size(), fresh.tracks.size());
  for (size_t i = 0; i < reused.tracks.size(); ++i)
    EXPECT_EQ(reused.tracks[i].bytes, fresh.tracks[i].bytes) << i;
}

}  // namespace
}  // namespace brantor_tools
