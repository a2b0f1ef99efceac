// SPDX-License-Identifier: MIT
// Random recurrence rules (RRULE text) with a DTSTART seed and a window far
// from it, deterministic for a seed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>

#include "RecurTestSupport.h"

namespace hebdora::ical::recur::testing {

struct Case {
  std::string seed, rule, from, to;
  std::size_t k = 20;
};

inline const char* const kFrequencies[] = {"SECONDLY", "MINUTELY", "HOURLY", "DAILY",
                                           "WEEKLY",   "MONTHLY",  "YEARLY"};
inline const char* const kDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

class Generator {
 public:
  // dateutilAlike: only rules that dateutil expands as RFC 5545 does (see
  // DateutilDifferentialTest.cpp); else any rule the expander takes.
  Generator(unsigned seed, bool dateutilAlike) : rng_(seed), alike_(dateutilAlike) {}

  Case Next() {
    const int f = Pick(0, 6);
    const bool yearly = f == 6, monthly = f == 5, weekly = f == 4, daily = f == 3;
    const bool subDaily = f <= 2;
    std::ostringstream rule;
    rule << "FREQ=" << kFrequencies[f];
    const bool weekNo = yearly && Chance(0.2);
    int interval = 1;
    if ((!weekNo || !alike_) && Chance(0.5)) interval = Pick(2, subDaily ? 90 : 5);
    if (interval > 1) rule << ";INTERVAL=" << interval;
    const bool count = Chance(0.3);  // COUNT and UNTIL never both (the RFC forbids it)
    // Large counts for sub-daily rules let whole days be counted on the way.
    if (count)
      rule << ";COUNT=" << (subDaily && !alike_ && Chance(0.5) ? Pick(1000, 200000) : Pick(1, 40));
    if (Chance(0.5)) rule << ";WKST=" << kDays[Pick(0, 6)];
    const bool byMonth = Chance(0.2);
    if (byMonth) rule << ";BYMONTH=" << List(1, 12, false, 3);
    if (weekNo) rule << ";BYWEEKNO=" << List(1, alike_ ? 51 : 53, true, 3);
    if ((yearly || subDaily) && Chance(0.15)) rule << ";BYYEARDAY=" << List(1, 366, true, 3);
    if (!weekly && Chance(0.25)) rule << ";BYMONTHDAY=" << List(1, 31, true, 3);
    if (weekNo || Chance(weekly ? 0.7 : 0.4)) {
      rule << ";BYDAY=";
      const int n = Pick(1, 3);
      const bool ordinals = (monthly || yearly) && !weekNo && Chance(0.4);
      const bool mixed = !alike_ && Chance(0.5);
      for (int i = 0; i < n; ++i) {
        if (i > 0) rule << ',';
        if (ordinals && (!mixed || Chance(0.5))) {
          const int most = monthly || byMonth ? 5 : 53;
          rule << (Chance(0.5) ? -1 : 1) * Pick(1, most);
        }
        rule << kDays[Pick(0, 6)];
      }
    }
    if (Chance(0.2)) rule << ";BYHOUR=" << List(0, 23, false, 3);
    if (Chance(0.2)) rule << ";BYMINUTE=" << List(0, 59, false, 3);
    if (Chance(0.15)) rule << ";BYSECOND=" << List(0, 59, false, 3);
    if (((!weekNo && !weekly) || !alike_) && Chance(0.15))
      rule << ";BYSETPOS=" << List(1, 5, true, 2);

    // DTSTART: mostly near today, sometimes at either end of the years.
    int year = Pick(1970, 2030);
    if (Chance(0.05)) year = Pick(1, 3);
    if (Chance(0.05)) year = Pick(9980, 9995);
    const LocalTime seed =
        Wall(Format(year, Pick(1, 12), Pick(1, 28))) + std::chrono::seconds{Pick(0, 86399)};
    if (!count && Chance(0.25)) {
      const auto span = std::chrono::seconds{Pick(1, 400) * Unit(f)};
      rule << ";UNTIL=" << Stamp(std::min(seed + span, Wall("99991231T235959")));
    }
    // A window far from DTSTART, some periods long.
    const std::int64_t unit = Unit(f);
    const int farthest = f == 0 && !alike_ && Chance(0.3) ? 100000 : subDaily ? 2000 : 400;
    const LocalTime from = seed + std::chrono::seconds{Pick(0, farthest) * unit};
    const LocalTime to = from + std::chrono::seconds{unit * (subDaily ? 60 : daily ? 60 : 12)};
    const LocalTime last = Wall("99991231T235959");
    return {Stamp(seed), rule.str(), Stamp(std::min(from, last)), Stamp(std::min(to, last))};
  }

 private:
  static std::int64_t Unit(int f) {
    const std::int64_t units[] = {1, 60, 3600, 86400, 7 * 86400, 31 * 86400, 366 * 86400};
    return units[f];
  }
  static std::string Format(int y, int m, int d) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", y, m, d);
    return text;
  }
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  // Up to `most` values of low..high, some negated when negatives (down to lowest).
  std::string List(int low, int high, bool negatives, int most, int lowest = -1000) {
    std::ostringstream out;
    const int n = Pick(1, most);
    for (int i = 0; i < n; ++i) {
      if (i > 0) out << ',';
      const int v = Pick(low, high);
      out << (negatives && Chance(0.3) && -v >= lowest ? -v : v);
    }
    return out.str();
  }
  std::mt19937 rng_;
  bool alike_;
};

}  // namespace hebdora::ical::recur::testing
