#include "input/mapped_file.h"

#include <setjmp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

#include "input/lost_pages.h"

namespace {

// Where a fault inside `fetch` returns to; null outside it. The program
// runs on one thread, so one is enough. The handler reads it, so it must be
// a lock-free atomic; signal fences keep its stores in order with the reads
// of the pages.
std::atomic<sigjmp_buf*> fetchReturn{nullptr};
static_assert(std::atomic<sigjmp_buf*>::is_always_lock_free);

// Whether a FetchGuard has installed the handler, and how SIGBUS was
// handled before it.
bool guardInstalled = false;
struct sigaction handlingBeforeGuard;

void onBusError(int signal) {
  sigjmp_buf* const back = fetchReturn.load(std::memory_order_relaxed);
  if (back != nullptr) siglongjmp(*back, 1);
  // Not a fault of fetch's: it is handled as it would have been.
  ::sigaction(signal, &handlingBeforeGuard, nullptr);
  std::raise(signal);
}

uint64_t pageSize() {
  const long size = ::sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<uint64_t>(size) : 4096;
}

// One read of a byte; volatile so that it is not left out.
void touch(const volatile uint8_t* byte) {
  const uint8_t value = *byte;
  static_cast<void>(value);
}

}  // namespace

std::shared_ptr<const MappedFile> MappedFile::map(int descriptor, uint64_t size,
                                                  std::string_view name) {
  if (size == 0 || size > std::numeric_limits<size_t>::max()) return nullptr;
  void* data = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, descriptor, 0);
  if (data == MAP_FAILED) return nullptr;
  std::shared_ptr<MappedFile> file(new MappedFile(static_cast<const uint8_t*>(data), size));
  // Pages already in memory need no read while loading; when the system
  // cannot say which those are, every page is read then.
  const uint64_t page = pageSize();
  file->inMemory_.assign(static_cast<size_t>((size + page - 1) / page), 0);
  if (::mincore(data, static_cast<size_t>(size), file->inMemory_.data()) != 0) {
    std::fill(file->inMemory_.begin(), file->inMemory_.end(), 0);
  }
  if (!name.empty()) file->nameHandle_ = nameMappedRange(data, static_cast<size_t>(size), name);
  return file;
}

MappedFile::~MappedFile() {
  forgetNamedRange(nameHandle_);
  ::munmap(const_cast<uint8_t*>(data_), static_cast<size_t>(size_));
}

bool MappedFile::fetch(uint64_t offset, uint64_t n, void* copy) const {
  if (n == 0) return true;
  static const uint64_t page = pageSize();
  sigjmp_buf here;
  // Signals are not blocked in the handler (SA_NODEFER), so the jump back
  // need not restore the signal mask, which would cost a system call.
  if (sigsetjmp(here, 0) != 0) {
    fetchReturn.store(nullptr, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return false;
  }
  fetchReturn.store(&here, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  for (uint64_t p = offset / page; p <= (offset + n - 1) / page; ++p) {
    if (inMemory_[p] & 1) continue;
    touch(data_ + std::max(offset, p * page));
    inMemory_[p] = 1;
  }
  // The copy may touch pages that were in memory when mapped but are gone
  // since: it stays inside the guarded stretch.
  if (copy != nullptr) std::memcpy(copy, data_ + offset, static_cast<size_t>(n));
  std::atomic_signal_fence(std::memory_order_seq_cst);
  fetchReturn.store(nullptr, std::memory_order_relaxed);
  return true;
}

MappedFile::FetchGuard::FetchGuard() : active_(!guardInstalled), previous_{} {
  // A second guard would save the first one's handler as "previous" and put
  // it back last, after the first had restored the real one.
  if (!active_) return;
  struct sigaction action = {};
  action.sa_handler = onBusError;
  action.sa_flags = SA_NODEFER;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &previous_);
  handlingBeforeGuard = previous_;
  guardInstalled = true;
}

MappedFile::FetchGuard::~FetchGuard() {
  if (!active_) return;
  ::sigaction(SIGBUS, &previous_, nullptr);
  guardInstalled = false;
}
