#include "imaging/fit/extended_ratio.h"

#include <bit>
#include <cstdlib>

#include "imaging/image_error.h"

namespace crovanta {
namespace {

// A positive value significand * 2^exponent with a 64-bit significand whose top
// bit is set: the extended format without sign or special values.
struct Extended {
  std::uint64_t significand = 0;
  int exponent = 0;
};

constexpr int kSignificandBits = 64;

// The binary digits of numerator / denominator, most significant first: the
// integer part's bits, then those of the fraction by long division.
class QuotientBits {
 public:
  QuotientBits(std::uint64_t numerator, std::uint64_t denominator)
      : integer_(numerator / denominator),
        remainder_(numerator % denominator),
        denominator_(denominator),
        integerBitsLeft_(int(std::bit_width(integer_))) {}

  // The weight of the next digit is 2^NextExponent().
  int NextExponent() const { return integerBitsLeft_ - 1 - fractionBitsTaken_; }

  unsigned Next() {
    if (integerBitsLeft_ > 0) {
      --integerBitsLeft_;
      return unsigned(integer_ >> integerBitsLeft_) & 1U;
    }
    ++fractionBitsTaken_;
    // remainder < denominator < 2^64: doubling may carry out of 64 bits, and
    // then the doubled value surely exceeds the denominator; the unsigned
    // subtraction still yields the exact new remainder.
    const bool carry = (remainder_ >> 63) != 0;
    remainder_ <<= 1;
    if (carry || remainder_ >= denominator_) {
      remainder_ -= denominator_;
      return 1;
    }
    return 0;
  }

  // Whether any digit after those taken is 1.
  bool RestIsNonZero() const {
    const std::uint64_t integerRest =
        integerBitsLeft_ > 0 ? integer_ & ((std::uint64_t{1} << integerBitsLeft_) - 1) : 0;
    return integerRest != 0 || remainder_ != 0;
  }

 private:
  std::uint64_t integer_;
  std::uint64_t remainder_;
  std::uint64_t denominator_;
  int integerBitsLeft_;
  int fractionBitsTaken_ = 0;
};

// numerator / denominator rounded to the extended format: 64 significant
// digits, rounded to nearest with a tie going to the even neighbour. Both positive.
Extended DivideExtended(std::uint64_t numerator, std::uint64_t denominator) {
  QuotientBits expansion(numerator, denominator);
  while (expansion.Next() == 0) {
  }
  Extended result{1, 0};
  for (int i = 1; i < kSignificandBits; ++i) {
    result.significand = (result.significand << 1) | expansion.Next();
  }
  result.exponent = expansion.NextExponent() + 1;
  const unsigned guard = expansion.Next();
  const bool sticky = expansion.RestIsNonZero();
  if (guard != 0 && (sticky || (result.significand & 1U) != 0)) {
    if (++result.significand == 0) {  // the carry ran out of the 64 bits
      result.significand = std::uint64_t{1} << 63;
      ++result.exponent;
    }
  }
  return result;
}

// value rounded to a whole number, a tie to the even neighbour.
std::uint64_t RoundToWhole(const Extended& value) {
  if (value.exponent >= 0) return value.significand << value.exponent;
  const int shift = -value.exponent;
  if (shift > kSignificandBits) return 0;  // below one half
  if (shift == kSignificandBits) {
    // In [0.5, 1): exactly one half goes to the even 0.
    return value.significand == (std::uint64_t{1} << 63) ? 0 : 1;
  }
  const std::uint64_t whole = value.significand >> shift;
  const std::uint64_t rest = value.significand & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  return rest > half || (rest == half && (whole & 1U) != 0) ? whole + 1 : whole;
}

std::uint64_t Magnitude(std::int32_t value) { return std::uint64_t(std::llabs(value)); }

}  // namespace

std::int64_t ExtendedScaledSide(std::int32_t newValue, std::int32_t side, std::int32_t otherSide) {
  if (side == 0 && otherSide == 0) throw ImageError("Invalid floating point operation");
  if (otherSide == 0) throw ImageError("Floating point division by zero");
  // ratio = side / otherSide; its sign carries into the quotient.
  const bool negative = (newValue < 0) != ((side < 0) != (otherSide < 0));
  if (side == 0) {
    if (newValue == 0) throw ImageError("Invalid floating point operation");
    throw ImageError("Floating point division by zero");
  }
  if (newValue == 0) return 0;
  const Extended ratio = DivideExtended(Magnitude(side), Magnitude(otherSide));
  // newValue / (s * 2^e) = (newValue / s) * 2^-e, where newValue / s is rounded
  // once and the power of two is exact.
  Extended quotient = DivideExtended(Magnitude(newValue), ratio.significand);
  quotient.exponent -= ratio.exponent;
  const auto whole = std::int64_t(RoundToWhole(quotient));
  return negative ? -whole : whole;
}

}  // namespace crovanta
