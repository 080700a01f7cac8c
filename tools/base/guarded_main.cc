/*
 * Runs a tool's main function with its name set for messages, its signals handled and its
 * exceptions turned into status 2. runGuarded sets the prefix before it installs the handling,
 * because the texts for a lost page are built from the prefix at that moment and do not follow a
 * later change.
 */
#include "base/guarded_main.h"

#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "input/lost_pages.h"
#include "output/interrupted_write.h"

namespace brantor_tools {
namespace {

std::string& prefix() {
  static std::string text;
  return text;
}

void installSignalHandling() {
  installWriteFaultCleanup();
  const std::string before = prefix() + "cannot read ";
  const std::string unnamed = prefix() + "cannot read a capture: it was cut short while read\n";
  // Copied by the installation: the strings need not outlive it.
  installLostPageHandling(
      {unnamed, before, ": it was cut short while read\n", 2, removePendingFile});
}

}  // namespace

// The pointer leads into the shared string, so it holds only until runGuarded next sets the
// prefix.
const char* toolPrefix() { return prefix().c_str(); }

int runGuarded(const char* tool, int (*run)(int, char**), int argc, char** argv) {
  prefix() = std::string(tool) + ": ";
  installSignalHandling();
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << tool << ": stopped: not enough memory\n";
  } catch (const std::exception& e) {
    std::cerr << tool << ": stopped: " << e.what() << "\n";
  } catch (...) {
    std::cerr << tool << ": stopped by an unexpected fault\n";
  }
  return 2;
}

}  // namespace brantor_tools
