// Every line the program writes to the console goes through here: the
// component's prefix, the text, a newline, and a flush, so that the lines of
// both streams stay whole and in order when they go to one terminal or file.
// Each component keeps its prefix as one constant of its own.

#ifndef CLI_CONSOLE_H_
#define CLI_CONSOLE_H_

#include <ostream>
#include <string_view>

// For the driver's messages and the not-implemented lines, which have none.
constexpr std::string_view kNoPrefix = "";

// Writes prefix + text as one line to `out` and flushes it.
void writeLine(std::ostream& out, std::string_view prefix, std::string_view text);

// Writes prefix + text as one line to standard error.
void reportLine(std::string_view prefix, std::string_view text);

// The same, returning false: a check that fails with a message is one line.
bool reportFailure(std::string_view prefix, std::string_view text);

#endif  // CLI_CONSOLE_H_
