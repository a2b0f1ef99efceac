// SPDX-License-Identifier: MIT
// Core types of the class-library layer: TObject, TDateTime, the extended
// precision type, checked truncation and wrap-around 32-bit arithmetic.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "vcl50/Vcl50Export.h"

namespace vcl {

using String = std::string;  // UTF-8 text; positions the control computes are byte positions
using Integer = std::int32_t;
using Int64 = std::int64_t;
using Cardinal = std::uint32_t;
using Word = std::uint16_t;

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

// Intermediate arithmetic runs in extended precision (64-bit significand).
using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "Hebdora needs an extended type with a 64-bit significand (x87 long double)");

class VCL50_EXPORT TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject();
};

// Truncation toward zero. Raises EInvalidOp for NaN, infinities and values
// whose integral part does not fit in 64 bits.
VCL50_EXPORT Int64 Trunc(Extended value);

// Fractional part, x - Trunc(x), with the sign of x. Raises EInvalidOp like Trunc.
VCL50_EXPORT Extended Frac(Extended value);

// Checked floating division: x/0 raises EZeroDivide, 0/0 (and NaN/0) EInvalidOp,
// a finite quotient too large for the type EOverflow. inf/inf raises EInvalidOp;
// a NaN operand with a non-zero divisor gives NaN, as the hardware's quiet NaN does.
VCL50_EXPORT Extended FloatDiv(Extended dividend, Extended divisor);

// Two's-complement wrap-around, as the platform's unchecked Integer arithmetic.
constexpr Integer WrapToInteger(Int64 value) noexcept {
  return static_cast<Integer>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}
constexpr Integer WrapAdd(Integer a, Integer b) noexcept {
  return static_cast<Integer>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr Integer WrapSub(Integer a, Integer b) noexcept {
  return static_cast<Integer>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr Integer WrapMul(Integer a, Integer b) noexcept {
  return static_cast<Integer>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

}  // namespace vcl
