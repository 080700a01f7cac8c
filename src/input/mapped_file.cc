#include "input/mapped_file.h"

#include <setjmp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <limits>

namespace {

// Where a fault inside `fetch` returns to; null outside it. The program
// runs on one thread, so one is enough. Volatile, like the reads of the
// pages, so that the compiler keeps its stores in order with them.
sigjmp_buf* volatile fetchReturn = nullptr;

void onBusError(int signal) {
  if (fetchReturn != nullptr) siglongjmp(*fetchReturn, 1);
  // Not a fault of fetch's: let it end the process as it would have.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Asking for every page at once costs far less than faulting them in one
// by one; a page the system cannot deliver is left out, and fetch finds it.
#ifdef MAP_POPULATE
constexpr int kMapFlags = MAP_PRIVATE | MAP_POPULATE;
#else
constexpr int kMapFlags = MAP_PRIVATE;
#endif

uint64_t pageSize() {
  const long size = ::sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<uint64_t>(size) : 4096;
}

// One read in each page of the range; volatile so that none is left out.
void touchPages(const volatile uint8_t* begin, uint64_t n, uint64_t page) {
  uint8_t sink = 0;
  for (uint64_t at = 0; at < n; at += page) sink ^= begin[at];
  sink ^= begin[n - 1];
  static_cast<void>(sink);
}

}  // namespace

std::shared_ptr<const MappedFile> MappedFile::map(int descriptor, uint64_t size) {
  if (size == 0 || size > std::numeric_limits<size_t>::max()) return nullptr;
  void* data = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, kMapFlags, descriptor, 0);
  if (data == MAP_FAILED) return nullptr;
  return std::shared_ptr<const MappedFile>(new MappedFile(static_cast<const uint8_t*>(data), size));
}

MappedFile::~MappedFile() { ::munmap(const_cast<uint8_t*>(data_), static_cast<size_t>(size_)); }

bool MappedFile::fetch(uint64_t offset, uint64_t n) const {
  if (n == 0) return true;
  static const uint64_t page = pageSize();
  sigjmp_buf here;
  // Signals are not blocked in the handler (SA_NODEFER), so the jump back
  // need not restore the signal mask, which would cost a system call.
  if (sigsetjmp(here, 0) != 0) {
    fetchReturn = nullptr;
    return false;
  }
  fetchReturn = &here;
  touchPages(data_ + offset, n, page);
  fetchReturn = nullptr;
  return true;
}

MappedFile::FetchGuard::FetchGuard() {
  struct sigaction action = {};
  action.sa_handler = onBusError;
  action.sa_flags = SA_NODEFER;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &previous_);
}

MappedFile::FetchGuard::~FetchGuard() { ::sigaction(SIGBUS, &previous_, nullptr); }
