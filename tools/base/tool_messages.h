// Every line a tool writes about a fault goes through here, as the
// program's go through its console: the tool's name first, the text, one
// line. A failed system call is followed by the system's own reason
// ("Permission denied", "No such file or directory", "Is a directory"),
// so that the user sees what the system saw.
#ifndef TOOLS_BASE_TOOL_MESSAGES_H_
#define TOOLS_BASE_TOOL_MESSAGES_H_

#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

namespace brantor_tools {

// Writes "TOOL: text" as one line where the reader messages go (standard
// error unless this thread sends them elsewhere).
void toolMessage(std::string_view text);

// The same, returning false: a check that fails with a message is one line.
bool toolFailure(std::string_view text);

// A line put together piece by piece, as with a stream, and written as
// "TOOL: text" in one write to `to` (standard error) when the statement
// ends: ToolLine() << path << " holds " << n << " bytes";
class ToolLine {
 public:
  explicit ToolLine(std::ostream& to = std::cerr) : to_(to) {}
  ~ToolLine();
  ToolLine(const ToolLine&) = delete;
  ToolLine& operator=(const ToolLine&) = delete;

  template <typename T>
  ToolLine& operator<<(const T& piece) {
    text_ << piece;
    return *this;
  }

 private:
  std::ostream& to_;
  std::ostringstream text_;
};

// "TOOL: what PATH: reason", the reason being the system's for the errno
// value `error`; returns false.
bool systemFailure(std::string_view what, const std::string& path, int error);

}  // namespace brantor_tools

#endif  // TOOLS_BASE_TOOL_MESSAGES_H_
