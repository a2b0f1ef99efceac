// SPDX-License-Identifier: MIT
#include "vcl50/System.h"

#include <cmath>
#include <limits>

#include "vcl50/SysUtils.h"

namespace vcl {

TObject::~TObject() = default;

namespace {

// 2^63 is exact in the extended type; every integral value in [-2^63, 2^63) fits Int64.
constexpr Extended kTwoPow63 = 9223372036854775808.0L;

[[noreturn]] void RaiseInvalidOp() { throw EInvalidOp("Invalid floating point operation"); }

}  // namespace

Int64 Trunc(Extended value) {
  // Every value strictly between -2^63 - 1 and 2^63 truncates into range, so
  // the conversion is exact and defined; NaN fails both comparisons.
  if (value > -kTwoPow63 - 1.0L && value < kTwoPow63) return static_cast<Int64>(value);
  RaiseInvalidOp();
}

Extended Frac(Extended value) { return value - static_cast<Extended>(Trunc(value)); }

Extended FloatDiv(Extended dividend, Extended divisor) {
  if (divisor == 0.0L) {
    if (dividend == 0.0L || std::isnan(dividend)) RaiseInvalidOp();
    throw EZeroDivide("Floating point division by zero");
  }
  const Extended quotient = dividend / divisor;
  if (std::isnan(quotient) && !std::isnan(dividend) && !std::isnan(divisor)) {
    RaiseInvalidOp();  // inf / inf
  }
  if (std::isinf(quotient) && std::isfinite(dividend) && std::isfinite(divisor)) {
    throw EOverflow("Floating point overflow");
  }
  return quotient;
}

}  // namespace vcl
