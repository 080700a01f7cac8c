#include "base/tool_messages.h"

#include <cstring>
#include <ostream>

#include "base/guarded_main.h"
#include "base/reader_messages.h"

namespace brantor_tools {

void toolMessage(std::string_view text) {
  std::string line = toolPrefix();
  line.append(text).push_back('\n');
  // One write of the whole line, so that lines of threads never mix.
  readerMessages() << line << std::flush;
}

ToolLine::~ToolLine() {
  std::string line = toolPrefix();
  line.append(text_.str()).push_back('\n');
  to_ << line << std::flush;
}

bool toolFailure(std::string_view text) {
  toolMessage(text);
  return false;
}

bool systemFailure(std::string_view what, const std::string& path, int error) {
  std::string text(what);
  text.append(" ").append(path).append(": ").append(std::strerror(error));
  return toolFailure(text);
}

}  // namespace brantor_tools
