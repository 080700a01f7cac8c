/*
 * Builds flux files in memory, writes them to a temporary directory, loads them through VRX_Loader
 * and checks the return value, the text sent to stderr and the tracks left in the table. The rule
 * that runs through the tests is all or nothing: one bad record spoils the whole file, and a
 * failed load leaves the table as it was. Truncated files fail without a message, while a bad
 * signature or side is reported with the file's path. Settings and table last for one test and
 * carry over between its loads, so some tests reset them midway.
 */
#include "input/vrx_loader.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/settings.h"
#include "input/flux_track.h"
#include "support/stream_capture.h"
#include "support/temp_dir.h"
#include "support/vrx_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Slots = std::vector<size_t>;

// A slot number is twice the track plus the side, so slot 401 is track 200, side 1. The result is
// in ascending order, and the lists it is compared with must be in that order too.
Slots occupiedSlots(const TrackTable& tracks) {
  Slots slots;
  for (size_t slot = 0; slot < kTrackSlots; ++slot) {
    if (tracks.find(static_cast<uint8_t>(slot / 2), static_cast<uint8_t>(slot % 2))) {
      slots.push_back(slot);
    }
  }
  return slots;
}

class VrxLoaderTest : public ::testing::Test {
 protected:
  // The 2 selects both sides of each track, so nothing is filtered out unless a test replaces the
  // settings.
  VrxLoaderTest() { settings.parseTrackList("0-255", 2); }

  // Writes `bytes` to a file and loads it into `tracks`; `messages` gets stderr.
  bool load(const Bytes& bytes, const std::string& name = "disk.vrx") {
    // Kept in the fixture because the expected error messages end with this path.
    path = dir.writeFile(name, bytes);
    StreamCapture capture(std::cerr);
    // The loader is new for each call but the table is not: tracks placed by earlier loads are
    // still in it.
    bool loaded = VRX_Loader().loadFile(path, settings, tracks);
    messages = capture.text();
    return loaded;
  }

  // Puts a track into the table that a failed load must leave alone.
  const FluxTrack* placeSentinel() {
    auto flux = std::make_unique<FluxTrack>();
    flux->sampleRate = 77;
    // Taken before ownership moves to the table, since `flux` gives up its pointer there.
    const FluxTrack* raw = flux.get();
    tracks.place(200, 1, std::move(flux));
    return raw;
  }

  void expectOnlySentinel(const FluxTrack* sentinel) {
    EXPECT_EQ(occupiedSlots(tracks), Slots{trackSlot(200, 1)});
    // Compares addresses, so replacing the sentinel with an identical track would fail too.
    EXPECT_EQ(tracks.find(200, 1), sentinel);
  }

  TempDir dir;
  Settings settings;
  TrackTable tracks;
  std::string path;
  std::string messages;
};

// Two records, the second with three revolutions (one of them empty) and a tail.
VrxBuilder twoRecords() {
  VrxBuilder vrx;
  vrx.record(1000000, 3, 1, {{10, 11}}, {});
  vrx.record(2000000, 80, 0, {{1, 2, 3}, {}, {4}}, {5, 6});
  return vrx;
}

TEST_F(VrxLoaderTest, LoadsEveryRecordOfAGoodFile) {
  ASSERT_TRUE(load(twoRecords().bytes()));
  EXPECT_EQ(messages, "");
  // Slots 7 and 160.
  EXPECT_EQ(occupiedSlots(tracks), (Slots{trackSlot(3, 1), trackSlot(80, 0)}));

  const FluxTrack* first = tracks.find(3, 1);
  EXPECT_EQ(first->sampleRate, 1000000u);
  EXPECT_EQ(first->revolutionLengths, std::vector<uint32_t>{2});
  EXPECT_EQ(first->tailLength, 0u);
  EXPECT_EQ(first->intervals, (Bytes{10, 11}));

  const FluxTrack* second = tracks.find(80, 0);
  EXPECT_EQ(second->sampleRate, 2000000u);
  EXPECT_EQ(second->revolutionLengths, (std::vector<uint32_t>{3, 0, 1}));
  EXPECT_EQ(second->tailLength, 2u);
  // Revolutions and tail lie end to end: 3 + 0 + 1 bytes of revolutions, then 2 of tail. The empty
  // revolution adds a length but no bytes.
  EXPECT_EQ(second->intervals, (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST_F(VrxLoaderTest, AnEmptyRecordIsComplete) {
  VrxBuilder vrx;
  vrx.record(0xFFFFFFFF, 255, 1, {});
  // Longer than the ten bytes that pass as stray, so it must be read as a record although no
  // intervals follow.
  ASSERT_EQ(vrx.bytes().size(), 15u);
  ASSERT_TRUE(load(vrx.bytes()));
  const FluxTrack* flux = tracks.find(255, 1);
  ASSERT_NE(flux, nullptr);
  EXPECT_EQ(flux->sampleRate, 0xFFFFFFFFu);
  EXPECT_TRUE(flux->revolutionLengths.empty());
  EXPECT_TRUE(flux->intervals.empty());
}

TEST_F(VrxLoaderTest, FilesWithoutACompleteRecordFailSilently) {
  const FluxTrack* sentinel = placeSentinel();
  Bytes start = twoRecords().bytes();
  for (size_t size = 0; size <= 10; ++size) {
    EXPECT_FALSE(load(Bytes(start.begin(), start.begin() + size))) << size << " bytes";
    EXPECT_EQ(messages, "") << size << " bytes";
  }
  StreamCapture capture(std::cerr);
  // Calls the loader directly because load() would first create the file.
  EXPECT_FALSE(VRX_Loader().loadFile(dir.file("missing"), settings, tracks));
  EXPECT_EQ(capture.text(), "");
  expectOnlySentinel(sentinel);
}

// Cutting the second record anywhere: up to 10 bytes of it are stray bytes
// after the first, from 11 on it is a truncated record and spoils the file.
TEST_F(VrxLoaderTest, CutsInTheSecondRecord) {
  // The same record as the first of twoRecords(), built alone to learn where the second one
  // starts.
  VrxBuilder first;
  first.record(1000000, 3, 1, {{10, 11}});
  Bytes whole = twoRecords().bytes();
  size_t firstSize = first.bytes().size();
  // Stops one byte short of the whole file, which would load both records.
  for (size_t kept = 1; kept < whole.size() - firstSize; ++kept) {
    // Without this reset, track 3 from the cuts up to 10 would still be in the table when the
    // failing cuts expect it empty.
    tracks = TrackTable{};
    bool loaded = load(Bytes(whole.begin(), whole.begin() + firstSize + kept));
    EXPECT_EQ(messages, "") << kept;
    if (kept <= 10) {
      EXPECT_TRUE(loaded) << kept;
      EXPECT_EQ(occupiedSlots(tracks), Slots{trackSlot(3, 1)}) << kept;
    } else {
      EXPECT_FALSE(loaded) << kept;
      EXPECT_TRUE(occupiedSlots(tracks).empty()) << kept;
    }
  }
}

TEST_F(VrxLoaderTest, StrayBytesOfAnyContentAfterTheLastRecordAreIgnored) {
  for (size_t stray = 1; stray <= 10; ++stray) {
    VrxBuilder vrx = twoRecords();
    vrx.append(Bytes(stray, 0xEE));
    EXPECT_TRUE(load(vrx.bytes())) << stray;
    EXPECT_EQ(messages, "") << stray;
  }
}

TEST_F(VrxLoaderTest, ElevenForeignBytesAreABadSignature) {
  const FluxTrack* sentinel = placeSentinel();
  VrxBuilder vrx = twoRecords();
  // One byte more than may be ignored. The two good records before it must not reach the table
  // either.
  vrx.append(Bytes(11, 0));
  EXPECT_FALSE(load(vrx.bytes()));
  EXPECT_EQ(messages, "VRX: signature not found in file " + path + "\n");
  expectOnlySentinel(sentinel);
}

TEST_F(VrxLoaderTest, ASideOfTwoOrMoreSpoilsTheFile) {
  const FluxTrack* sentinel = placeSentinel();
  // The smallest side that is refused and the largest a byte can hold.
  for (uint8_t side : {2, 255}) {
    VrxBuilder vrx = twoRecords();
    vrx.record(1000000, 7, side, {{1}});
    EXPECT_FALSE(load(vrx.bytes())) << unsigned{side};
    EXPECT_EQ(messages, "VRX: side is greater than 2 in file " + path + "\n");
  }
  expectOnlySentinel(sentinel);
}

TEST_F(VrxLoaderTest, TheSignatureIsCheckedBeforeTheSide) {
  VrxBuilder vrx;
  // Both the signature and the side (5) are wrong here, and the message must name the signature.
  vrx.append({'V', 'R', 'X', '1', 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0});
  EXPECT_FALSE(load(vrx.bytes()));
  EXPECT_EQ(messages, "VRX: signature not found in file " + path + "\n");
}

// Lengths that add up past what the file holds, however large, are a
// truncated record, and nothing of their size may be allocated: under the
// address sanitizer an attempt at a terabyte would end the test.
TEST_F(VrxLoaderTest, DeclaredLengthsBeyondTheFileAreATruncatedRecord) {
  const FluxTrack* sentinel = placeSentinel();
  const std::vector<std::vector<uint32_t>> lengthSets = {
      std::vector<uint32_t>(255, 0xFFFFFFFF),  // about 2^40 bytes
      {0xFFFFFFFF, 2},                         // wraps to 1 in 32 bits
      {0x80000000, 0x80000000},                // wraps to 0 in 32 bits
  };
  for (const std::vector<uint32_t>& lengths : lengthSets) {
    VrxBuilder vrx = twoRecords();
    // The set of 255 lengths gets the largest tail as well, 256 times 0xFFFFFFFF in all. The other
    // two have no tail, so their 32-bit sums stay at 1 and 0.
    vrx.header(1000000, 9, 0, lengths, lengths.size() == 255 ? 0xFFFFFFFF : 0);
    vrx.append({42});  // one interval byte, all a 32-bit sum would ask for
    EXPECT_FALSE(load(vrx.bytes())) << lengths.size();
    EXPECT_EQ(messages, "");
  }
  expectOnlySentinel(sentinel);
}

TEST_F(VrxLoaderTest, TheLastRecordOfASlotWinsWithinAFile) {
  VrxBuilder vrx;
  vrx.record(1000000, 3, 1, {{1, 1, 1}});
  vrx.record(1000000, 4, 1, {{9}});
  // Replaces the first record as a whole: its rate, and its three intervals by one plus a tail
  // byte. The record for track 4 in between shows that the two need not be adjacent.
  vrx.record(2000000, 3, 1, {{2}}, {7});
  ASSERT_TRUE(load(vrx.bytes()));
  EXPECT_EQ(occupiedSlots(tracks), (Slots{trackSlot(3, 1), trackSlot(4, 1)}));
  EXPECT_EQ(tracks.find(3, 1)->sampleRate, 2000000u);
  EXPECT_EQ(tracks.find(3, 1)->intervals, (Bytes{2, 7}));
}

TEST_F(VrxLoaderTest, AForcedSampleRateReplacesEveryRecordsRate) {
  // Too large for int32_t, so it is stored as -294967296. The loader must not take the negative
  // value for "no forced rate", and must turn it back into 4000000000.
  settings.forcedSampleRate = static_cast<int32_t>(4000000000u);  // as -f 4000000000 stores it
  ASSERT_TRUE(load(twoRecords().bytes()));
  EXPECT_EQ(tracks.find(3, 1)->sampleRate, 4000000000u);
  EXPECT_EQ(tracks.find(80, 0)->sampleRate, 4000000000u);
}

TEST_F(VrxLoaderTest, KeepsOnlySelectedTracks) {
  VrxBuilder vrx;
  for (int track = 0; track < 80; ++track) {
    vrx.record(1000000, static_cast<uint8_t>(track), 0, {{1}});
    vrx.record(1000000, static_cast<uint8_t>(track), 1, {{1}});
  }
  // Starts from fresh settings to drop the constructor's selection of both sides; the 0 then
  // selects side 0 alone, so 80 of the 160 records are kept.
  settings = Settings{};
  settings.parseTrackList("0-255", 0);
  ASSERT_TRUE(load(vrx.bytes()));
  Slots expected;
  for (int track = 0; track < 80; ++track) {
    expected.push_back(trackSlot(static_cast<uint8_t>(track), 0));
  }
  EXPECT_EQ(occupiedSlots(tracks), expected);

  // Nothing selected: the file still loads, and the table stays as it was.
  settings = Settings{};
  tracks = TrackTable{};
  EXPECT_TRUE(load(vrx.bytes()));
  EXPECT_TRUE(occupiedSlots(tracks).empty());
}

TEST_F(VrxLoaderTest, ALaterFileReplacesTracksOnlyWhenItLoads) {
  VrxBuilder first;
  // Each file uses its own number as the sample rate, so the rate found in a slot tells which file
  // filled it.
  first.record(1, 3, 1, {{1}});
  first.record(1, 5, 1, {{1}});
  ASSERT_TRUE(load(first.bytes(), "first.vrx"));

  VrxBuilder second;
  second.record(2, 3, 1, {{2}});
  ASSERT_TRUE(load(second.bytes(), "second.vrx"));
  EXPECT_EQ(tracks.find(3, 1)->sampleRate, 2u);
  EXPECT_EQ(tracks.find(5, 1)->sampleRate, 1u);  // not in the second file

  VrxBuilder broken;
  broken.record(3, 3, 1, {{3}});
  broken.record(3, 5, 1, {{3}});
  // Declares five interval bytes and supplies none. The two complete records before it must not
  // replace anything.
  broken.header(3, 6, 0, {5}, 0);  // truncated
  EXPECT_FALSE(load(broken.bytes(), "broken.vrx"));
  EXPECT_EQ(tracks.find(3, 1)->sampleRate, 2u);
  EXPECT_EQ(tracks.find(5, 1)->sampleRate, 1u);

  settings = Settings{};
  settings.parseTrackList("5", 1);  // track 3 side 1 not selected this time
  VrxBuilder third;
  third.record(4, 3, 1, {{4}});
  third.record(4, 5, 1, {{4}});
  ASSERT_TRUE(load(third.bytes(), "third.vrx"));
  // Still from the second file: a track that is not selected keeps its old contents instead of
  // being cleared.
  EXPECT_EQ(tracks.find(3, 1)->sampleRate, 2u);
  EXPECT_EQ(tracks.find(5, 1)->sampleRate, 4u);
}

}  // namespace
