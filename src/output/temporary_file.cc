/*
 * Gives a replacement file its temporary life: a name beside the target, creation, then a rename
 * into place or removal. The path string that creation rewrites must be the one later renamed or
 * discarded. Those three steps each pair the file system change with the interrupt record under
 * one InterruptsHeld.
 */
#include "output/temporary_file.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "output/interrupted_write.h"

namespace {

namespace fs = std::filesystem;

constexpr char kTemporarySuffix[] = ".partial-XXXXXX";

// The longest name the directory takes; NAME_MAX where it cannot say.
size_t longestName(const std::string& directory) {
  const long most = ::pathconf(directory.c_str(), _PC_NAME_MAX);
  return most > 0 ? static_cast<size_t>(most) : NAME_MAX;
}

// The first bytes of `name`, at most `most` of them, ending on a whole
// UTF-8 character.
std::string shortened(const std::string& name, size_t most) {
  if (name.size() <= most) return name;
  // name[end] is the first byte dropped; a continuation byte there means the cut splits a
  // character. "aé" cut to 2 bytes backs up to "a".
  size_t end = most;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

}  // namespace

std::string finalTarget(const std::string& fileName) {
  std::error_code error;
  if (!fs::is_symlink(fileName, error)) return fileName;
  const fs::path target = fs::canonical(fileName, error);
  return error ? fileName : target.string();
}

std::string temporaryTemplateBeside(const std::string& target) {
  const fs::path path(target);
  std::string directory = path.parent_path().string();
  // A bare file name has no parent; without the dot the template would begin at the root
  // directory.
  if (directory.empty()) directory = ".";
  // sizeof counts the terminating zero, so this is 16; a 255-byte limit leaves 239 for the name.
  const size_t fixed = 1 + sizeof kTemporarySuffix - 1;  // the dot and the suffix
  const size_t most = longestName(directory);
  const std::string name =
      shortened(path.filename().string(), most > fixed ? most - fixed : 0);
  return directory + "/." + name + kTemporarySuffix;
}

mode_t permissionsFor(const struct stat* replaced) {
  if (replaced != nullptr) return replaced->st_mode & 07777;
  // The mask can only be read by setting it, hence the second call; 022 gives 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

int createRemovedOnInterrupt(std::string& pathTemplate) {
  const InterruptsHeld held;
  const int descriptor = ::mkstemp(pathTemplate.data());
  if (descriptor >= 0) removeOnInterrupt(pathTemplate.c_str());
  return descriptor;
}

bool renameRemovedOnInterrupt(const std::string& path, const std::string& target) {
  const InterruptsHeld held;
  if (std::rename(path.c_str(), target.c_str()) != 0) return false;
  keepOnInterrupt();
  return true;
}

void discardRemovedOnInterrupt(const std::string& path) {
  // Restored after the inner block, so neither unlink nor releasing the hold can change it.
  const int error = errno;
  {
    const InterruptsHeld held;
    ::unlink(path.c_str());
    keepOnInterrupt();
  }
  errno = error;
}
