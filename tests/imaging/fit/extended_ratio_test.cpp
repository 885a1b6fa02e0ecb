/*
 * Checks ExtendedScaledSide, which works out newValue / (side / otherSide) as the 80-bit extended
 * format would and rounds to a whole number, ties to even. Both divisions round, so the formula
 * must not be shortened to newValue * otherSide / side: for 1, 2 and 15 that gives exactly 7.5 and
 * so 8, where the two steps give 7. Worked cases and error cases come first, then random values
 * are held against the hardware.
 */
#include "imaging/fit/extended_ratio.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "imaging/image_error.h"

namespace crovanta {
namespace {

TEST(ExtendedScaledSide, RoundsLikeTheExtendedFormat) {
  // newValue, side, otherSide, newValue / (side / otherSide) as a whole number
  const std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int64_t>> cases = {
      {1, 2, 15, 7},      // the quotient falls just below 7.5
      {101, 200, 100, 50},  // 50.5 is a tie: to the even 50
      {103, 200, 100, 52},  // 51.5: to the even 52
      {320, 640, 480, 240},
      {1, 1000, 1, 0},
      {3, 2, 1, 2},       // 1.5 goes to 2
      {5, 2, 1, 2},       // 2.5 goes to 2
      {-5, 2, 1, -2},
      {0, 7, 3, 0},
      {2147483647, 1, 2147483647, 4611686014132420609},  // (2^31 - 1)^2, exact
      {2147483647, 2147483647, 1, 1},
  };
  for (const auto& [newValue, side, otherSide, expected] : cases) {
    EXPECT_EQ(ExtendedScaledSide(newValue, side, otherSide), expected)
        << newValue << " / (" << side << " / " << otherSide << ")";
  }
}

TEST(ExtendedScaledSide, ADivisionWithoutASideRatioIsAFloatingPointError) {
  // The two divisions run in order. 5 / 0 fails in the first, while 0 / 5 gives a ratio of 0 that
  // fails only in the second.
  const std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t, std::string>> cases = {
      {320, 0, 0, "Invalid floating point operation"},  // 0 / 0
      {320, 5, 0, "Floating point division by zero"},
      {320, 0, 5, "Floating point division by zero"},   // 320 / 0
      {0, 0, 5, "Invalid floating point operation"},    // 0 / 0 in the second step
  };
  for (const auto& [newValue, side, otherSide, text] : cases) {
    try {
      ExtendedScaledSide(newValue, side, otherSide);
      // Unlike FAIL, this lets the loop go on to the remaining cases.
      ADD_FAILURE() << "no error for " << newValue << " / (" << side << " / " << otherSide << ")";
    } catch (const ImageError& error) {
      EXPECT_EQ(error.what(), text);
    }
  }
}

// Where long double is the 80-bit format, the hardware computes the same
// rounding; the emulation must agree with it everywhere.
TEST(ExtendedScaledSide, AgreesWithTheHardwareExtendedFormat) {
  if (LDBL_MANT_DIG != 64) GTEST_SKIP() << "long double is not the 80-bit extended format here";
  std::mt19937 random(80);
  std::uniform_int_distribution<std::int32_t> any(std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max());
  std::uniform_int_distribution<std::int32_t> small(1, 5000);
  std::uniform_int_distribution<int> pick(0, 2);
  // Mixes small positive values, the full 32-bit range, and values shifted right by 4, 13 or 22
  // bits, which are of middling size and either sign.
  const auto draw = [&] {
    switch (pick(random)) {
      case 0: return small(random);
      case 1: return any(random);
      default: return std::int32_t(any(random) >> (pick(random) * 9 + 4));
    }
  };
  for (int i = 0; i < 200000; ++i) {
    const std::int32_t newValue = draw(), side = draw(), otherSide = draw();
    // A shift by 22 leaves -512 to 511, so zeros do turn up. A zero side is an error, not a number
    // to compare; a zero newValue stays in.
    if (side == 0 || otherSide == 0) continue;
    // The cast comes before the division, so each step rounds to 64 bits as the emulation must.
    const long double ratio = static_cast<long double>(side) / otherSide;
    const long double quotient = static_cast<long double>(newValue) / ratio;
    ASSERT_EQ(ExtendedScaledSide(newValue, side, otherSide), std::llrint(quotient))
        << newValue << " / (" << side << " / " << otherSide << ")";
  }
}

}  // namespace
}  // namespace crovanta
