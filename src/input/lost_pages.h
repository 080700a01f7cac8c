// What ends a process whose mapped file can no longer be read. A page of a
// mapping is only read when first touched, and a page that cannot be
// delivered then (the file shrank after it was mapped, or the disk failed)
// raises SIGBUS instead of failing a read, on whichever thread touched it.
// The handling installed here turns that into one line and an exit status,
// naming the file when its mapping was given a name.

#ifndef INPUT_LOST_PAGES_H_
#define INPUT_LOST_PAGES_H_

#include <cstddef>
#include <string_view>

// What the handler writes to standard error before it ends the process
// with `status`: `beforeName`, the file's name and `afterName` when the
// page is of a named mapping, else `unnamed`. Each is copied (and cut at
// 511 bytes) here, since the handler may not allocate.
struct LostPageReport {
  std::string_view unnamed;
  std::string_view beforeName;
  std::string_view afterName;
  int status;
  // Called first, when set; it must be async-signal-safe (a result's
  // temporary file removed, say).
  void (*cleanup)() = nullptr;
};

// Installs the handler for SIGBUS.
void installLostPageHandling(const LostPageReport& report);

// Names the mapped bytes [begin, begin + size) for the handler. A handle
// for forgetNamedRange, or -1 when every place for a name is taken (the
// range then goes unnamed).
int nameMappedRange(const void* begin, size_t size, std::string_view name);
// Forgets a range named before; -1 is ignored.
void forgetNamedRange(int handle);

#endif  // INPUT_LOST_PAGES_H_
