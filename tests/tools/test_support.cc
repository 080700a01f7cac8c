/*
 * Builds command lines and runs them as child processes, and makes test disks either through the
 * synthesizer program or directly in memory. Command gathers words and limits through chained
 * calls; nothing starts until run() hands them to runProcess. synthesizeDisk goes that way, while
 * perfectDisk plans and encodes the track sides in process and perfectTrack turns them into
 * parallel byte and sync arrays. imitateFalseSync rewrites such a track in place and keeps the two
 * arrays equally long.
 */
#include "test_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <utility>

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "support/process.h"

namespace brantor_tools::tool_tests {

std::vector<std::string> optionWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

Command& Command::options(const std::string& text) {
  for (std::string& word : optionWords(text)) words_.push_back(std::move(word));
  return *this;
}

Command& Command::arg(const std::string& word) {
  words_.push_back(word);
  return *this;
}

Command& Command::args(const std::vector<std::string>& words) {
  words_.insert(words_.end(), words.begin(), words.end());
  return *this;
}

Command& Command::limitAddressSpace(unsigned long long bytes) {
  options_.addressSpaceLimit = bytes;
  return *this;
}

Command& Command::limitFileSize(unsigned long long bytes) {
  options_.fileSizeLimit = bytes;
  return *this;
}

RunResult Command::run() const {
  ProcessResult child = runProcess(words_, options_);
  RunResult result;
  // A program that crashed must not pass for one that succeeded.
  result.status = child.signal != 0 ? 128 + child.signal : child.exitStatus;
  result.out = std::move(child.out);
  result.err = std::move(child.err);
  return result;
}

void synthesizeDisk(const ScratchDir& dir, const std::string& options, const std::string& name) {
  // --write-image comes last in the option text because the next word is its path. Both paths go
  // in through arg(), so a blank in the directory's name does not split them.
  const RunResult r = Command(VRXSYNTH_BIN)
                          .options(options + " --write-image")
                          .arg(dir.path(name + ".img"))
                          .arg("-o")
                          .arg(dir.path(name + ".vrx"))
                          .run();
  // A fatal failure returns from this helper only; the calling test goes on unless it checks for
  // one.
  ASSERT_EQ(r.status, 0) << r.err;
}

std::vector<uint8_t> bytesOf(const std::string& path) {
  std::vector<uint8_t> bytes;
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
  EXPECT_TRUE(readFile(path, bytes)) << path;
  return bytes;
}

std::set<size_t> wholeSectors(const std::vector<uint8_t>& planted,
                              const std::vector<uint8_t>& image, size_t size) {
  std::set<size_t> whole;
  // Only full sectors of the planted data count: 1300 bytes at size 512 give sectors 0 and 1. With
  // an image of 1000 bytes, sector 1 would end at 1024 and is left out.
  for (size_t i = 0; (i + 1) * size <= planted.size(); ++i)
    if ((i + 1) * size <= image.size() &&
        std::equal(planted.begin() + static_cast<std::ptrdiff_t>(i * size),
                   planted.begin() + static_cast<std::ptrdiff_t>((i + 1) * size),
                   image.begin() + static_cast<std::ptrdiff_t>(i * size)))
      whole.insert(i);
  return whole;
}

std::string onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream directories(path != nullptr ? path : "");
  for (std::string directory; std::getline(directories, directory, ':');) {
    // An empty entry in PATH stands for the current directory.
    const std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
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
      // Sides vary fastest, so track t, side s lands at index t * sides + s: with two sides, track
      // 3 side 1 is entry 7.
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
    // The byte behind the run must exist and be unflagged. Of a longer flagged A1 run only the
    // last three bytes match, and a run that ends the track is copied unchanged, as the search
    // does not wrap.
    const bool runStart = i + 3 < n && track.sync[i] && track.sync[i + 1] && track.sync[i + 2] &&
                          track.bytes[i] == 0xA1 && track.bytes[i + 1] == 0xA1 &&
                          track.bytes[i + 2] == 0xA1 && !track.sync[i + 3];
    if (runStart) {
      // The false C2 sync adds a byte: three written bytes come out as four.
      out.bytes.insert(out.bytes.end(), {0x14, 0x52, 0xA1, 0xA1});
      out.sync.insert(out.sync.end(), {1, 1, 1, 1});
      // With the loop's own increment this passes the three replaced bytes, so A1 A1 A1 FE resumes
      // at FE.
      i += 2;
      continue;
    }
    out.bytes.push_back(track.bytes[i]);
    out.sync.push_back(track.sync[i]);
  }
  track = std::move(out);
}

std::string greaseweazle() {
  const char* named = std::getenv("BRANTOR_GW");
  // An empty variable counts as unset; a set one is returned without a check that the program
  // exists.
  if (named != nullptr && *named != '\0') return named;
  return onPath("gw");
}

}  // namespace brantor_tools::tool_tests
