// SPDX-License-Identifier: MIT
// Checked truncation, checked floating division and wrap-around integers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vcl50/SysUtils.h"

namespace {

using vcl::Extended;
using vcl::Int64;
using vcl::Integer;

// Checks the numeric helpers at the edges of their ranges: Trunc and Frac on extended values,
// FloatDiv and the exceptions it raises, and the 32-bit wrapping functions. The constants below
// supply those edges and are shared by the tests.
constexpr Extended kInf = std::numeric_limits<Extended>::infinity();
constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();
// 2^63 is one more than the largest Int64, so it is the smallest positive whole value that Trunc
// must refuse, while -2^63 still fits.
constexpr Extended kTwoPow63 = 9223372036854775808.0L;
constexpr Integer kMin = std::numeric_limits<Integer>::min();
constexpr Integer kMax = std::numeric_limits<Integer>::max();

TEST(Trunc, TruncatesTowardZeroOverTheWhole64BitRange) {
  const struct {
    Extended value;
    Int64 expected;
  } cases[] = {
      {0.0L, 0},
      {-0.0L, 0},
      {2.999L, 2},
      {-2.999L, -2},
      {-23.5L, -23},
      {0.9999999999L, 0},
      {-kTwoPow63, std::numeric_limits<Int64>::min()},
      {kTwoPow63 - 1.0L, std::numeric_limits<Int64>::max()},
      {-kTwoPow63 - 0.5L, std::numeric_limits<Int64>::min()},  // rounds to -2^63 in the type
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vcl::Trunc(c.value), c.expected) << static_cast<double>(c.value);
  }
}

TEST(Trunc, RaisesInvalidOpForNaNInfinityAndValuesBeyond64Bits) {
  // The negative limit is doubled because -2^63 itself is valid.
  for (Extended value : {kNaN, kInf, -kInf, kTwoPow63, -kTwoPow63 * 2.0L, 1e30L, -1e300L}) {
    EXPECT_THROW(vcl::Trunc(value), vcl::EInvalidOp) << static_cast<double>(value);
  }
  // The same check guards Frac.
  EXPECT_THROW(vcl::Frac(kNaN), vcl::EInvalidOp);
  EXPECT_THROW(vcl::Frac(kInf), vcl::EInvalidOp);
}

TEST(Frac, KeepsTheSignOfTheValue) {
  EXPECT_EQ(vcl::Frac(3.75L), 0.75L);
  EXPECT_EQ(vcl::Frac(-1.25L), -0.25L);
  EXPECT_EQ(vcl::Frac(5.0L), 0.0L);
  // 1e18 is below 2^60, so its whole part takes 60 bits of the significand and leaves 4 for the
  // fraction, enough for 0.5.
  EXPECT_EQ(vcl::Frac(1e18L + 0.5L), 0.5L);  // exact in the 64-bit significand
}

TEST(FloatDiv, DividesFiniteOperands) {
  EXPECT_EQ(vcl::FloatDiv(6.0L, 3.0L), 2.0L);
  EXPECT_EQ(vcl::FloatDiv(-1.0L, 4.0L), -0.25L);
  // The quotient is a negative zero in IEEE arithmetic, which compares equal to 0.0, so the sign
  // is not checked here.
  EXPECT_EQ(vcl::FloatDiv(0.0L, -5.0L), 0.0L);
  // An infinite dividend is not an overflow of the division.
  EXPECT_EQ(vcl::FloatDiv(kInf, 2.0L), kInf);
}

TEST(FloatDiv, RaisesTheMathErrorOfEachFault) {
  const Extended big = std::numeric_limits<Extended>::max();
  EXPECT_THROW(vcl::FloatDiv(1.0L, 0.0L), vcl::EZeroDivide);
  EXPECT_THROW(vcl::FloatDiv(-7.0L, -0.0L), vcl::EZeroDivide);
  // With a zero divisor the dividend decides: a nonzero number raises EZeroDivide, but zero or NaN
  // has no defined quotient and raises EInvalidOp.
  EXPECT_THROW(vcl::FloatDiv(0.0L, 0.0L), vcl::EInvalidOp);
  EXPECT_THROW(vcl::FloatDiv(-0.0L, 0.0L), vcl::EInvalidOp);
  EXPECT_THROW(vcl::FloatDiv(kNaN, 0.0L), vcl::EInvalidOp);
  EXPECT_THROW(vcl::FloatDiv(kInf, kInf), vcl::EInvalidOp);
  // Dividing the largest finite value by 0.5 doubles it, past the range of the type.
  EXPECT_THROW(vcl::FloatDiv(big, 0.5L), vcl::EOverflow);
  EXPECT_THROW(vcl::FloatDiv(-big, 1e-10L), vcl::EOverflow);
  // All of them are math errors of the layer.
  EXPECT_THROW(vcl::FloatDiv(1.0L, 0.0L), vcl::EMathError);
  EXPECT_THROW(vcl::FloatDiv(1.0L, 0.0L), vcl::Exception);
}

TEST(WrapArithmetic, WrapsLikeTwosComplement32Bit) {
  // Evaluated at compile time, where signed overflow is an error, so the functions must wrap
  // without overflowing a signed integer on the way.
  static_assert(vcl::WrapAdd(kMax, 1) == kMin);
  static_assert(vcl::WrapSub(kMin, 1) == kMax);
  // The product is 2^32, whose low 32 bits are all zero.
  static_assert(vcl::WrapMul(65536, 65536) == 0);
  static_assert(vcl::WrapMul(kMin, -1) == kMin);
  // Only the low 32 bits are kept: 0x100000005 loses its top bit and leaves 5.
  static_assert(vcl::WrapToInteger(0x1'0000'0005LL) == 5);
  static_assert(vcl::WrapToInteger(-1LL) == -1);
  static_assert(vcl::WrapToInteger(0x8000'0000LL) == kMin);
  EXPECT_EQ(vcl::WrapAdd(-3, 5), 2);
  EXPECT_EQ(vcl::WrapMul(-7, 6), -42);
}

}  // namespace
