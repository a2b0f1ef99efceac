// SPDX-License-Identifier: MIT
// The week that FillWeek and ExportWeek work on.
#include "Internal.h"

namespace hebdora::ical::detail {

namespace {
constexpr Seconds kUnixDay = 25569;  // 1970-01-01 as a TDateTime
}  // namespace

Seconds WeekStart(TDateTime when) {
  // DayOfWeek checks the calendar range first, so a NaN or huge date raises
  // EConvertError here rather than EInvalidOp from Trunc below.
  const auto weekday = static_cast<vcl::Int64>(vcl::DayOfWeek(when));
  const vcl::Int64 sunday = vcl::Trunc(static_cast<vcl::Extended>(when)) - (weekday - 1);
  return (static_cast<Seconds>(sunday) - kUnixDay) * kDay;
}

}  // namespace hebdora::ical::detail
