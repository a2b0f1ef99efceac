// SPDX-License-Identifier: MIT
// Clock arithmetic on wall-clock and UTC seconds; zone conversions go
// through libical.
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
  return static_cast<Seconds>(icaltime_as_timet_with_zone(t, t.zone));
}

Seconds WallIn(Seconds utc, const icaltimezone* zone) {
  if (zone == nullptr || zone == icaltimezone_get_utc_timezone()) return utc;
  icaltimetype t = WallTime(utc, false);
  t.zone = icaltimezone_get_utc_timezone();
  icaltimezone_convert_time(&t, icaltimezone_get_utc_timezone(), const_cast<icaltimezone*>(zone));
  return WallSeconds(t);
}

Seconds UtcOf(Seconds wall, const icaltimezone* zone) {
  if (zone == nullptr || zone == icaltimezone_get_utc_timezone()) return wall;
  icaltimetype t = WallTime(wall, false);
  t.zone = zone;
  return static_cast<Seconds>(icaltime_as_timet_with_zone(t, zone));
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
