#include "flux2vrx/replacing_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace brantor_tools {
namespace {

// The one temporary file a handler may have to remove; a fixed buffer, as a
// handler may not allocate.
char pendingPath[4096];
volatile sig_atomic_t pendingSet = 0;

void removePending(int signal) {
  if (pendingSet) ::unlink(pendingPath);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void watchSignals() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    action.sa_handler = removePending;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

// What creating the file with open() would have given it: mkstemp makes it
// readable by its owner only.
mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

ReplacingFile::~ReplacingFile() { discard(); }

bool ReplacingFile::open(const std::string& path) {
  const std::filesystem::path target(path);
  path_ = path;
  temporary_ = target.parent_path().empty() ? "." : target.parent_path().string();
  temporary_ += "/." + target.filename().string() + ".partial-XXXXXX";
  if (temporary_.size() >= sizeof pendingPath) {
    std::cerr << "flux2vrx: the path " << path << " is too long\n";
    return false;
  }
  watchSignals();
  std::memcpy(pendingPath, temporary_.c_str(), temporary_.size() + 1);
  // Blocked while the name is made and recorded, so a signal between the
  // two cannot leave the file behind.
  sigset_t block, old;
  sigemptyset(&block);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&block, signal);
  ::sigprocmask(SIG_BLOCK, &block, &old);
  descriptor_ = ::mkstemp(pendingPath);
  if (descriptor_ >= 0) pendingSet = 1;
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  if (descriptor_ < 0) {
    std::cerr << "flux2vrx: cannot create a temporary file beside " << path << ": "
              << std::strerror(errno) << "\n";
    return false;
  }
  temporary_ = pendingPath;
  if (::fchmod(descriptor_, newFileMode()) != 0) failed_ = true;
  return true;
}

bool ReplacingFile::write(const uint8_t* bytes, size_t count) {
  while (count > 0 && !failed_) {
    const ssize_t n = ::write(descriptor_, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::cerr << "flux2vrx: cannot write " << temporary_ << ": " << std::strerror(errno) << "\n";
      failed_ = true;
      break;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return !failed_;
}

bool ReplacingFile::commit() {
  bool ok = !failed_ && ::fsync(descriptor_) == 0;
  ok = ::close(descriptor_) == 0 && ok;
  descriptor_ = -1;
  if (ok && ::rename(temporary_.c_str(), path_.c_str()) == 0) {
    pendingSet = 0;
    temporary_.clear();
    return true;
  }
  std::cerr << "flux2vrx: cannot write " << path_ << ": " << std::strerror(errno) << "\n";
  discard();
  return false;
}

void ReplacingFile::discard() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  pendingSet = 0;
}

}  // namespace brantor_tools
