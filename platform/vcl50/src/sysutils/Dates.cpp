// SPDX-License-Identifier: MIT
// Date arithmetic: the calendar as day serials, the day of the week, dates
// and times of day encoded and decoded, the current time.
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>

#include "sysutils/Internal.h"

namespace vcl {

namespace sysutils {

using namespace std::chrono;

namespace {

constexpr Int64 kFirstSerial = (sys_days{year{1} / January / 1} - kEpoch).count();
constexpr Int64 kLastSerial = (sys_days{year{9999} / December / 31} - kEpoch).count();

// The shortest text that reads back as value, without an exponent below
// 10^15: "2958466", "-693594.5", "1e+300", "inf", "nan".
String NumberText(double value) {
  char buffer[64];
  const auto format =
      std::fabs(value) < 1e15 ? std::chars_format::fixed : std::chars_format::general;
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
  return String(buffer, result.ptr);
}

}  // namespace

year_month_day SerialToDate(Int64 serial) {
  return year_month_day{kEpoch + days{static_cast<int>(serial)}};
}

Int64 DateSerial(TDateTime value) {
  const bool inCalendar = value > static_cast<double>(kFirstSerial - 1) &&
                          value < static_cast<double>(kLastSerial + 1);  // NaN fails both
  if (!inCalendar) {
    throw EConvertError("Date value " + NumberText(value) + " lies outside the years 1 to 9999");
  }
  return Trunc(value);
}

std::optional<Int64> DateToSerial(int y, unsigned m, unsigned d) {
  // chrono's month and day hold one byte: larger values must be refused before
  // they are stored, or 257 would read as January.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  const year_month_day ymd{year{y}, month{m}, day{d}};
  if (!ymd.ok()) return std::nullopt;
  return (sys_days{ymd} - kEpoch).count();
}

double TimeFraction(Int64 msecs) {
  return static_cast<double>(static_cast<Extended>(msecs) / static_cast<Extended>(kMSecsPerDay));
}

TDateTime CombineDateTime(Int64 serial, Extended time) {
  const Extended date = static_cast<Extended>(serial);
  return static_cast<double>(serial >= 0 ? date + time : date - time);
}

}  // namespace sysutils

using namespace std::chrono;
using sysutils::CombineDateTime;
using sysutils::DateSerial;
using sysutils::DateToSerial;
using sysutils::kMSecsPerDay;
using sysutils::SerialToDate;
using sysutils::TimeFraction;

Word DayOfWeek(TDateTime value) {
  const Int64 serial = DateSerial(value);
  // Day 0 (1899-12-30) is a Saturday; the remainder is taken before any addition.
  Int64 r = serial % 7;
  if (r < 0) r += 7;
  return static_cast<Word>((r + 6) % 7 + 1);
}

void DecodeTime(TDateTime value, Word& hour, Word& min, Word& sec, Word& msec) {
  static_cast<void>(Trunc(value));  // EInvalidOp for NaN and infinities
  const Extended v = value;
  const Extended fraction = std::fabs(v - std::trunc(v));
  Int64 ms = static_cast<Int64>(std::nearbyint(fraction * static_cast<Extended>(kMSecsPerDay)));
  if (ms >= kMSecsPerDay) ms = 0;
  hour = static_cast<Word>(ms / 3600000);
  min = static_cast<Word>(ms / 60000 % 60);
  sec = static_cast<Word>(ms / 1000 % 60);
  msec = static_cast<Word>(ms % 1000);
}

TDateTime TimeOf(TDateTime value) {
  Word hour = 0, min = 0, sec = 0, msec = 0;
  DecodeTime(value, hour, min, sec, msec);
  return EncodeTime(hour, min, sec, msec);
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  return CombineDateTime(Trunc(date), static_cast<Extended>(time));
}

TDateTime EncodeDate(Word year, Word month, Word day) {
  if (const auto serial = DateToSerial(year, month, day)) return static_cast<TDateTime>(*serial);
  throw EConvertError("Invalid argument to date encode");
}

void DecodeDate(TDateTime value, Word& year, Word& month, Word& day) {
  const year_month_day ymd = SerialToDate(DateSerial(value));
  year = static_cast<Word>(int{ymd.year()});
  month = static_cast<Word>(unsigned{ymd.month()});
  day = static_cast<Word>(unsigned{ymd.day()});
}

TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec) {
  if (hour > 23 || min > 59 || sec > 59 || msec > 999) {
    throw EConvertError("Invalid argument to time encode");
  }
  return TimeFraction(Int64{hour} * 3600000 + Int64{min} * 60000 + Int64{sec} * 1000 + msec);
}

TDateTime Now() {
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) throw Exception("The local time is not available");
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  const auto serial = DateToSerial(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                   static_cast<unsigned>(local.tm_mday));
  if (!serial) throw Exception("The local date lies outside the years 1 to 9999");
  const Int64 msecs = Int64{local.tm_hour} * 3600000 + Int64{local.tm_min} * 60000 +
                      Int64{local.tm_sec > 59 ? 59 : local.tm_sec} * 1000 +
                      (ms < 0 ? ms + 1000 : ms);
  return CombineDateTime(*serial, TimeFraction(msecs));
}

}  // namespace vcl
