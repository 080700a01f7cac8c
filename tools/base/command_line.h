// A small long-option scanner for the tools: "--name value", "--name=value"
// or a flag "--name"; single-letter aliases such as "-o". Each value is
// handed to its option's handler, which prints its own complaint.
#ifndef TOOLS_BASE_COMMAND_LINE_H_
#define TOOLS_BASE_COMMAND_LINE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace brantor_tools {

struct OptionSpec {
  std::string name;   // "--rate"
  std::string alias;  // "-r", or empty
  bool takesValue = true;
  std::function<bool(const std::string&)> handle;
};

// Runs the handlers in command-line order; words that are not options go to
// `operands`. Returns false after the first problem, which it or the handler
// has printed.
bool scanCommandLine(int argc, char** argv, const std::vector<OptionSpec>& specs,
                     std::vector<std::string>& operands);

// Numbers as the options write them; each prints what is wrong.
bool parseCount(const std::string& option, const std::string& text, uint64_t& out);
bool parseReal(const std::string& option, const std::string& text, double& out);
// A number with an optional "%" after it, e.g. +0.5%.
bool parsePercent(const std::string& option, const std::string& text, double& out);
// Hz, with an optional k or M (or kHz, MHz) after it: 25000000, 12M,
// 28.322MHz; only a clock a capture device counts by (isCaptureClock).
bool parseRate(const std::string& option, const std::string& text, uint32_t& out);

}  // namespace brantor_tools

#endif  // TOOLS_BASE_COMMAND_LINE_H_
