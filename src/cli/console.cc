/*
 * Each line passes through writeLine, where std::endl adds the newline and flushes;
 * reportFailure's constant false lets callers return it directly.
 */
#include "cli/console.h"

#include <iostream>

void writeLine(std::ostream& out, std::string_view prefix, std::string_view text) {
  out << prefix << text << std::endl;
}

void reportLine(std::string_view prefix, std::string_view text) {
  writeLine(std::cerr, prefix, text);
}

bool reportFailure(std::string_view prefix, std::string_view text) {
  reportLine(prefix, text);
  return false;
}
