// Small hostile SCP files through every tool that reads flux, each run as
// a user runs it but with little memory and a small file-size limit: each
// is refused at once with a message and status 2, and writes nothing. The
// same limits let a real capture through, so they are not what refuses.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "flux_fixtures.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::buildScp;
using tool_tests::Command;
using tool_tests::RunResult;
using tool_tests::ScpRevolution;
using tool_tests::ScpSpec;
using tool_tests::ScpTrack;
using tool_tests::scpTrackOffset;
using tool_tests::ScratchDir;

// Every tool runs in far less; reading the hostile files as they claim
// takes gigabytes. The sanitizers reserve terabytes of address space for
// their own books, so under them only the file size is limited.
#if defined(__SANITIZE_ADDRESS__)
constexpr unsigned long long kAddressSpace = 0;
#else
constexpr unsigned long long kAddressSpace = 512ull << 20;
#endif
constexpr unsigned long long kFileSize = 16ull << 20;

constexpr uint32_t kTrackEntries = 168;
constexpr uint32_t kTableAt = 16;

// 168 track entries on one track, whose 255 revolutions all point at one
// block of `words` words: 135 KB that claim 168 x 255 x 65,793 words.
std::vector<uint8_t> aliasedScp(uint16_t word, uint32_t words) {
  ScpSpec spec;
  spec.revolutions = 255;
  spec.tracks = {ScpTrack{0, {ScpRevolution{8'000'000, std::vector<uint16_t>(words, word)}}}};
  std::vector<uint8_t> bytes = buildScp(spec);
  const uint32_t track = scpTrackOffset(spec, 0);
  for (uint32_t r = 1; r < 255; ++r)
    std::copy_n(&bytes[track + 4], 12, &bytes[track + 4 + 12 * r]);
  for (uint32_t e = 1; e < kTrackEntries; ++e) writeLe32(&bytes[kTableAt + 4 * e], track);
  return bytes;
}

// One side of words that each carry 1.6 ms: past a minute by word 36,621.
std::vector<uint8_t> overlongScp() {
  ScpSpec spec;
  spec.revolutions = 1;
  spec.tracks = {ScpTrack{0, {ScpRevolution{8'000'000, std::vector<uint16_t>(40'000, 0xFFFF)}}}};
  return buildScp(spec);
}

struct Tool {
  const char* name;
  const char* program;
  const char* output;  // written beside the input, or none
};

const Tool kTools[] = {
    {"flux2vrx", FLUX2VRX_BIN, "out.vrx"},
    {"flux2img", FLUX2IMG_BIN, "out.img"},
    {"vrxinspect", VRXINSPECT_BIN, nullptr},
};

RunResult runLimited(const Tool& tool, const ScratchDir& dir, const std::string& input) {
  Command command(tool.program);
  if (tool.output != nullptr) command.arg("-o").arg(dir.path(tool.output));
  return command.arg(dir.path(input)).limitAddressSpace(kAddressSpace).limitFileSize(kFileSize).run();
}

std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(HostileCaptureCli, EveryToolRefusesAtOnceAndWritesNothing) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  const Case cases[] = {
      {"revolutions sharing words of FFFF", aliasedScp(0xFFFF, 65'793),
       "no capture stores flux twice"},
      {"revolutions sharing words of 0050", aliasedScp(0x0050, 65'793),
       "no capture stores flux twice"},
      {"a side past a minute", overlongScp(), "the flux runs on past 60 s"},
  };
  for (const Case& c : cases) {
    for (const Tool& tool : kTools) {
      SCOPED_TRACE(std::string(c.what) + ", " + tool.name);
      ScratchDir dir;
      dir.writeFile("hostile.scp", c.bytes);
      const RunResult r = runLimited(tool, dir, "hostile.scp");
      EXPECT_EQ(r.status, 2) << r.err.substr(0, 2000);
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err.substr(0, 2000);
      EXPECT_EQ(namesIn(dir.path("")), std::vector<std::string>{"hostile.scp"});
    }
  }
}

// flux2img merges many captures of one disk; it holds the sides it is
// decoding, not every capture, so sixty of them fit where one does (each a few MB of flux).
TEST(HostileCaptureCli, TheLimitsLetARealCaptureThroughEvenManyTimes) {
  ScratchDir dir;
  const RunResult synth = Command(VRXSYNTH_BIN).options("--layout 40x2x9x512 --revs 3 -o")
                              .arg(dir.path("disk.scp")).run();
  ASSERT_EQ(synth.status, 0) << synth.err;
  for (const Tool& tool : kTools) {
    SCOPED_TRACE(tool.name);
    const RunResult r = runLimited(tool, dir, "disk.scp");
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
  }
  if (kAddressSpace == 0) return;  // nothing to show under the sanitizers
  Command many(FLUX2IMG_BIN);
  many.arg("-o").arg(dir.path("many.img"));
  for (int copy = 0; copy < 60; ++copy) many.arg(dir.path("disk.scp"));
  const RunResult r = many.limitAddressSpace(kAddressSpace).limitFileSize(kFileSize).run();
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
  EXPECT_EQ(tool_tests::bytesOf(dir.path("many.img")).size(), 40u * 2 * 9 * 512);
}

}  // namespace
}  // namespace brantor_tools
