#include "test_support.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

namespace brantor_tools::testing {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

ScratchDir::ScratchDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Appended piece by piece: GCC 12 at -O3 warns falsely about
  // operator+ on a temporary string.
  std::string name = "brantor_tools";
  if (info != nullptr) {
    name.append("_").append(info->test_suite_name());
    name.append("_").append(info->name());
  }
  for (char& c : name)
    if (c == '/') c = '_';
  name.append("_").append(std::to_string(std::random_device{}()));
  dir_ = std::filesystem::temp_directory_path() / name;
  std::filesystem::create_directories(dir_);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

RunResult run(const std::string& command, const ScratchDir& scratch) {
  const std::string out = scratch.path("stdout.txt");
  const std::string err = scratch.path("stderr.txt");
  const int raw = std::system((command + " >" + quoted(out) + " 2>" + quoted(err)).c_str());
  RunResult result;
  // std::system returns a wait status on POSIX: the exit code in the second
  // byte, or a signal number in the low seven bits when the program crashed,
  // which must not pass for success.
  if (raw == -1) result.status = -1;
  else if ((raw & 0x7F) != 0) result.status = 128 + (raw & 0x7F);
  else result.status = (raw >> 8) & 0xFF;
  result.out = slurp(out);
  result.err = slurp(err);
  return result;
}

UdiTrack perfectTrack(const TrackBytes& track, uint8_t cylinder, uint8_t side) {
  UdiTrack out;
  out.cylinder = cylinder;
  out.side = side;
  for (const TrackByte& b : track.bytes) {
    out.bytes.push_back(b.value);
    out.sync.push_back(b.kind == ByteKind::kData ? 0 : 1);
  }
  return out;
}

std::vector<UdiTrack> perfectDisk(const Layout& layout, const std::vector<uint8_t>& sectors,
                                  const Faults& faults) {
  std::vector<UdiTrack> tracks;
  for (uint32_t t = 0; t < layout.tracks; ++t)
    for (uint32_t s = 0; s < layout.sides; ++s) {
      TrackBytes bytes;
      EXPECT_TRUE(buildTrack(layout, planTrackSide(layout, sectors, faults, 7, t, s), bytes));
      tracks.push_back(perfectTrack(bytes, static_cast<uint8_t>(t), static_cast<uint8_t>(s)));
    }
  return tracks;
}

void imitateFalseSync(UdiTrack& track) {
  UdiTrack out = track;
  out.bytes.clear();
  out.sync.clear();
  const size_t n = track.bytes.size();
  for (size_t i = 0; i < n; ++i) {
    const bool runStart = i + 3 < n && track.sync[i] && track.sync[i + 1] && track.sync[i + 2] &&
                          track.bytes[i] == 0xA1 && track.bytes[i + 1] == 0xA1 &&
                          track.bytes[i + 2] == 0xA1 && !track.sync[i + 3];
    if (runStart) {
      // The false C2 sync adds a byte: three written bytes come out as four.
      out.bytes.insert(out.bytes.end(), {0x14, 0x52, 0xA1, 0xA1});
      out.sync.insert(out.sync.end(), {1, 1, 1, 1});
      i += 2;
      continue;
    }
    out.bytes.push_back(track.bytes[i]);
    out.sync.push_back(track.sync[i]);
  }
  track = std::move(out);
}

}  // namespace brantor_tools::testing
