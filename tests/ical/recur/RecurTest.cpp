// SPDX-License-Identifier: MIT
// The recurrence expander: its shortcuts against the plain walk, the faults
// libical's iterator had, the budget, the years and the rules it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecurTestSupport.h"
#include "RuleGenerator.h"

namespace hebdora::ical::recur::testing {
namespace {

using std::chrono::seconds;

// The jump to the period of `from` and the skip over days, hours and minutes
// that cannot match hand out exactly what visiting every period does; here
// for random rules of every kind the expander takes (DTSTART need not match).
TEST(RecurShortcuts, EqualTheFullWalk) {
  Generator generator(5545, false);
  int compared = 0;
  for (int i = 0; i < 1000; ++i) {
    const Case c = generator.Next();
    const auto parsed = Parse(c.rule);
    if (std::holds_alternative<std::string>(parsed)) {
      ADD_FAILURE() << c.rule << ": " << std::get<std::string>(parsed);
      continue;
    }
    const Rule& rule = std::get<Rule>(parsed);
    const LocalTime dtstart = Wall(c.seed);
    const Expanded fast = Collect(kExpand, rule, dtstart, Wall(c.from), Wall(c.to));
    const Expanded slow = Collect(kFullWalk, rule, dtstart, Wall(c.from), Wall(c.to));
    ASSERT_EQ(fast.outcome, Outcome::Complete) << c.rule;
    ASSERT_EQ(slow.outcome, Outcome::Complete) << c.rule;
    EXPECT_EQ(fast.starts, slow.starts)
        << "DTSTART:" << c.seed << " RRULE:" << c.rule << " window " << c.from << " to " << c.to;
    // The first starts (up to the window's end, which the plain walk reaches soon).
    EXPECT_EQ(Collect(kExpand, rule, dtstart, dtstart, Wall(c.to), 30).starts,
              Collect(kFullWalk, rule, dtstart, dtstart, Wall(c.to), 30).starts)
        << "DTSTART:" << c.seed << " RRULE:" << c.rule;
    compared += !slow.starts.empty();
  }
  // Most windows hold starts, so the comparison says something.
  EXPECT_GT(compared, 300);
}

// COUNT rules of sub-daily frequency count the whole days between DTSTART
// and the window instead of walking them; windows before, across and after
// the day the count runs out.
TEST(RecurShortcuts, CountedDaysEqualTheFullWalk) {
  // Each runs out two to four days after DTSTART.
  const char* const rules[] = {
      "FREQ=SECONDLY;COUNT=200000",
      "FREQ=SECONDLY;COUNT=25;BYHOUR=1,13;BYMINUTE=5,59;BYSECOND=0,30",
      "FREQ=SECONDLY;INTERVAL=7;COUNT=2000;BYMINUTE=0,1,2",
      "FREQ=SECONDLY;INTERVAL=13;COUNT=600;BYSECOND=1,2,59;BYDAY=MO,TU,TH",
      "FREQ=MINUTELY;INTERVAL=7;COUNT=50;BYHOUR=0,23;BYSECOND=1,2;BYSETPOS=-1",
      "FREQ=MINUTELY;COUNT=400;BYMINUTE=0,30;BYSECOND=10,20,30;BYSETPOS=1,2,-1",
      "FREQ=MINUTELY;INTERVAL=90;COUNT=50",
      "FREQ=HOURLY;INTERVAL=5;COUNT=12;BYHOUR=0,4,5,10,15,20,23;BYMINUTE=1,2",
      "FREQ=HOURLY;INTERVAL=25;COUNT=3;BYDAY=MO,WE,FR,SA",
      "FREQ=HOURLY;COUNT=70;BYMINUTE=10,20;BYSETPOS=2",
  };
  const LocalTime dtstart = Wall("20261221T134517");
  int ends = 0;
  for (const char* text : rules) {
    const Rule rule = MustParse(text);
    // One plain walk of the whole series (it ends before day 5), cut into the windows.
    const Expanded all = Collect(kFullWalk, rule, dtstart, dtstart, kEndOfTime(), 1000000);
    ASSERT_EQ(all.outcome, Outcome::Complete) << text;
    EXPECT_TRUE(all.starts.empty() || Wall(all.starts.back()) < dtstart + std::chrono::days{5})
        << text;
    for (int day = 1; day <= 5; ++day) {
      const LocalTime from = dtstart + std::chrono::days{day} - std::chrono::hours{7};
      const LocalTime to = from + std::chrono::hours{30};
      std::vector<std::string> expected;
      for (const std::string& start : all.starts) {
        if (Wall(start) >= from && Wall(start) < to) expected.push_back(start);
      }
      const Expanded fast = Collect(kExpand, rule, dtstart, from, to, 1000000);
      EXPECT_EQ(fast.starts, expected) << text << " from day " << day;
      EXPECT_EQ(fast.outcome, Outcome::Complete);
      ends += expected.empty() ? 0 : 1;
    }
  }
  EXPECT_GT(ends, 10);
}

struct WindowCase {
  const char* what;
  const char* dtstart;
  const char* rule;
  const char* from;
  const char* to;
  std::vector<std::string> expected;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.what; }

class RecurWindows : public ::testing::TestWithParam<WindowCase> {};

TEST_P(RecurWindows, HandOutTheStartsOfTheWindow) {
  const WindowCase& c = GetParam();
  const Rule rule = MustParse(c.rule);
  const Expanded got = Collect(kExpand, rule, Wall(c.dtstart), Wall(c.from), Wall(c.to));
  EXPECT_EQ(got.outcome, Outcome::Complete);
  EXPECT_EQ(got.starts, c.expected);
}

// Rules that libical 3.0.16's iterator expanded wrongly, far from DTSTART or at
// all, and the ends of the years.
const WindowCase kWindows[] = {
    {"HOURLY;INTERVAL=3 keeps its phase far from DTSTART",
     "20200101T010000",
     "FREQ=HOURLY;INTERVAL=3",
     "20261221T000000",
     "20261221T090000",
     {"20261221T010000", "20261221T040000", "20261221T070000"}},
    {"HOURLY;INTERVAL=5 keeps its phase far from DTSTART",
     "20200101T000000",
     "FREQ=HOURLY;INTERVAL=5",
     "20261221T000000",
     "20261221T120000",
     // 2546 days after DTSTART: 61104 hours, 61104 mod 5 = 4.
     {"20261221T010000", "20261221T060000", "20261221T110000"}},
    {"WEEKLY;INTERVAL=2;WKST=SA with a day between WKST and DTSTART's weekday",
     "20261222T090000",  // a Tuesday; its week (from Saturday) began 19 December
     "FREQ=WEEKLY;INTERVAL=2;WKST=SA;BYDAY=SU,TU;COUNT=6",
     "20261201T000000",
     "20270301T000000",
     {"20261222T090000", "20270103T090000", "20270105T090000", "20270117T090000", "20270119T090000",
      "20270131T090000"}},
    {"YEARLY;BYWEEKNO=1 in a week that starts in December",
     "20141229T080000",  // ISO 2015-W01
     "FREQ=YEARLY;BYWEEKNO=1;BYDAY=MO",
     "20190101T000000",
     "20210201T000000",
     {"20191230T080000", "20210104T080000"}},
    {"YEARLY;BYWEEKNO=53 in a week that ends in January",
     "20151228T080000",  // ISO 2015-W53
     "FREQ=YEARLY;BYWEEKNO=53;BYDAY=SU",
     "20200101T000000",
     "20270201T000000",
     {"20210103T080000", "20270103T080000"}},
    {"YEARLY;INTERVAL=2;BYWEEKNO counts the week-numbering years",
     "20141229T080000",
     "FREQ=YEARLY;INTERVAL=2;BYWEEKNO=1;BYDAY=MO",
     "20141201T000000",
     "20210201T000000",
     // week 1 of 2015, 2017, 2019, 2021
     {"20141229T080000", "20170102T080000", "20181231T080000", "20210104T080000"}},
    {"YEARLY;BYWEEKNO;BYDAY=MO far after DTSTART is a Monday",
     "19970512T090000",
     "FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO",
     "20260101T000000",
     "20280101T000000",
     {"20260511T090000", "20270517T090000"}},
    {"SECONDLY without INTERVAL goes on in later weeks",
     "20260101T000000",
     "FREQ=SECONDLY",
     "20261221T120000",
     "20261221T120003",
     {"20261221T120000", "20261221T120001", "20261221T120002"}},
    {"FREQ=SECONDLY;BYMONTHDAY=31;BYDAY=MO,WE,FR",
     "20260101T000000",
     "FREQ=SECONDLY;BYMONTHDAY=31;BYDAY=MO,WE,FR;BYHOUR=0;BYMINUTE=0;BYSECOND=0,1",
     "20260102T000000",
     "20270101T000000",
     // the 31sts on Monday, Wednesday or Friday in 2026
     {"20260731T000000", "20260731T000001", "20260831T000000", "20260831T000001"}},
    {"FREQ=SECONDLY;BYYEARDAY=1,-1,366 a week at New Year",
     "20200101T000000",
     "FREQ=SECONDLY;BYYEARDAY=1,-1,366;BYHOUR=12;BYMINUTE=0;BYSECOND=0",
     "20261228T000000",
     "20270104T000000",
     {"20261231T120000", "20270101T120000"}},
    {"MINUTELY;INTERVAL=5;COUNT=30;BYHOUR=9,17 on a DATE start",
     "20261221",
     "FREQ=MINUTELY;INTERVAL=5;COUNT=30;BYHOUR=9,17",
     "20261222T000000",
     "20261223T000000",
     // 00:00 and 24 starts on the 21st, then the last 5 on the 22nd.
     {"20261222T090000", "20261222T090500", "20261222T091000", "20261222T091500",
      "20261222T092000"}},
    {"Past 2582: YEARLY",
     "19970101T090000",
     "FREQ=YEARLY;BYMONTH=7;BYDAY=-1FR",
     "30000101T000000",
     "30020101T000000",
     {"30000725T090000", "30010731T090000"}},
    {"The last days of year 9999",
     "99991229T000000",
     "FREQ=DAILY",
     "99991230T000000",
     "99991231T235959",
     {"99991230T000000", "99991231T000000"}},
    {"WEEKLY at year 1",
     "00010101T100000",
     "FREQ=WEEKLY;COUNT=3;WKST=SU",
     "00010101T000000",
     "00020101T000000",
     {"00010101T100000", "00010108T100000", "00010115T100000"}},
    {"YEARLY on 29 February: leap years only, proleptic",
     "00040229T000000",
     "FREQ=YEARLY",
     "00040101T000000",
     "00130101T000000",
     {"00040229T000000", "00080229T000000", "00120229T000000"}},
    {"DTSTART that the rule does not give is the first start",
     "20261222T090000",
     "FREQ=MONTHLY;BYMONTHDAY=1;COUNT=3",
     "20260101T000000",
     "20280101T000000",
     {"20261222T090000", "20270101T090000", "20270201T090000"}},
    {"BYSECOND=60 never matches",
     "20261222T090000",
     "FREQ=MINUTELY;BYSECOND=30,60;COUNT=3",
     "20261222T000000",
     "20261223T000000",
     {"20261222T090000", "20261222T090030", "20261222T090130"}},
    {"BYSETPOS picks from the whole period, before DTSTART's are dropped",
     "20261215T090000",
     "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=1,-1;COUNT=3",
     "20261201T000000",
     "20280101T000000",
     {"20261215T090000", "20261231T090000", "20270101T090000"}},
    {"UNTIL is inclusive",
     "20261221T090000",
     "FREQ=DAILY;UNTIL=20261223T090000",
     "20261201T000000",
     "20270101T000000",
     {"20261221T090000", "20261222T090000", "20261223T090000"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RecurWindows, ::testing::ValuesIn(kWindows));

// A rule that can never match ends, by reasoning or by the budget, and the
// budget says which; a step budget makes it the same on every machine.
TEST(RecurBudget, EndsRulesThatNeverMatch) {
  const struct {
    const char* rule;
    Outcome outcome;
  } cases[] = {
      // COUNT makes the walk start at DTSTART, in year 1, and run to the window
      // in 9999: the skip over months and days that cannot match keeps it short...
      {"FREQ=SECONDLY;COUNT=5;BYMONTH=2;BYMONTHDAY=30", Outcome::Complete},
      {"FREQ=YEARLY;COUNT=5;BYMONTH=2;BYMONTHDAY=30", Outcome::Complete},
      {"FREQ=MINUTELY;COUNT=2;BYSECOND=60", Outcome::Complete},
      // ...and whole days are counted, not walked second by second...
      {"FREQ=SECONDLY;COUNT=1000000000", Outcome::Complete},
      {"FREQ=MINUTELY;COUNT=2000000;BYSECOND=1,2,3;BYHOUR=1,2", Outcome::Complete},
      // ...but a walk of every day for 9999 years is too long for the budget.
      {"FREQ=SECONDLY;COUNT=5;BYMONTHDAY=30;BYYEARDAY=60", Outcome::BudgetSpent},
      // Without COUNT the walk starts at the window, which is short.
      {"FREQ=SECONDLY;BYMONTHDAY=30;BYYEARDAY=60", Outcome::Complete},
  };
  for (const auto& c : cases) {
    const Rule rule = MustParse(c.rule);
    Budget budget(std::chrono::hours{1}, 1000000);
    const Outcome outcome =
        expand(rule, Wall("00010101T000000"), Wall("99990101T000000"), Wall("99990108T000000"),
               budget, [&](LocalTime) { return true; });
    EXPECT_EQ(outcome, c.outcome) << c.rule;
    EXPECT_LE(budget.steps(), 1000001u) << c.rule;
  }
}

TEST(RecurBudget, DeadlineEndsAWalkAndStaysSpent) {
  const Rule rule = MustParse("FREQ=SECONDLY;COUNT=5;BYMONTHDAY=30;BYYEARDAY=60");
  Budget budget(std::chrono::milliseconds{0});  // spent when the clock is first read
  const Outcome outcome = expand(rule, Wall("00010101T000000"), Wall("99990101T000000"),
                                 Wall("99990108T000000"), budget, [](LocalTime) { return true; });
  EXPECT_EQ(outcome, Outcome::BudgetSpent);
  EXPECT_TRUE(budget.isSpent());
  // The next series of the same fill gets its DTSTART only.
  std::vector<LocalTime> got;
  EXPECT_EQ(
      expand(MustParse("FREQ=DAILY"), Wall("20260101"), Wall("20260101"), Wall("20260201"), budget,
             [&](LocalTime t) {
               got.push_back(t);
               return true;
             }),
      Outcome::BudgetSpent);
  EXPECT_EQ(got, std::vector<LocalTime>{Wall("20260101")});
}

TEST(RecurExpand, StopsWhenAskedAndHandsOutInOrder) {
  const Rule rule = MustParse("FREQ=DAILY;BYHOUR=9,17");
  std::vector<LocalTime> got;
  Budget budget(std::chrono::seconds{10});
  EXPECT_EQ(expand(rule, Wall("20261221T090000"), Wall("20261221T000000"), Wall("20270101T000000"),
                   budget,
                   [&](LocalTime t) {
                     got.push_back(t);
                     return got.size() < 3;
                   }),
            Outcome::Complete);
  EXPECT_EQ(got, (std::vector<LocalTime>{Wall("20261221T090000"), Wall("20261221T170000"),
                                         Wall("20261222T090000")}));
}

TEST(RecurExpand, RefusesADtstartOutsideTheYears) {
  Budget budget(std::chrono::seconds{10});
  const LocalTime year10000 = Wall("99991231T000000") + std::chrono::days{1};
  const LocalTime year0 = Wall("00010101T000000") - seconds{1};
  for (const LocalTime start : {year10000, year0}) {
    bool called = false;
    EXPECT_EQ(expand(MustParse("FREQ=DAILY"), start, year0, year10000, budget,
                     [&](LocalTime) { return called = true; }),
              Outcome::Refused);
    EXPECT_FALSE(called);
  }
}

// What fromLibical refuses, with the reason.
TEST(RecurLibical, RefusesRulesThatCannotBeExpandedAsWritten) {
  const struct {
    const char* rule;
    const char* reason;
  } cases[] = {
      {"INTERVAL=2", "FREQ"},
      {"FREQ=HOURLY;COUNT=2;BYDAY=5MO", "ordinals"},
      {"FREQ=WEEKLY;BYDAY=1MO", "ordinals"},
      {"FREQ=YEARLY;BYWEEKNO=1;BYDAY=1MO", "BYWEEKNO"},
      {"FREQ=MONTHLY;BYWEEKNO=1", "BYWEEKNO"},
      {"FREQ=MONTHLY;BYYEARDAY=1", "BYYEARDAY"},
      {"FREQ=DAILY;BYYEARDAY=1", "BYYEARDAY"},
      {"FREQ=WEEKLY;BYMONTHDAY=1", "BYMONTHDAY"},
  };
  for (const auto& c : cases) {
    const auto result = Parse(c.rule);
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.rule;
    EXPECT_NE(std::get<std::string>(result).find(c.reason), std::string::npos)
        << c.rule << ": " << std::get<std::string>(result);
  }
  // And validate says the same of a Rule built by hand.
  Rule r;
  r.interval = 0;
  EXPECT_TRUE(validate(r).has_value());
  r.interval = 1;
  r.byHour = {24};
  EXPECT_TRUE(validate(r).has_value());
  r.byHour = {23};
  EXPECT_FALSE(validate(r).has_value());
}

TEST(RecurLibical, ReadsEveryPart) {
  const Rule r = MustParse(
      "FREQ=YEARLY;INTERVAL=2;COUNT=7;WKST=SU;BYSECOND=1,2;BYMINUTE=3;BYHOUR=4;BYMONTHDAY=-1;"
      "BYYEARDAY=100;BYMONTH=5,6;BYDAY=-2MO,TU;BYSETPOS=-1");
  EXPECT_EQ(r.frequency, Frequency::Yearly);
  EXPECT_EQ(r.interval, 2);
  EXPECT_EQ(r.count, 7);
  EXPECT_EQ(r.weekStart, std::chrono::Sunday);
  EXPECT_EQ(r.bySecond, (std::vector<int>{1, 2}));
  EXPECT_EQ(r.byMinute, (std::vector<int>{3}));
  EXPECT_EQ(r.byHour, (std::vector<int>{4}));
  EXPECT_EQ(r.byMonthDay, (std::vector<int>{-1}));
  EXPECT_EQ(r.byYearDay, (std::vector<int>{100}));
  EXPECT_EQ(r.byMonth, (std::vector<int>{5, 6}));
  EXPECT_EQ(r.byDay,
            (std::vector<WeekdayNum>{{std::chrono::Monday, -2}, {std::chrono::Tuesday, 0}}));
  EXPECT_EQ(r.bySetPos, (std::vector<int>{-1}));
  EXPECT_FALSE(r.until.has_value());
  EXPECT_EQ(MustParse("FREQ=DAILY;UNTIL=20261224T235959Z").until, Wall("20261224T235959"));
  EXPECT_EQ(MustParse("FREQ=DAILY;UNTIL=20261224").until, Wall("20261224T000000"));
}

}  // namespace
}  // namespace hebdora::ical::recur::testing
