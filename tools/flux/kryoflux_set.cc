#include "flux/kryoflux_set.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <system_error>

#include "base/file_io.h"
#include "base/guarded_main.h"
#include "base/reader_messages.h"
#include "flux/kryoflux_stream.h"

namespace brantor_tools {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool endsWithRaw(const std::string& name) {
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  std::transform(end.begin(), end.end(), end.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return end == ".raw";
}

using SideSlot = std::pair<uint32_t, uint32_t>;  // cylinder, head

// Adds `path` under its side; prints and returns false when another file
// already holds that side.
bool addFile(const std::string& path, const FluxSide& side,
             std::map<SideSlot, std::string>& files) {
  const auto [it, added] = files.emplace(SideSlot{side.cylinder, side.head}, path);
  if (!added)
    readerMessages() << toolPrefix() << path << " and " << it->second << " both hold cylinder " << side.cylinder
              << " side " << side.head << "; give the files of one set only\n";
  return added;
}

bool addDirectory(const std::string& path, std::map<SideSlot, std::string>& files) {
  std::error_code error;
  std::filesystem::directory_iterator entries(path, error);
  std::vector<std::string> found;
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    FluxSide side;
    if (parseKryoFluxName(name, side)) found.push_back(entries->path().string());
  }
  if (error) {
    readerMessages() << toolPrefix() << "cannot list " << path << ": " << error.message() << "\n";
    return false;
  }
  if (found.empty()) {
    readerMessages() << toolPrefix() << "cannot read " << path
              << ": it is a directory, not a capture: it holds no KryoFlux stream files "
                 "(named <prefix>NN.S.raw)\n";
    return false;
  }
  std::sort(found.begin(), found.end());  // the same message whatever the listing order
  for (const std::string& file : found) {
    FluxSide side;
    parseKryoFluxName(std::filesystem::path(file).filename().string(), side);
    if (!addFile(file, side, files)) return false;
  }
  return true;
}

// One file under two names (links, or a directory and a file in it given
// both) would be read as two track sides: a set of links to one stream
// costs what a whole disk does. No board writes one stream for two sides.
bool eachFileOnce(const std::map<SideSlot, std::string>& files) {
  std::map<std::pair<dev_t, ino_t>, const std::string*> seen;
  for (const auto& [slot, path] : files) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) continue;  // reading it will say why
    const auto [it, added] = seen.emplace(std::pair{status.st_dev, status.st_ino}, &path);
    if (added) continue;
    readerMessages() << toolPrefix() << path << " and " << *it->second
                     << " are one file; a stream holds the flux of one track side\n";
    return false;
  }
  return true;
}

}  // namespace

bool parseKryoFluxName(const std::string& fileName, FluxSide& side) {
  // NN . S .raw
  constexpr size_t kEnding = 2 + 1 + 1 + 4;
  if (fileName.size() < kEnding || !endsWithRaw(fileName)) return false;
  const char* e = fileName.c_str() + fileName.size() - kEnding;
  if (!isDigit(e[0]) || !isDigit(e[1]) || e[2] != '.' || (e[3] != '0' && e[3] != '1'))
    return false;
  side.cylinder = static_cast<uint32_t>((e[0] - '0') * 10 + (e[1] - '0'));
  side.head = static_cast<uint32_t>(e[3] - '0');
  return true;
}

bool isKryoFluxStreamName(const std::string& fileName) {
  FluxSide side;
  return parseKryoFluxName(fileName, side);
}

bool KryoFluxSet::open(const std::vector<std::string>& paths) {
  sides_.clear();
  paths_.clear();
  name_ = paths.empty() ? std::string() : paths.front();
  if (paths.size() > 1) name_ += " and " + std::to_string(paths.size() - 1) + " more";
  std::map<SideSlot, std::string> files;
  for (const std::string& path : paths) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error) {
      readerMessages() << toolPrefix() << "cannot open " << path << ": " << error.message() << "\n";
      return false;
    }
    if (std::filesystem::is_directory(status)) {
      if (!addDirectory(path, files)) return false;
      continue;
    }
    FluxSide side;
    if (!parseKryoFluxName(std::filesystem::path(path).filename().string(), side)) {
      readerMessages() << toolPrefix() << path << ": not named <prefix>NN.S.raw, so its track side is unknown\n";
      return false;
    }
    if (!addFile(path, side, files)) return false;
  }
  if (files.empty()) {
    readerMessages() << toolPrefix() << "no KryoFlux stream file given\n";
    return false;
  }
  if (!eachFileOnce(files)) return false;
  for (const auto& [slot, path] : files) {
    sides_.push_back({slot.first, slot.second});
    paths_.push_back(path);
  }
  return true;
}

bool KryoFluxSet::readSide(size_t index, FluxTimeline& out) const {
  // The file's bytes and the timeline are read into the buffers of the side
  // before: fresh ones for each side would have the kernel supply, and
  // clear, every page of them again. One buffer a thread, so that sides
  // may be read on several at once.
  thread_local std::vector<uint8_t> bytes;
  if (!readFile(paths_.at(index), bytes, kKryoFluxStreamFile)) return false;
  out.cylinder = sides_[index].cylinder;
  out.head = sides_[index].head;
  return decodeKryoFluxStream(bytes, paths_[index], out);
}

}  // namespace brantor_tools
