// SPDX-License-Identifier: MIT
// What the parts of SysUtils share: character classes and quoting of texts,
// and the calendar as day serials (days since 1899-12-30, the date of a
// TDateTime) with the checks every date routine makes.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "vcl50/SysUtils.h"

namespace vcl::sysutils {

inline bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }
inline bool IsBlank(char c) noexcept { return c == ' ' || c == '\t'; }

inline std::string_view TrimBlanks(std::string_view s) noexcept {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

inline String Quoted(const String& text) { return "'" + text + "'"; }

// Day serial 0.
constexpr std::chrono::sys_days kEpoch =
    std::chrono::sys_days{std::chrono::year{1899} / std::chrono::December / 30};

// The date of a serial that DateSerial or DateToSerial gave.
std::chrono::year_month_day SerialToDate(Int64 serial);
// The whole-day serial of value, checked to lie within the years 1 to 9999:
// EConvertError "Date value <value> lies outside the years 1 to 9999"
// otherwise. The check is made on the value itself, before any truncation,
// so values that no integer holds (beyond +-2^63, infinities, NaN) fail the
// same way.
Int64 DateSerial(TDateTime value);
// The serial of a date of the years 1 to 9999; none for any other, or for
// fields that make no date.
std::optional<Int64> DateToSerial(int y, unsigned m, unsigned d);

constexpr Int64 kMSecsPerDay = 86400000;

// Milliseconds since midnight as a fraction of a day, divided in extended precision.
double TimeFraction(Int64 msecs);
// The moment at a time of day on the day of serial. A date before the epoch
// stores its time of day as a negative fraction.
TDateTime CombineDateTime(Int64 serial, Extended time);

}  // namespace vcl::sysutils
