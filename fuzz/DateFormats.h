// SPDX-License-Identifier: MIT
// The short date format a date target runs under: one of a few common ones
// or any text the input gives, which the layer takes or refuses.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

#include "FuzzContract.h"

namespace hebdora::fuzz {

inline void ChooseShortDateFormat(FuzzedDataProvider& input) {
  static const char* const kFormats[] = {"m/d/yyyy", "d.m.yyyy",   "yyyy-mm-dd", "dd/mm/yyyy",
                                         "d m yyyy", "mm-dd-yyyy", "yyyymmdd",   "d. m. yyyy"};
  std::string format;
  if (input.ConsumeBool()) {
    format = input.PickValueInArray(kFormats);
  } else {
    format = input.ConsumeRandomLengthString(16);
  }
  const std::string before = vcl::ShortDateFormat();
  const bool taken =
      Returns<vcl::EConvertError>("SetShortDateFormat", [&] { vcl::SetShortDateFormat(format); });
  if (taken) {
    FUZZ_REQUIRE(vcl::ShortDateFormat() == format, format);
  } else {
    FUZZ_REQUIRE(vcl::ShortDateFormat() == before, "a refused format changed the setting");
  }
}

// Day serials of 1 January 0001 and 31 December 9999.
inline constexpr long long kFirstSerial = -693593;
inline constexpr long long kLastSerial = 2958465;

// Any double: from its raw bits, or a date of the calendar with a fraction.
inline double ConsumeDateValue(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0: {
      const auto bits = input.ConsumeIntegral<std::uint64_t>();
      return std::bit_cast<double>(bits);
    }
    case 1:
      return static_cast<double>(input.ConsumeIntegralInRange(kFirstSerial - 3, kLastSerial + 3)) +
             input.ConsumeFloatingPointInRange(-0.999999, 0.999999);
    default:
      return input.ConsumeFloatingPoint<double>();
  }
}

}  // namespace hebdora::fuzz
