#include "input/lost_pages.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

namespace {

// Fixed buffers, filled before the handler can need them: it may call
// nothing that is not async-signal-safe.
struct Text {
  char bytes[512];
  size_t length = 0;

  void set(std::string_view text) {
    length = std::min(text.size(), sizeof bytes);
    std::memcpy(bytes, text.data(), length);
  }
  void write() const { writeOut(bytes, length); }
  static void writeOut(const char* bytes, size_t length) {
    const ssize_t written = ::write(STDERR_FILENO, bytes, length);
    static_cast<void>(written);
  }
};

Text unnamed;
Text beforeName;
Text afterName;
int exitStatus = 1;
void (*cleanupFirst)() = nullptr;

// A range is readable by the handler once `begin` is set, and its name is
// written before that; `taken` keeps two threads off one place.
struct NamedRange {
  std::atomic<bool> taken{false};
  std::atomic<uintptr_t> begin{0};
  size_t size = 0;
  size_t nameLength = 0;
  char name[PATH_MAX];
};

// A tool maps a few files at a time; more go unnamed.
NamedRange ranges[32];

const NamedRange* rangeHolding(uintptr_t address) {
  for (const NamedRange& range : ranges) {
    const uintptr_t begin = range.begin.load(std::memory_order_acquire);
    if (begin != 0 && address >= begin && address - begin < range.size) return &range;
  }
  return nullptr;
}

void onLostPage(int, siginfo_t* info, void*) {
  if (cleanupFirst != nullptr) cleanupFirst();
  // Only a fault the kernel raised says where it was.
  const NamedRange* range = nullptr;
  if (info != nullptr && info->si_code > 0)
    range = rangeHolding(reinterpret_cast<uintptr_t>(info->si_addr));
  if (range == nullptr) {
    unnamed.write();
  } else {
    beforeName.write();
    Text::writeOut(range->name, range->nameLength);
    afterName.write();
  }
  ::_exit(exitStatus);
}

}  // namespace

void installLostPageHandling(const LostPageReport& report) {
  unnamed.set(report.unnamed);
  beforeName.set(report.beforeName);
  afterName.set(report.afterName);
  exitStatus = report.status;
  cleanupFirst = report.cleanup;
  struct sigaction action = {};
  action.sa_sigaction = onLostPage;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, nullptr);
}

int nameMappedRange(const void* begin, size_t size, std::string_view name) {
  for (size_t i = 0; i < std::size(ranges); ++i) {
    NamedRange& range = ranges[i];
    bool expected = false;
    if (!range.taken.compare_exchange_strong(expected, true)) continue;
    range.size = size;
    range.nameLength = std::min(name.size(), sizeof range.name);
    std::memcpy(range.name, name.data(), range.nameLength);
    range.begin.store(reinterpret_cast<uintptr_t>(begin), std::memory_order_release);
    return static_cast<int>(i);
  }
  return -1;
}

void forgetNamedRange(int handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= std::size(ranges)) return;
  ranges[handle].begin.store(0, std::memory_order_release);
  ranges[handle].taken.store(false, std::memory_order_release);
}
