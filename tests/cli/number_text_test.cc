/*
 * Pins down how numeric option text becomes numbers. Integers keep their low 32 bits instead of
 * overflowing, and text that does not start with a number reads as zero. Floats are narrowed from
 * double, with nearestFloat tested separately at the top of the range, where rounding decides
 * between the largest float and infinity.
 */
#include "cli/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct IntegerCase {
  const char* text;
  uint32_t expected;
};

// A minus sign is applied modulo 2^32 as well: -4294967295 is -(2^32 - 1), which leaves 1.
TEST(ReadIntegerTest, ReadsLikeAtoiModulo2To32) {
  const IntegerCase cases[] = {
      {"", 0},
      {"abc", 0},
      {"42", 42},
      {" \t\n\v\f\r42", 42},  // every character isspace accepts
      {"+7", 7},
      {"-1", 0xFFFFFFFFu},
      {"12abc", 12},
      {"7 8", 7},
      {"- 5", 0},   // the sign must touch the digits
      {"--5", 0},   // one sign only
      {"+-5", 0},
      {"x12", 0},
      {"0x1F", 0},  // decimal only
      {"007", 7},
      {"2147483647", 0x7FFFFFFFu},
      {"2147483648", 0x80000000u},
      {"4294967295", 0xFFFFFFFFu},
      {"4294967296", 0},
      {"4294967297", 1},
      {"4000000000", 4000000000u},
      {"-4294967295", 1},
      {"99999999999999999999", 1661992959u},  // 10^20 - 1 mod 2^32
      {"256", 256},
  };
  for (const IntegerCase& c : cases) {
    EXPECT_EQ(readInteger(c.text), c.expected) << "text \"" << c.text << "\"";
  }
}

TEST(ReadFloatTest, ReadsLikeAtofAndRoundsToFloat) {
  EXPECT_EQ(readFloat("2e-6"), 2e-6f);
  EXPECT_EQ(readFloat("0.000001"), 1e-6f);
  EXPECT_EQ(readFloat("  1e-6xyz"), 1e-6f);
  EXPECT_EQ(readFloat("-3.5"), -3.5f);
  EXPECT_EQ(readFloat(""), 0.0f);
  EXPECT_EQ(readFloat("abc"), 0.0f);
  EXPECT_EQ(readFloat("1e-50"), 0.0f);  // below the smallest float
  // Zero and negative zero compare equal, so only the sign bit can show that the sign was kept.
  EXPECT_TRUE(std::signbit(readFloat("-0")));
  EXPECT_TRUE(std::isnan(readFloat("nan")));
}

TEST(ReadFloatTest, ValuesBeyondTheFloatRangeBecomeInfinities) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(readFloat("1e300"), kInf);
  EXPECT_EQ(readFloat("-1e300"), -kInf);
  EXPECT_EQ(readFloat("1e999"), kInf);  // beyond double as well
  EXPECT_EQ(readFloat("-inf"), -kInf);
}

TEST(NearestFloatTest, RoundsToNearestAtTheTopOfTheRange) {
  constexpr float kMax = std::numeric_limits<float>::max();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // The largest float is 2^128 - 2^104, so this value lies midway between it and 2^128. A double
  // holds it exactly, and nextafter below gives the closest double on the finite side.
  const double halfway = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
  EXPECT_EQ(nearestFloat(double{kMax}), kMax);
  EXPECT_EQ(nearestFloat(std::nextafter(halfway, 0.0)), kMax);
  EXPECT_EQ(nearestFloat(-std::nextafter(halfway, 0.0)), -kMax);
  EXPECT_EQ(nearestFloat(halfway), kInf);  // a tie goes to the even side: 2^128
  EXPECT_EQ(nearestFloat(-halfway), -kInf);
  EXPECT_EQ(nearestFloat(std::numeric_limits<double>::max()), kInf);
  EXPECT_TRUE(std::isnan(nearestFloat(std::numeric_limits<double>::quiet_NaN())));
  // Floats just above 1 are 2^-23 apart, so an excess of 2^-30 is far below half a step and rounds
  // away.
  EXPECT_EQ(nearestFloat(1.0 + std::ldexp(1.0, -30)), 1.0f);
}

}  // namespace
