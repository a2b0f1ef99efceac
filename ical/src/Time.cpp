// SPDX-License-Identifier: MIT
// Clock arithmetic on wall-clock and UTC seconds. A zone's offset at an
// instant comes from libical; reading a wall time as an instant is done here.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "Internal.h"

namespace hebdora::ical::detail {

namespace {

constexpr Seconds FloorDiv(Seconds a, Seconds b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

Seconds WallSeconds(int year, int month, int day, int hour, int minute, int second) {
  using namespace std::chrono;
  const sys_days date{std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) /
                      std::chrono::day(static_cast<unsigned>(day))};
  return static_cast<Seconds>(date.time_since_epoch().count()) * kDay + hour * 3600 + minute * 60 +
         second;
}

Seconds WallSeconds(const icaltimetype& t) {
  if (t.is_date) return WallSeconds(t.year, t.month, t.day, 0, 0, 0);
  return WallSeconds(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

icaltimetype WallTime(Seconds wall, bool isDate) {
  using namespace std::chrono;
  const Seconds days = FloorDiv(wall, kDay);
  const Seconds rest = wall - days * kDay;
  const year_month_day ymd{sys_days{std::chrono::days{days}}};
  icaltimetype t = icaltime_null_time();
  t.year = static_cast<int>(ymd.year());
  t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  if (isDate) {
    t.is_date = 1;
  } else {
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
  }
  return t;
}

Seconds Instant(const icaltimetype& t) {
  if (t.is_date || t.zone == nullptr || icaltime_is_utc(t)) return WallSeconds(t);
  return UtcOf(WallSeconds(t), t.zone);
}

Seconds OffsetAt(Seconds utc, const icaltimezone* zone) {
  if (zone == nullptr || zone == icaltimezone_get_utc_timezone()) return 0;
  // Zones change by rules of the Gregorian calendar, which repeats itself
  // every 400 years to the weekday; libical works the rules out only up to
  // 2582. A far year reads the offset of the same moment 400 years (or a
  // multiple) earlier, within the years that libical covers.
  constexpr Seconds kFourHundredYears = 146097 * kDay;
  constexpr Seconds kProjectedUpTo = 14735 * kDay * 10;  // about 2373-06-05, all rules
  if (utc > kProjectedUpTo) {
    const Seconds periods = (utc - kProjectedUpTo) / kFourHundredYears + 1;
    utc -= periods * kFourHundredYears;
  }
  icaltimetype t = WallTime(utc, false);
  t.zone = icaltimezone_get_utc_timezone();
  int daylight = 0;
  return icaltimezone_get_utc_offset_of_utc_time(const_cast<icaltimezone*>(zone), &t, &daylight);
}

Seconds WallIn(Seconds utc, const icaltimezone* zone) { return utc + OffsetAt(utc, zone); }

Seconds UtcOf(Seconds wall, const icaltimezone* zone) {
  if (zone == nullptr || zone == icaltimezone_get_utc_timezone()) return wall;
  // The offsets in effect a day before and a day after: every wall time
  // within a day of a change is read by one of them (zones change at most
  // once a day). A time that occurs twice is the first of the two (the
  // larger offset); a time that a change skips is read with the offset
  // before the change, as RFC 5545 (3.3.5) has it.
  const Seconds before = OffsetAt(wall - kDay, zone);
  const Seconds after = OffsetAt(wall + kDay, zone);
  const Seconds first = std::max(before, after);
  const Seconds second = std::min(before, after);
  if (OffsetAt(wall - first, zone) == first) return wall - first;
  if (OffsetAt(wall - second, zone) == second) return wall - second;
  return wall - before;
}

std::string Stamp(Seconds s, bool utc, bool isDate) {
  const icaltimetype t = WallTime(s, isDate);
  char text[32];
  if (isDate) {
    std::snprintf(text, sizeof text, "%04d%02d%02d", t.year, t.month, t.day);
  } else {
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d%s", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, utc ? "Z" : "");
  }
  return text;
}

}  // namespace hebdora::ical::detail
