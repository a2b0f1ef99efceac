// SPDX-License-Identifier: MIT
// RFC 5545 recurrence rules (RRULE) expanded on the wall clock of a series.
//
// Pure C++20 and the standard library; libical only reads the rule text (see
// fromLibical). The expansion works period by period as RFC 5545 describes it:
// for each period of FREQ x INTERVAL, the BY parts build the period's set of
// candidate starts (each part expands or limits as the RFC's table says), BYSETPOS
// picks from the sorted set, and the starts after DTSTART are handed out in
// increasing order until COUNT or UNTIL ends the series.
//
// Three shortcuts keep far windows and sparse rules cheap, and none changes a
// result (the tests compare each against the plain walk, expandByFullWalk):
//  - a rule without COUNT starts at the period that holds `from`, found by
//    arithmetic on the period index (so the interval's phase is kept exactly);
//    a rule with COUNT walks from DTSTART, since every earlier start counts;
//  - a sub-daily rule (and DAILY) steps over whole months, days, hours and
//    minutes in which BYMONTH, BYYEARDAY, BYMONTHDAY, BYDAY, BYHOUR or BYMINUTE
//    cannot match, instead of visiting each of their periods;
//  - a COUNT rule of sub-daily frequency counts the starts of each whole day
//    between DTSTART and `from` by arithmetic over the hours, minutes and
//    seconds the rule allows, instead of visiting the day's periods.
// Every step of every loop spends one tick of a Budget, so no rule can run
// longer than the budget allows.
//
// Choices where RFC 5545 leaves room or forbids something:
//  - DTSTART is always the first start of the series and counts toward COUNT,
//    whether or not it matches the rule; the rule's own starts at or before
//    DTSTART are not handed out.
//  - Rules the RFC forbids are refused, not guessed at (see validate): BYDAY
//    with an ordinal outside MONTHLY/YEARLY or with BYWEEKNO, BYWEEKNO outside
//    YEARLY, BYYEARDAY in DAILY/WEEKLY/MONTHLY, BYMONTHDAY in WEEKLY, values out
//    of range, INTERVAL < 1, COUNT < 1.
//  - BYSECOND=60 (a leap second) is accepted but never matches: the wall clock
//    here has no leap seconds, so that second is an invalid time like Feb 30.
//  - Invalid dates (Feb 30, BYMONTHDAY=31 in a 30-day month, week 53 in a year
//    of 52 weeks) are skipped, never moved.
//  - COUNT and UNTIL together (which the RFC forbids) are taken, whichever
//    ends the series first; BYSETPOS without another BY part picks from the
//    period's one candidate.
//  - YEARLY with BYWEEKNO: the period of year Y is Y's week-numbering year (weeks
//    start on WKST; week 1 is the first week with at least four days in Y), so
//    its days may lie in late December of Y-1 or early January of Y+1; INTERVAL
//    and BYSETPOS count those weeks as part of Y, and DTSTART's week-numbering
//    year is the first period. Without BYDAY, BYMONTHDAY or
//    BYYEARDAY the day in each week is DTSTART's weekday.
//  - BYDAY ordinals count within the month for MONTHLY and for YEARLY with
//    BYMONTH, within the year for YEARLY without BYMONTH; as a limit (with
//    BYMONTHDAY or BYYEARDAY) the same counting applies.
//  - BYSETPOS picks from the whole period's set, before the starts at or before
//    DTSTART are dropped.
//  - Only the proleptic Gregorian years 1 to 9999 exist: a DTSTART outside them
//    is refused, and starts that would fall outside are skipped.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

extern "C" {
struct icalrecurrencetype;
}

namespace hebdora::ical::recur {

// A wall-clock time of the series' zone (or floating), whole seconds. DATE
// values are their day at 00:00:00.
using LocalTime = std::chrono::local_seconds;

enum class Frequency { Secondly, Minutely, Hourly, Daily, Weekly, Monthly, Yearly };

// One BYDAY value: a weekday, and 0 for every such day of the period or +n/-n
// for the nth / nth-last one (MONTHLY and YEARLY only).
struct WeekdayNum {
  std::chrono::weekday day;
  int ordinal = 0;
  friend bool operator==(const WeekdayNum&, const WeekdayNum&) = default;
};

// A parsed RRULE. Empty BY lists are absent parts. Values as in RFC 5545:
// bySecond 0..60, byMinute 0..59, byHour 0..23, byMonthDay +-1..31,
// byYearDay +-1..366, byWeekNo +-1..53, byMonth 1..12, bySetPos +-1..366
// (negative counts from the end). Order and repeats in the lists do not matter.
struct Rule {
  Frequency frequency = Frequency::Daily;
  int interval = 1;
  std::optional<std::int64_t> count;  // COUNT, DTSTART included
  // UNTIL, inclusive, on the series' wall clock: the caller converts a UTC
  // UNTIL to the series' zone first (a DATE UNTIL is that day at 00:00:00).
  std::optional<LocalTime> until;
  std::vector<int> bySecond, byMinute, byHour, byMonthDay, byYearDay, byWeekNo, byMonth, bySetPos;
  std::vector<WeekdayNum> byDay;
  std::chrono::weekday weekStart = std::chrono::Monday;  // WKST
};

// The work allowed to one fill: a deadline on the steady clock and, for tests
// and fuzzing that must not depend on the machine's speed, a number of steps.
// Each step of each loop of the expansion calls spent() once; the clock is read
// every 256 steps. Once spent, it stays spent. One Budget may be shared by the
// expansion of many series (not by several threads at once).
class Budget {
 public:
  explicit Budget(std::chrono::steady_clock::duration allowance,
                  std::uint64_t maxSteps = std::numeric_limits<std::uint64_t>::max());
  // Counts one step; true when the deadline has passed or maxSteps were taken.
  bool spent();
  bool isSpent() const { return spent_; }
  std::uint64_t steps() const { return steps_; }

 private:
  std::chrono::steady_clock::time_point deadline_;
  std::uint64_t maxSteps_;
  std::uint64_t steps_ = 0;
  bool spent_ = false;
};

enum class Outcome {
  Complete,     // every start in the window was handed out (or each asked to stop)
  BudgetSpent,  // the budget ended the expansion; the starts handed out are right
                // but later ones in the window are missing
  Refused,      // the rule or DTSTART cannot be expanded (validate says why);
                // nothing was handed out
};

// Why rule cannot be expanded as written, or nullopt when it can.
std::optional<std::string> validate(const Rule& rule);

// Calls each(start) in increasing order for every start of the series in
// [from, to): DTSTART first (when in the window), then the rule's starts after
// it, ending at COUNT or UNTIL, at `to`, when each returns false (Complete), or
// when the budget is spent (BudgetSpent; DTSTART, which costs no work, is
// handed out even from a budget already spent). A DTSTART outside the years 1..9999
// or an invalid rule is Refused before anything is handed out.
Outcome expand(const Rule& rule, LocalTime dtstart, LocalTime from, LocalTime to, Budget& budget,
               const std::function<bool(LocalTime)>& each);

// The rule of libical's parse (icalrecurrencetype_from_string), or the reason it
// cannot be expanded: no FREQ, RSCALE/SKIP (non-Gregorian calendars), or what
// validate refuses. The UNTIL of the result is libical's UNTIL read as a wall
// time as written (date or date-time, UTC or not); a caller with a zoned series
// and a UTC UNTIL converts it to the zone before expanding.
std::variant<Rule, std::string> fromLibical(const icalrecurrencetype& rule);

// The expansion without its shortcuts: every period from DTSTART's on is
// visited. The same results as expand by construction; the tests hold expand to
// it.
Outcome expandByFullWalk(const Rule& rule, LocalTime dtstart, LocalTime from, LocalTime to,
                         Budget& budget, const std::function<bool(LocalTime)>& each);

}  // namespace hebdora::ical::recur
