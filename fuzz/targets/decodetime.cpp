// SPDX-License-Identifier: MIT
// DecodeTime of any double: the magnitude of the fraction rounded to the
// millisecond (a whole day gives 0:00), or EInvalidOp for NaN, infinities
// and values outside [-2^63, 2^63).
#include <cmath>
#include <cstdint>
#include <string>

#include "DateFormats.h"

using namespace hebdora::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const double value = ConsumeDateValue(input);
  vcl::Word h = 99, m = 99, s = 99, ms = 9999;
  const bool decoded =
      Returns<vcl::EInvalidOp>("DecodeTime", [&] { vcl::DecodeTime(value, h, m, s, ms); });
  // Trunc takes every value whose integral part fits in 64 bits: -2^63 does,
  // 2^63 does not.
  const bool representable = std::isfinite(value) && value >= -0x1p63 && value < 0x1p63;
  FUZZ_REQUIRE(decoded == representable, std::to_string(value));
  if (!decoded) return 0;
  FUZZ_REQUIRE(h < 24 && m < 60 && s < 60 && ms < 1000, std::to_string(value));

  // Independent reference: the magnitude of the fraction in milliseconds.
  const long double fraction =
      std::fabs(static_cast<long double>(value) - std::trunc(static_cast<long double>(value)));
  const long double exact = fraction * 86400000.0L;
  long long want = std::llround(exact);
  if (want == 86400000) want = 0;
  const long long got = ((h * 60LL + m) * 60 + s) * 1000 + ms;
  // Away from a tie the rounding is unambiguous and must agree exactly.
  const bool nearTie = std::fabs(exact - std::floor(exact) - 0.5L) < 1e-6L;
  if (!nearTie) {
    FUZZ_REQUIRE(got == want, std::to_string(value) + ": " + std::to_string(got) + " ms, not " +
                                  std::to_string(want));
  }
  return 0;
}
