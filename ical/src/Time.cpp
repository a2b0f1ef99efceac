// SPDX-License-Identifier: MIT
// Clock arithmetic on wall-clock and UTC seconds. A zone's offset at an
// instant comes from libical, or for a zone of the system's zoneinfo from its
// file's own transitions; reading a wall time as an instant is done here.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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

namespace {

// The transitions of a zone's TZif file (RFC 8536, version 2 or later).
// libical turns such a file into VTIMEZONE rules, and guesses some of them
// wrong: Asia/Tehran's changes of 2017 to 2020 (on fixed days of the Persian
// calendar) become a rule that only holds on Saturdays, so most of those
// years read as having no daylight saving. Up to the file's last transition
// the offsets are read here instead; after it libical's rules (from the
// file's closing rule) go on.
struct Transitions {
  std::vector<std::int64_t> At;     // UTC seconds, ascending
  std::vector<std::int32_t> After;  // the offset from each one on
  std::int32_t Initial = 0;         // the offset before the first
};

std::int64_t BigEndian(const unsigned char* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  if (bytes == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  return static_cast<std::int64_t>(v);
}

std::shared_ptr<const Transitions> ReadTzif(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> data{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  const auto header = [&](std::size_t at, std::int64_t counts[6]) {
    if (data.size() < at + 44 || std::memcmp(data.data() + at, "TZif", 4) != 0) return false;
    // Counts are 32-bit signed in the file: a negative one (a damaged file)
    // would wrap the offsets computed from them.
    for (int i = 0; i < 6; ++i) {
      counts[i] = BigEndian(data.data() + at + 20 + 4 * i, 4);
      if (counts[i] < 0) return false;
    }
    return true;
  };
  std::int64_t c[6];  // isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt
  if (!header(0, c) || data[4] < '2') return nullptr;
  const std::size_t v1 = 44 + c[3] * 5 + c[4] * 6 + c[5] + c[2] * 8 + c[1] + c[0];
  if (!header(v1, c) || c[4] < 1) return nullptr;
  const std::size_t times = v1 + 44, types = times + c[3] * 8, infos = types + c[3];
  if (data.size() < infos + c[4] * 6) return nullptr;
  auto t = std::make_shared<Transitions>();
  const auto offsetOf = [&](std::int64_t type) {
    return static_cast<std::int32_t>(BigEndian(data.data() + infos + 6 * type, 4));
  };
  t->Initial = offsetOf(0);
  for (std::int64_t i = 0; i < c[3]; ++i) {
    const std::int64_t type = data[types + i];
    if (type >= c[4]) return nullptr;
    t->At.push_back(BigEndian(data.data() + times + 8 * i, 8));
    t->After.push_back(offsetOf(type));
  }
  return t;
}

// The TZif transitions of a zone libical read from the system's zoneinfo;
// null for any other zone (a file's own VTIMEZONE is taken as written).
std::shared_ptr<const Transitions> SystemTransitions(const icaltimezone* zone) {
  const char* location = icaltimezone_get_location(const_cast<icaltimezone*>(zone));
  if (location == nullptr) return nullptr;
  struct System {
    const icaltimezone* Zone = nullptr;  // libical's zone of that name
    std::shared_ptr<const Transitions> Read;
  };
  static std::mutex mutex;
  static std::map<std::string, System> known;
  const std::lock_guard lock(mutex);
  const auto [it, added] = known.try_emplace(location);
  if (added) {
    it->second.Zone = icaltimezone_get_builtin_timezone(location);
    if (it->second.Zone != nullptr && std::strstr(location, "..") == nullptr)
      it->second.Read = ReadTzif(std::string(icaltzutil_get_zone_directory()) + "/" + location);
  }
  return it->second.Zone == zone ? it->second.Read : nullptr;
}

}  // namespace

Seconds OffsetAt(Seconds utc, const icaltimezone* zone) {
  if (zone == nullptr || zone == icaltimezone_get_utc_timezone()) return 0;
  if (const auto t = SystemTransitions(zone);
      t != nullptr && !t->At.empty() && utc < t->At.back()) {
    const auto next = std::upper_bound(t->At.begin(), t->At.end(), utc);
    return next == t->At.begin() ? t->Initial : t->After[next - t->At.begin() - 1];
  }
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
