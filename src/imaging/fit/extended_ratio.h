#pragma once
// The target side of a proportional resize, rounded exactly as the 80-bit
// extended format (64-bit significand, each operation rounded to nearest even)
// computes newValue / (side / otherSide), then rounded to a whole number with
// ties going to the even neighbour. Emulated in integers, so every compiler and
// machine gets the same sizes.
#include <cstdint>

namespace crovanta {

// Raises ImageError "Floating point division by zero" when a divisor is 0 and
// "Invalid floating point operation" for 0 / 0.
std::int64_t ExtendedScaledSide(std::int32_t newValue, std::int32_t side, std::int32_t otherSide);

}  // namespace crovanta
