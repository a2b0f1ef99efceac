// SPDX-License-Identifier: MIT
// The recurrence expander of Recur.h.
#include "Recur.h"

#include <algorithm>
#include <array>

namespace hebdora::ical::recur {

using std::chrono::days;
using std::chrono::floor;
using std::chrono::hours;
using std::chrono::local_days;
using std::chrono::minutes;
using std::chrono::seconds;
using std::chrono::weekday;
using std::chrono::year;
using std::chrono::year_month_day;
using std::chrono::year_month_day_last;

Budget::Budget(std::chrono::steady_clock::duration allowance, std::uint64_t maxSteps)
    : maxSteps_(maxSteps) {
  const auto now = std::chrono::steady_clock::now();
  const auto room = std::chrono::steady_clock::time_point::max() - now;
  deadline_ = allowance >= room ? std::chrono::steady_clock::time_point::max() : now + allowance;
}

bool Budget::spent() {
  if (spent_) return true;
  ++steps_;
  if (steps_ > maxSteps_ || ((steps_ & 255) == 0 && std::chrono::steady_clock::now() >= deadline_))
    spent_ = true;
  return spent_;
}

namespace {

constexpr std::int64_t kDay = 86400;
const local_days kFirstDay{year{1} / 1 / 1};
const local_days kLastDay{year{9999} / 12 / 31};

bool InRange(const std::vector<int>& values, int low, int high, bool signedValues) {
  return std::all_of(values.begin(), values.end(), [&](int v) {
    return (v >= low && v <= high) || (signedValues && v <= -low && v >= -high);
  });
}

std::optional<std::string> CheckRule(const Rule& r) {
  if (r.interval < 1) return "INTERVAL must be 1 or more";
  if (r.count && *r.count < 1) return "COUNT must be 1 or more";
  if (!r.weekStart.ok()) return "WKST is not a weekday";
  if (!InRange(r.bySecond, 0, 60, false)) return "BYSECOND values must be 0 to 60";
  if (!InRange(r.byMinute, 0, 59, false)) return "BYMINUTE values must be 0 to 59";
  if (!InRange(r.byHour, 0, 23, false)) return "BYHOUR values must be 0 to 23";
  if (!InRange(r.byMonthDay, 1, 31, true)) return "BYMONTHDAY values must be 1 to 31 or -31 to -1";
  if (!InRange(r.byYearDay, 1, 366, true)) return "BYYEARDAY values must be 1 to 366 or -366 to -1";
  if (!InRange(r.byWeekNo, 1, 53, true)) return "BYWEEKNO values must be 1 to 53 or -53 to -1";
  if (!InRange(r.byMonth, 1, 12, false)) return "BYMONTH values must be 1 to 12";
  if (!InRange(r.bySetPos, 1, 366, true)) return "BYSETPOS values must be 1 to 366 or -366 to -1";
  const bool monthlyOrYearly =
      r.frequency == Frequency::Monthly || r.frequency == Frequency::Yearly;
  for (const WeekdayNum& d : r.byDay) {
    if (!d.day.ok()) return "BYDAY holds a value that is not a weekday";
    if (d.ordinal == 0) continue;
    if (d.ordinal < -53 || d.ordinal > 53) return "BYDAY ordinals must be 1 to 53 or -53 to -1";
    if (!monthlyOrYearly) return "BYDAY ordinals are allowed only with FREQ=MONTHLY or YEARLY";
    if (!r.byWeekNo.empty()) return "BYDAY ordinals are not allowed with BYWEEKNO";
  }
  if (!r.byWeekNo.empty() && r.frequency != Frequency::Yearly)
    return "BYWEEKNO is allowed only with FREQ=YEARLY";
  if (!r.byYearDay.empty() &&
      (r.frequency == Frequency::Daily || r.frequency == Frequency::Weekly ||
       r.frequency == Frequency::Monthly))
    return "BYYEARDAY is not allowed with FREQ=DAILY, WEEKLY or MONTHLY";
  if (!r.byMonthDay.empty() && r.frequency == Frequency::Weekly)
    return "BYMONTHDAY is not allowed with FREQ=WEEKLY";
  return std::nullopt;
}

std::vector<int> SortedUnique(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

bool Contains(const std::vector<int>& sorted, int v) {
  return std::binary_search(sorted.begin(), sorted.end(), v);
}

// v matches a list of signed values where -1 is `last`, -2 the one before...
bool MatchesSigned(const std::vector<int>& values, int v, int last) {
  return Contains(values, v) || Contains(values, v - last - 1);
}

// Days from the week start `start` to `day` (0..6).
int DaysSince(weekday start, weekday day) { return static_cast<int>((day - start).count()); }

// The first day of week 1 of `y`'s week-numbering year: the week (starting on
// wkst) with at least four days of y, which is the one holding January 4.
local_days WeekOneStart(int y, weekday wkst) {
  const local_days jan4{year{y} / 1 / 4};
  return jan4 - days{DaysSince(wkst, weekday{jan4})};
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

std::int64_t Sec(LocalTime t) { return t.time_since_epoch().count(); }
std::int64_t Sec(local_days d) {
  return std::chrono::duration_cast<seconds>(d.time_since_epoch()).count();
}
LocalTime At(std::int64_t s) { return LocalTime{seconds{s}}; }
local_days DayOf(std::int64_t s) { return local_days{days{FloorDiv(s, kDay)}}; }

enum class Stop { No, Finished, Asked, Budget };

// One expansion: the rule made ready (sorted lists, defaults from DTSTART) and
// the state of the walk.
class Expansion {
 public:
  Expansion(const Rule& rule, LocalTime dtstart, LocalTime from, LocalTime to, Budget& budget,
            const std::function<bool(LocalTime)>& each, bool shortcuts)
      : r_(rule),
        dtstart_(Sec(dtstart)),
        from_(std::clamp(Sec(from), Sec(kFirstDay), Sec(kLastDay) + kDay)),
        to_(std::clamp(Sec(to), Sec(kFirstDay), Sec(kLastDay) + kDay)),
        budget_(budget),
        each_(each),
        shortcuts_(shortcuts) {
    bySecond_ = SortedUnique(rule.bySecond);
    // No leap seconds on this clock: second 60 never exists.
    impossible_ = !bySecond_.empty() && bySecond_.back() == 60 && bySecond_.size() == 1;
    if (!bySecond_.empty() && bySecond_.back() == 60) bySecond_.pop_back();
    byMinute_ = SortedUnique(rule.byMinute);
    byHour_ = SortedUnique(rule.byHour);
    byMonthDay_ = SortedUnique(rule.byMonthDay);
    byYearDay_ = SortedUnique(rule.byYearDay);
    byWeekNo_ = SortedUnique(rule.byWeekNo);
    byMonth_ = SortedUnique(rule.byMonth);
    bySetPos_ = SortedUnique(rule.bySetPos);

    const local_days startDay = DayOf(dtstart_);
    start_ = year_month_day{startDay};
    startWeekday_ = weekday{startDay};
    const std::int64_t timeOfDay = dtstart_ - Sec(startDay);
    startHour_ = static_cast<int>(timeOfDay / 3600);
    startMinute_ = static_cast<int>(timeOfDay / 60 % 60);
    startSecond_ = static_cast<int>(timeOfDay % 60);

    const Frequency f = rule.frequency;
    const bool noDayParts =
        byWeekNo_.empty() && byYearDay_.empty() && byMonthDay_.empty() && rule.byDay.empty();
    defaultWeekday_ = (f == Frequency::Weekly && rule.byDay.empty()) ||
                      (f == Frequency::Yearly && !byWeekNo_.empty() && rule.byDay.empty() &&
                       byMonthDay_.empty() && byYearDay_.empty());
    defaultMonthDay_ = (f == Frequency::Monthly && byMonthDay_.empty() && rule.byDay.empty()) ||
                       (f == Frequency::Yearly && noDayParts);
    defaultMonth_ = f == Frequency::Yearly && noDayParts && byMonth_.empty();
    ordinalsInMonth_ = f == Frequency::Monthly || !byMonth_.empty();

    // The finer time parts that the frequency does not give: BY lists or DTSTART's.
    if (f >= Frequency::Daily) hours_ = byHour_.empty() ? std::vector<int>{startHour_} : byHour_;
    if (f >= Frequency::Hourly)
      minutes_ = byMinute_.empty() ? std::vector<int>{startMinute_} : byMinute_;
    if (f >= Frequency::Minutely)
      seconds_ = rule.bySecond.empty() ? std::vector<int>{startSecond_} : bySecond_;

    // The starts of one sub-daily period whose own fields pass the limits.
    if (f <= Frequency::Hourly) {
      const std::int64_t finer =
          (f == Frequency::Hourly ? static_cast<std::int64_t>(minutes_.size()) : 1) *
          (f >= Frequency::Minutely ? static_cast<std::int64_t>(seconds_.size()) : 1);
      perPeriod_ = Picked(finer);
    }

    switch (f) {
      case Frequency::Secondly:
        unit_ = 1;
        break;
      case Frequency::Minutely:
        unit_ = 60;
        break;
      case Frequency::Hourly:
        unit_ = 3600;
        break;
      case Frequency::Daily:
        unit_ = kDay;
        break;
      case Frequency::Weekly:
        unit_ = 7 * kDay;
        break;
      default:
        unit_ = 0;
        break;
    }
    if (unit_ > 0) {
      base_ = FloorDiv(dtstart_, std::min(unit_, kDay)) * std::min(unit_, kDay);
      if (f == Frequency::Weekly)
        base_ = Sec(startDay - days{DaysSince(rule.weekStart, startWeekday_)});
      step_ = unit_ * rule.interval;
    }
  }

  Outcome Run() {
    if (dtstart_ >= from_ && dtstart_ < to_) {
      if (!each_(At(dtstart_))) return Outcome::Complete;
    }
    emitted_ = 1;
    if ((r_.count && *r_.count <= 1) || impossible_) return Outcome::Complete;
    Stop stop = Stop::No;
    if (unit_ > 0)
      stop = WalkFixed();
    else if (r_.frequency == Frequency::Monthly)
      stop = WalkMonths();
    else
      stop = WalkYears();
    return stop == Stop::Budget ? Outcome::BudgetSpent : Outcome::Complete;
  }

 private:
  // Periods of fixed length: SECONDLY to WEEKLY. Period k starts at
  // base_ + k * step_ and covers one unit_ from there.
  Stop WalkFixed() {
    std::int64_t k = 0;
    if (shortcuts_ && !r_.count && from_ > base_) k = FloorDiv(from_ - base_, step_);
    const bool subWeekly = r_.frequency <= Frequency::Daily;
    for (;;) {
      if (budget_.spent()) return Stop::Budget;
      const std::int64_t start = base_ + k * step_;
      if (PastEnd(start)) return Stop::Finished;
      if (subWeekly) {
        if (shortcuts_ && r_.count && r_.frequency <= Frequency::Hourly) {
          // A whole day between DTSTART and the window: only its number of
          // starts matters, counted by hours and minutes.
          const std::int64_t dayStart = Sec(DayOf(start)), dayEnd = dayStart + kDay;
          if (start - step_ < dayStart && dayStart > dtstart_ && dayEnd <= from_ &&
              (!r_.until || dayEnd - 1 <= Sec(*r_.until)) && DayMatches(DayOf(start))) {
            const std::optional<std::int64_t> n = CountDay(DayOf(start));
            if (!n) return Stop::Budget;
            if (emitted_ + *n >= *r_.count) return Stop::Finished;
            emitted_ += *n;
            k = std::max(k + 1, CeilDiv(dayEnd - base_, step_));
            continue;
          }
        }
        if (shortcuts_) {
          const std::int64_t next = NextPossible(start);
          if (next > start) {
            k = std::max(k + 1, CeilDiv(next - base_, step_));
            continue;
          }
        }
        days_.clear();
        const local_days d = DayOf(start);
        if (DayMatches(d)) days_.push_back(d);
        const std::int64_t inDay = start - Sec(d);
        const int h = static_cast<int>(inDay / 3600), m = static_cast<int>(inDay / 60 % 60),
                  s = static_cast<int>(inDay % 60);
        if (r_.frequency <= Frequency::Hourly) hours_ = Limit(byHour_, h);
        if (r_.frequency <= Frequency::Minutely) minutes_ = Limit(byMinute_, m);
        if (r_.frequency == Frequency::Secondly) seconds_ = Limit(r_.bySecond, s);
      } else {
        days_.clear();
        const local_days first = DayOf(start);
        for (int i = 0; i < 7; ++i) {
          if (budget_.spent()) return Stop::Budget;
          if (DayMatches(first + days{i})) days_.push_back(first + days{i});
        }
      }
      if (const Stop stop = EmitPeriod(); stop != Stop::No) return stop;
      ++k;
    }
  }

  Stop WalkMonths() {
    const std::int64_t first =
        static_cast<int>(start_.year()) * 12LL + static_cast<unsigned>(start_.month()) - 1;
    std::int64_t k = 0;
    if (shortcuts_ && !r_.count) {
      const year_month_day f{DayOf(from_)};
      const std::int64_t target =
          static_cast<int>(f.year()) * 12LL + static_cast<unsigned>(f.month()) - 1;
      if (target > first) k = FloorDiv(target - first, r_.interval);
    }
    for (;; ++k) {
      if (budget_.spent()) return Stop::Budget;
      const std::int64_t index = first + k * r_.interval;
      const int y = static_cast<int>(FloorDiv(index, 12));
      const unsigned m = static_cast<unsigned>(index - y * 12LL + 1);
      if (y > 9999) return Stop::Finished;
      const local_days begin{year{y} / m / 1};
      if (PastEnd(Sec(begin))) return Stop::Finished;
      days_.clear();
      if (byMonth_.empty() || Contains(byMonth_, static_cast<int>(m))) {
        const local_days end{
            year_month_day_last{year{y}, std::chrono::month_day_last{std::chrono::month{m}}}};
        for (local_days d = begin; d <= end; d += days{1}) {
          if (budget_.spent()) return Stop::Budget;
          if (DayMatches(d)) days_.push_back(d);
        }
      }
      if (const Stop stop = EmitPeriod(); stop != Stop::No) return stop;
    }
  }

  Stop WalkYears() {
    // With BYWEEKNO the periods are week-numbering years, DTSTART's among them.
    int first = static_cast<int>(start_.year());
    if (!byWeekNo_.empty()) {
      const local_days day = DayOf(dtstart_);
      if (day >= WeekOneStart(first + 1, r_.weekStart))
        ++first;
      else if (day < WeekOneStart(first, r_.weekStart))
        --first;
    }
    std::int64_t k = 0;
    if (shortcuts_ && !r_.count) {
      // A week-numbering year may begin in the calendar year before.
      const int target = static_cast<int>(year_month_day{DayOf(from_)}.year()) - 1;
      if (target > first) k = (target - first) / r_.interval;
    }
    for (;; ++k) {
      if (budget_.spent()) return Stop::Budget;
      const std::int64_t y64 = first + k * r_.interval;
      // Week-numbering year 10000 begins in December 9999.
      if (y64 > (byWeekNo_.empty() ? 9999 : 10000)) return Stop::Finished;
      const int y = static_cast<int>(y64);
      days_.clear();
      if (!byWeekNo_.empty()) {
        const local_days begin = WeekOneStart(y, r_.weekStart);
        const local_days end = WeekOneStart(y + 1, r_.weekStart);
        if (PastEnd(Sec(begin))) return Stop::Finished;
        const int weeks = static_cast<int>((end - begin).count() / 7);
        for (local_days d = begin; d < end; d += days{1}) {
          if (budget_.spent()) return Stop::Budget;
          const int week = static_cast<int>((d - begin).count() / 7) + 1;
          if (d >= kFirstDay && d <= kLastDay && MatchesSigned(byWeekNo_, week, weeks) &&
              DayMatches(d))
            days_.push_back(d);
        }
      } else {
        if (PastEnd(Sec(local_days{year{y} / 1 / 1}))) return Stop::Finished;
        for (unsigned m = 1; m <= 12; ++m) {
          if (!byMonth_.empty() && !Contains(byMonth_, static_cast<int>(m))) continue;
          if (defaultMonth_ && m != static_cast<unsigned>(start_.month())) continue;
          const local_days begin{year{y} / m / 1};
          const local_days end{
              year_month_day_last{year{y}, std::chrono::month_day_last{std::chrono::month{m}}}};
          for (local_days d = begin; d <= end; d += days{1}) {
            if (budget_.spent()) return Stop::Budget;
            if (DayMatches(d)) days_.push_back(d);
          }
        }
      }
      if (const Stop stop = EmitPeriod(); stop != Stop::No) return stop;
    }
  }

  // No start at or after `s` is wanted any more.
  bool PastEnd(std::int64_t s) const {
    return s >= to_ || (r_.until && s > Sec(*r_.until)) || s > Sec(kLastDay) + kDay;
  }

  // For a sub-weekly period starting at `start` that cannot match: the earliest
  // time at which one could, else `start`.
  std::int64_t NextPossible(std::int64_t start) const {
    const local_days d = DayOf(start);
    const year_month_day ymd{d};
    if (!byMonth_.empty() && !Contains(byMonth_, static_cast<int>(unsigned{ymd.month()}))) {
      const auto next = year_month_day{ymd.year() / ymd.month() / 1} + std::chrono::months{1};
      return Sec(local_days{next});
    }
    if (!DayMatches(d)) return Sec(d + days{1});
    if (r_.frequency > Frequency::Hourly) return start;
    const std::int64_t inDay = start - Sec(d);
    const int h = static_cast<int>(inDay / 3600);
    if (!byHour_.empty() && !Contains(byHour_, h)) {
      const auto later = std::upper_bound(byHour_.begin(), byHour_.end(), h);
      return later == byHour_.end() ? Sec(d + days{1}) : Sec(d) + *later * 3600LL;
    }
    if (r_.frequency > Frequency::Minutely) return start;
    const int m = static_cast<int>(inDay / 60 % 60);
    if (!byMinute_.empty() && !Contains(byMinute_, m)) {
      const auto later = std::upper_bound(byMinute_.begin(), byMinute_.end(), m);
      const std::int64_t hourStart = Sec(d) + h * 3600LL;
      return later == byMinute_.end() ? hourStart + 3600 : hourStart + *later * 60LL;
    }
    return start;
  }

  // The number of starts of day d, which DayMatches (every period of it), or
  // nullopt when the budget ran out. Periods are counted by arithmetic over
  // the hours, minutes and seconds that the frequency's own limits allow.
  std::optional<std::int64_t> CountDay(local_days d) {
    const Frequency f = r_.frequency;
    const bool limitMinute = f <= Frequency::Minutely && !byMinute_.empty();
    const bool limitSecond = f == Frequency::Secondly && !r_.bySecond.empty();
    if (byHour_.empty() && !limitMinute && !limitSecond)
      return PeriodsIn(Sec(d), Sec(d) + kDay) * perPeriod_;
    std::int64_t total = 0;
    for (int h = 0; h < 24; ++h) {
      if (budget_.spent()) return std::nullopt;
      if (!byHour_.empty() && !Contains(byHour_, h)) continue;
      const std::int64_t hour = Sec(d) + h * 3600LL;
      if (!limitMinute && !limitSecond) {
        total += PeriodsIn(hour, hour + 3600);
        continue;
      }
      for (int m = 0; m < 60; ++m) {
        if (budget_.spent()) return std::nullopt;
        if (limitMinute && !Contains(byMinute_, m)) continue;
        const std::int64_t minute = hour + m * 60LL;
        if (!limitSecond) {
          total += PeriodsIn(minute, minute + 60);
          continue;
        }
        for (const int sec : bySecond_) total += PeriodsIn(minute + sec, minute + sec + 1);
      }
    }
    return total * perPeriod_;
  }

  // The number of periods whose start lies in [lo, hi).
  std::int64_t PeriodsIn(std::int64_t lo, std::int64_t hi) const {
    const std::int64_t first = std::max<std::int64_t>(0, CeilDiv(lo - base_, step_));
    return std::max<std::int64_t>(0, CeilDiv(hi - base_, step_) - first);
  }

  // The number of BYSETPOS positions that exist in a set of `size` (all of
  // them without BYSETPOS).
  std::int64_t Picked(std::int64_t size) const {
    if (bySetPos_.empty()) return size;
    std::vector<std::int64_t> at;
    for (const int p : bySetPos_) {
      const std::int64_t i = p > 0 ? p - 1 : size + p;
      if (i >= 0 && i < size) at.push_back(i);
    }
    std::sort(at.begin(), at.end());
    return std::unique(at.begin(), at.end()) - at.begin();
  }

  // The single value of a period's own field, kept when the BY list allows it.
  std::vector<int> Limit(const std::vector<int>& by, int value) const {
    if (by.empty() || std::find(by.begin(), by.end(), value) != by.end()) return {value};
    return {};
  }

  // Whether day d passes the day-level BY parts (and the defaults from
  // DTSTART); BYWEEKNO, which depends on the period, is the caller's.
  bool DayMatches(local_days d) const {
    if (d < kFirstDay || d > kLastDay) return false;
    const year_month_day ymd{d};
    const int month = static_cast<int>(unsigned{ymd.month()});
    const int monthDay = static_cast<int>(unsigned{ymd.day()});
    const int lastMonthDay = static_cast<int>(
        unsigned{year_month_day_last{ymd.year() / ymd.month() / std::chrono::last}.day()});
    if (!byMonth_.empty() && !Contains(byMonth_, month)) return false;
    if (defaultMonth_ && month != static_cast<int>(unsigned{start_.month()})) return false;
    if (defaultMonthDay_ && monthDay != static_cast<int>(unsigned{start_.day()})) return false;
    if (!byMonthDay_.empty() && !MatchesSigned(byMonthDay_, monthDay, lastMonthDay)) return false;
    const local_days jan1{ymd.year() / 1 / 1};
    const int yearDays = ymd.year().is_leap() ? 366 : 365;
    const int yearDay = static_cast<int>((d - jan1).count()) + 1;
    if (!byYearDay_.empty() && !MatchesSigned(byYearDay_, yearDay, yearDays)) return false;
    const weekday wd{d};
    if (defaultWeekday_ && wd != startWeekday_) return false;
    if (!r_.byDay.empty()) {
      const int index = ordinalsInMonth_ ? monthDay : yearDay;
      const int last = ordinalsInMonth_ ? lastMonthDay : yearDays;
      const int nth = (index - 1) / 7 + 1, nthLast = -((last - index) / 7 + 1);
      const bool any = std::any_of(r_.byDay.begin(), r_.byDay.end(), [&](const WeekdayNum& w) {
        return w.day == wd && (w.ordinal == 0 || w.ordinal == nth || w.ordinal == nthLast);
      });
      if (!any) return false;
    }
    return true;
  }

  // The period's set is days_ x hours_ x minutes_ x seconds_ in increasing
  // order; BYSETPOS picks by position from it.
  Stop EmitPeriod() {
    const std::int64_t nh = static_cast<std::int64_t>(hours_.size()),
                       nm = static_cast<std::int64_t>(minutes_.size()),
                       ns = static_cast<std::int64_t>(seconds_.size());
    const std::int64_t perDay = nh * nm * ns;
    const std::int64_t size = static_cast<std::int64_t>(days_.size()) * perDay;
    if (size == 0) return Stop::No;
    auto at = [&](std::int64_t i) {
      const std::int64_t day = i / perDay, rest = i % perDay;
      return Sec(days_[static_cast<std::size_t>(day)]) +
             hours_[static_cast<std::size_t>(rest / (nm * ns))] * 3600LL +
             minutes_[static_cast<std::size_t>(rest / ns % nm)] * 60LL +
             seconds_[static_cast<std::size_t>(rest % ns)];
    };
    if (bySetPos_.empty()) {
      for (std::int64_t i = 0; i < size; ++i) {
        if (const Stop stop = Offer(at(i)); stop != Stop::No) return stop;
      }
      return Stop::No;
    }
    positions_.clear();
    for (const int p : bySetPos_) {
      const std::int64_t i = p > 0 ? p - 1 : size + p;
      if (i >= 0 && i < size) positions_.push_back(i);
    }
    std::sort(positions_.begin(), positions_.end());
    positions_.erase(std::unique(positions_.begin(), positions_.end()), positions_.end());
    for (const std::int64_t i : positions_) {
      if (const Stop stop = Offer(at(i)); stop != Stop::No) return stop;
    }
    return Stop::No;
  }

  // One candidate of the rule, in increasing order.
  Stop Offer(std::int64_t s) {
    if (budget_.spent()) return Stop::Budget;
    if (s <= dtstart_) return Stop::No;
    if (PastEnd(s)) return Stop::Finished;
    if (r_.count && emitted_ >= *r_.count) return Stop::Finished;
    ++emitted_;
    if (s >= from_ && !each_(At(s))) return Stop::Asked;
    return Stop::No;
  }

  const Rule& r_;
  const std::int64_t dtstart_, from_, to_;
  Budget& budget_;
  const std::function<bool(LocalTime)>& each_;
  const bool shortcuts_;

  std::vector<int> bySecond_, byMinute_, byHour_, byMonthDay_, byYearDay_, byWeekNo_, byMonth_,
      bySetPos_;
  bool impossible_ = false;
  year_month_day start_;
  weekday startWeekday_;
  int startHour_ = 0, startMinute_ = 0, startSecond_ = 0;
  bool defaultWeekday_ = false, defaultMonthDay_ = false, defaultMonth_ = false;
  bool ordinalsInMonth_ = false;
  std::int64_t unit_ = 0, base_ = 0, step_ = 0;
  std::int64_t perPeriod_ = 1;

  std::int64_t emitted_ = 0;
  std::vector<local_days> days_;
  std::vector<int> hours_, minutes_, seconds_;
  std::vector<std::int64_t> positions_;
};

Outcome Run(const Rule& rule, LocalTime dtstart, LocalTime from, LocalTime to, Budget& budget,
            const std::function<bool(LocalTime)>& each, bool shortcuts) {
  if (validate(rule)) return Outcome::Refused;
  const local_days day = floor<days>(dtstart);
  if (day < kFirstDay || day > kLastDay) return Outcome::Refused;
  if (from >= to) return Outcome::Complete;
  return Expansion(rule, dtstart, from, to, budget, each, shortcuts).Run();
}

}  // namespace

std::optional<std::string> validate(const Rule& rule) { return CheckRule(rule); }

Outcome expand(const Rule& rule, LocalTime dtstart, LocalTime from, LocalTime to, Budget& budget,
               const std::function<bool(LocalTime)>& each) {
  return Run(rule, dtstart, from, to, budget, each, true);
}

Outcome expandByFullWalk(const Rule& rule, LocalTime dtstart, LocalTime from, LocalTime to,
                         Budget& budget, const std::function<bool(LocalTime)>& each) {
  return Run(rule, dtstart, from, to, budget, each, false);
}

}  // namespace hebdora::ical::recur
