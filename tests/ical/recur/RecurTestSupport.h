// SPDX-License-Identifier: MIT
// Helpers of the recurrence expander's tests: wall times as iCalendar stamps,
// rules from RRULE text through libical, and expansion into a list.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

extern "C" {
#include <libical/ical.h>
}

#include "Recur.h"

namespace hebdora::ical::recur::testing {

// "19970902T090000" (or "19970902", at 00:00:00) -> wall time.
inline LocalTime Wall(const std::string& stamp) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (stamp.size() > 8) {
    std::sscanf(stamp.c_str(), "%4d%2d%2dT%2d%2d%2d", &y, &mo, &d, &h, &mi, &s);
  } else {
    std::sscanf(stamp.c_str(), "%4d%2d%2d", &y, &mo, &d);
  }
  using namespace std::chrono;
  return local_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s};
}

inline std::string Stamp(LocalTime t) {
  using namespace std::chrono;
  const local_days day = floor<days>(t);
  const year_month_day ymd{day};
  const auto s = (t - day).count();
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                static_cast<int>(s % 60));
  return text;
}

// The Rule of RRULE text as libical parses it, or the refusal.
inline std::variant<Rule, std::string> Parse(const std::string& text) {
  icalerror_clear_errno();
  icalrecurrencetype parsed = icalrecurrencetype_from_string(text.c_str());
  auto result = fromLibical(parsed);
  free(parsed.rscale);
  return result;
}

inline Rule MustParse(const std::string& text) {
  auto result = Parse(text);
  if (auto* why = std::get_if<std::string>(&result)) {
    ADD_FAILURE() << text << ": " << *why;
    return Rule{};
  }
  return std::get<Rule>(result);
}

struct Expanded {
  Outcome outcome;
  std::vector<std::string> starts;  // stamps
};

// The starts of [from, to), at most `limit` of them.
template <typename Expand>
Expanded Collect(Expand&& expandFn, const Rule& rule, LocalTime dtstart, LocalTime from,
                 LocalTime to, std::size_t limit = 100000,
                 std::chrono::steady_clock::duration allowance = std::chrono::seconds{10}) {
  Budget budget(allowance);
  Expanded out;
  out.outcome = expandFn(rule, dtstart, from, to, budget, [&](LocalTime t) {
    out.starts.push_back(Stamp(t));
    return out.starts.size() < limit;
  });
  return out;
}

inline constexpr auto kExpand = [](auto&&... a) { return expand(a...); };
inline constexpr auto kFullWalk = [](auto&&... a) { return expandByFullWalk(a...); };

inline LocalTime kEndOfTime() { return Wall("99991231T235959") + std::chrono::seconds{1}; }

}  // namespace hebdora::ical::recur::testing
