#include "cli/number_text.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

uint32_t readInteger(const char* text) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  uint32_t value = 0;  // unsigned arithmetic wraps instead of overflowing
  while (*p >= '0' && *p <= '9') {
    value = value * 10u + static_cast<uint32_t>(*p - '0');
    ++p;
  }
  return negative ? 0u - value : value;
}

float readFloat(const char* text) { return nearestFloat(std::strtod(text, nullptr)); }

float nearestFloat(double value) {
  // Converting a double beyond the float range is undefined, so the
  // overflowing side of the rounding is decided here. The largest float is
  // 2^128 - 2^104 and its significand is odd: the halfway point to 2^128
  // already rounds up to infinity.
  constexpr float kLargest = std::numeric_limits<float>::max();
  const double kOverflowsAt = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
  double magnitude = std::fabs(value);
  if (!(magnitude > kLargest)) return static_cast<float>(value);  // NaN too
  float rounded = magnitude >= kOverflowsAt ? std::numeric_limits<float>::infinity() : kLargest;
  return std::signbit(value) ? -rounded : rounded;
}
