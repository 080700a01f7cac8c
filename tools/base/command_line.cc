/*
 * Walks the arguments once, matching options against the caller's table and passing each value to
 * its handler, which may use the number parsers below. The parsers accept a text only if all of it
 * is consumed, and report through complain(). Handlers run during the scan, so those before a
 * failure have already taken effect.
 */
#include "base/command_line.h"

#include <charconv>
#include <cmath>
#include <iostream>

#include "base/capture_clock.h"
#include "base/tool_messages.h"

namespace brantor_tools {
namespace {

// The first match wins. The pointer is into `specs`, so it lasts only as long as that vector is
// unchanged.
const OptionSpec* findSpec(const std::vector<OptionSpec>& specs, const std::string& word) {
  for (const OptionSpec& spec : specs)
    if (word == spec.name || (!spec.alias.empty() && word == spec.alias)) return &spec;
  return nullptr;
}

// The constant false lets a parser report and fail in one return statement.
bool complain(const std::string& option, const std::string& text, const char* expected) {
  ToolLine() << option << " " << text << ": expected " << expected;
  return false;
}

// from_chars takes no leading '+', which people write for speeds.
std::string withoutPlus(const std::string& text) {
  return !text.empty() && text[0] == '+' ? text.substr(1) : text;
}

}  // namespace

bool scanCommandLine(int argc, char** argv, const std::vector<OptionSpec>& specs,
                     std::vector<std::string>& operands) {
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    // An empty word and a lone "-" are operands.
    if (word.size() < 2 || word[0] != '-') {
      operands.push_back(word);
      continue;
    }
    std::string value;
    bool inlineValue = false;
    // Splits at the first '=', so "--name=a=b" gives "a=b". Single-dash words are not split.
    if (const size_t eq = word.find('='); word.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = word.substr(eq + 1);
      word.resize(eq);
      inlineValue = true;
    }
    const OptionSpec* spec = findSpec(specs, word);
    if (spec == nullptr) {
      ToolLine() << "unknown option " << word << " (try --help)";
      return false;
    }
    // Testing inlineValue, not an empty value, lets "--name=" pass an empty string without
    // swallowing the next word.
    if (spec->takesValue && !inlineValue) {
      if (i + 1 >= argc) {
        ToolLine() << "option " << word << " needs a value";
        return false;
      }
      // Taken even if it starts with '-', so "--speed -3" works.
      value = argv[++i];
    }
    if (!spec->handle(value)) return false;
  }
  return true;
}

bool parseCount(const std::string& option, const std::string& text, uint64_t& out) {
  // Signs, spaces and numbers past 64 bits fail. With trailing text, as in "12x", `out` is already
  // 12 when false is returned.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (error != std::errc() || end != text.data() + text.size())
    return complain(option, text, "a whole number");
  return true;
}

bool parseReal(const std::string& option, const std::string& text, double& out) {
  const std::string digits = withoutPlus(text);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
  // from_chars also reads "inf" and "nan", hence isfinite.
  if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(out))
    return complain(option, text, "a number");
  return true;
}

// The sign is dropped without scaling: "0.5%" gives 0.5, not 0.005.
bool parsePercent(const std::string& option, const std::string& text, double& out) {
  const bool marked = !text.empty() && text.back() == '%';
  return parseReal(option, marked ? text.substr(0, text.size() - 1) : text, out);
}

bool parseRate(const std::string& option, const std::string& text, uint32_t& out) {
  std::string digits = text;
  double scale = 1.0;
  // "Hz" goes first, to bring the prefix to the end: "28.322MHz" becomes "28.322M", then 28.322
  // times 1e6.
  if (digits.size() > 2 && digits.ends_with("Hz")) digits.resize(digits.size() - 2);
  if (!digits.empty() && (digits.back() == 'M' || digits.back() == 'k')) {
    scale = digits.back() == 'M' ? 1e6 : 1e3;
    digits.pop_back();
  }
  double value = 0.0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Rounding keeps a product a hair under a whole number from being truncated to the one below.
  const double hz = std::round(value * scale);
  if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(hz))
    return complain(option, text, "a sample rate in Hz, e.g. 25000000 or 25M");
  // Must come before the cast: at most 200 million surely fits 32 bits.
  if (!isCaptureClock(hz))
    return complain(option, text, "a sample rate a capture device counts by, 1M to 200M");
  out = static_cast<uint32_t>(hz);
  return true;
}

}  // namespace brantor_tools
