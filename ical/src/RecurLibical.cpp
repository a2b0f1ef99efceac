// SPDX-License-Identifier: MIT
// A recurrence rule of libical's parse, read into the expander's Rule.
extern "C" {
#include <libical/ical.h>
}

#include <cctype>
#include <string_view>

#include "Recur.h"

namespace hebdora::ical::recur {

namespace {

// The values of one of libical's BY arrays, which end at
// ICAL_RECURRENCE_ARRAY_MAX unless full.
template <std::size_t N>
std::vector<int> Values(const short (&array)[N]) {
  std::vector<int> values;
  for (std::size_t i = 0; i < N && array[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
    values.push_back(array[i]);
  return values;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// libical's weekdays run from ICAL_SUNDAY_WEEKDAY (1) to ICAL_SATURDAY_WEEKDAY (7).
std::optional<std::chrono::weekday> Weekday(int libicalDay) {
  if (libicalDay < ICAL_SUNDAY_WEEKDAY || libicalDay > ICAL_SATURDAY_WEEKDAY) return std::nullopt;
  return std::chrono::weekday{static_cast<unsigned>(libicalDay - ICAL_SUNDAY_WEEKDAY)};
}

}  // namespace

std::variant<Rule, std::string> fromLibical(const icalrecurrencetype& in) {
  Rule rule;
  switch (in.freq) {
    case ICAL_SECONDLY_RECURRENCE:
      rule.frequency = Frequency::Secondly;
      break;
    case ICAL_MINUTELY_RECURRENCE:
      rule.frequency = Frequency::Minutely;
      break;
    case ICAL_HOURLY_RECURRENCE:
      rule.frequency = Frequency::Hourly;
      break;
    case ICAL_DAILY_RECURRENCE:
      rule.frequency = Frequency::Daily;
      break;
    case ICAL_WEEKLY_RECURRENCE:
      rule.frequency = Frequency::Weekly;
      break;
    case ICAL_MONTHLY_RECURRENCE:
      rule.frequency = Frequency::Monthly;
      break;
    case ICAL_YEARLY_RECURRENCE:
      rule.frequency = Frequency::Yearly;
      break;
    default:
      return std::string("the rule has no valid FREQ");
  }
  if (in.rscale != nullptr && !EqualsNoCase(in.rscale, "GREGORIAN"))
    return std::string("RSCALE calendars other than GREGORIAN are not supported");
  if (in.rscale != nullptr && in.skip != ICAL_SKIP_OMIT)
    return std::string("SKIP=BACKWARD and SKIP=FORWARD are not supported");
  rule.interval = in.interval;
  if (in.count > 0) rule.count = in.count;
  if (in.count < 0) return std::string("COUNT must be 1 or more");
  if (!icaltime_is_null_time(in.until)) {
    const icaltimetype& u = in.until;
    const std::chrono::year_month_day day{std::chrono::year{u.year},
                                          std::chrono::month{static_cast<unsigned>(u.month)},
                                          std::chrono::day{static_cast<unsigned>(u.day)}};
    if (!day.ok() || u.year < 1 || u.year > 9999) return std::string("UNTIL is not a valid date");
    LocalTime until{std::chrono::local_days{day}};
    if (!u.is_date) {
      if (u.hour < 0 || u.hour > 23 || u.minute < 0 || u.minute > 59 || u.second < 0 ||
          u.second > 60)
        return std::string("UNTIL is not a valid time");
      until += std::chrono::hours{u.hour} + std::chrono::minutes{u.minute} +
               std::chrono::seconds{u.second};
    }
    rule.until = until;
  }
  if (const auto wkst = Weekday(in.week_start)) rule.weekStart = *wkst;
  rule.bySecond = Values(in.by_second);
  rule.byMinute = Values(in.by_minute);
  rule.byHour = Values(in.by_hour);
  rule.byMonthDay = Values(in.by_month_day);
  rule.byYearDay = Values(in.by_year_day);
  rule.byWeekNo = Values(in.by_week_no);
  rule.bySetPos = Values(in.by_set_pos);
  for (const int month : Values(in.by_month)) {
    if (icalrecurrencetype_month_is_leap(static_cast<short>(month)))
      return std::string("leap months (RSCALE) are not supported");
    rule.byMonth.push_back(icalrecurrencetype_month_month(static_cast<short>(month)));
  }
  for (const int value : Values(in.by_day)) {
    const auto day = Weekday(icalrecurrencetype_day_day_of_week(static_cast<short>(value)));
    if (!day) return std::string("BYDAY holds a value that is not a weekday");
    rule.byDay.push_back({*day, icalrecurrencetype_day_position(static_cast<short>(value))});
  }
  if (auto why = validate(rule)) return *why;
  return rule;
}

}  // namespace hebdora::ical::recur
