// SPDX-License-Identifier: MIT
// Recurrence: which occurrences of a series land in a given week, and on
// which day and hours.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ICalTestSupport.h"
#include "recur/RecurTestSupport.h"

extern "C" {
#include <libical/ical.h>
}

namespace hebdora::ical::testing {
namespace {

struct WeekCase {
  const char* Summary;
  TDateTime Week;
  std::vector<Slot> Expected;
};

void PrintTo(const WeekCase& c, std::ostream* os) { *os << c.Summary << " in week of " << c.Week; }

class RecurrenceTest : public ::testing::TestWithParam<WeekCase> {};

TEST_P(RecurrenceTest, OccurrencesOfTheWeek) {
  const WeekCase& c = GetParam();
  CalendarSet set = LoadFixtures({"recurrence.ics"});
  THebdora control(nullptr);
  set.FillWeek(control, c.Week, {.Zone = "UTC"});
  EXPECT_EQ(SlotsOf(control, c.Summary), c.Expected);
}

// Floating times throughout, so the display zone takes no part.
INSTANTIATE_TEST_SUITE_P(
    Rules, RecurrenceTest,
    ::testing::Values(
        // DAILY with COUNT: three days, then nothing.
        WeekCase{"Daily three",
                 Date(2026, 1, 7),
                 {{1, "9:00", "10:00"}, {2, "9:00", "10:00"}, {3, "9:00", "10:00"}}},
        WeekCase{"Daily three", Date(2026, 1, 11), {}},
        // WEEKLY, INTERVAL=2, BYDAY, UNTIL: every other week, until the end of January.
        WeekCase{"Fortnightly", Date(2026, 1, 4), {{2, "14:00", "14:30"}, {4, "14:00", "14:30"}}},
        WeekCase{"Fortnightly", Date(2026, 1, 11), {}},
        WeekCase{"Fortnightly", Date(2026, 1, 24), {{2, "14:00", "14:30"}, {4, "14:00", "14:30"}}},
        WeekCase{"Fortnightly", Date(2026, 2, 1), {}},
        // MONTHLY BYMONTHDAY.
        WeekCase{"Rent", Date(2026, 1, 11), {{4, "8:00", "8:15"}}},
        WeekCase{"Rent", Date(2026, 2, 15), {{0, "8:00", "8:15"}}},
        WeekCase{"Rent", Date(2026, 2, 8), {}},
        // MONTHLY BYDAY=2TU and -1FR.
        WeekCase{"Club", Date(2026, 2, 8), {{2, "17:00", "18:30"}}},
        WeekCase{"Club", Date(2026, 2, 1), {}},
        WeekCase{"Retro", Date(2026, 2, 22), {{5, "16:00", "17:00"}}},
        WeekCase{"Retro", Date(2026, 2, 15), {}},
        // YEARLY on a date, decades after its start: shown over the control's hours.
        WeekCase{"Birthday", Date(2026, 3, 2), {{6, "8:00", "17:00"}}},
        WeekCase{"Birthday", Date(2026, 3, 8), {}},
        // RDATE adds an occurrence, EXDATE takes one away.
        WeekCase{"Lunch", Date(2026, 1, 4), {{1, "12:00", "13:00"}, {3, "15:00", "16:00"}}},
        WeekCase{"Lunch", Date(2026, 1, 11), {}},
        WeekCase{"Lunch", Date(2026, 1, 18), {{1, "12:00", "13:00"}}}));

// A set remembers what earlier fills learnt of its rules; any order of weeks
// (forward, back, jumps, with other display zones between) shows each week as
// a set that has filled nothing before.
TEST(RecurrenceMemory, EveryOrderOfWeeksShowsWhatAFreshSetShows) {
  const auto fresh = [](TDateTime week, const char* zone) {
    CalendarSet set = LoadFixtures({"recurrence.ics", "dst.ics"});
    THebdora control(nullptr);
    set.FillWeek(control, week, {.Zone = zone});
    return Boxes(control);
  };
  CalendarSet set = LoadFixtures({"recurrence.ics", "dst.ics"});
  THebdora control(nullptr);
  std::vector<std::pair<TDateTime, const char*>> order;
  for (int w = 0; w < 12; ++w) order.emplace_back(Date(2026, 1, 4) + 7 * w, "UTC");
  for (int w = 11; w >= 0; w -= 3) order.emplace_back(Date(2026, 1, 4) + 7 * w, "Asia/Tokyo");
  order.emplace_back(Date(2031, 3, 5), "UTC");
  order.emplace_back(Date(2026, 3, 1), "America/New_York");
  order.emplace_back(Date(2026, 2, 12), "UTC");
  for (const auto& [week, zone] : order) {
    SCOPED_TRACE(std::to_string(week) + " " + zone);
    set.FillWeek(control, week, {.Zone = zone});
    EXPECT_EQ(Boxes(control), fresh(week, zone));
  }
}

// Each rule of FREQ and INTERVAL alone is set beside the same rule with a
// BYMONTH part that changes nothing (every month, or DTSTART's own for
// YEARLY), which the expander takes through its limiting step: both must show
// the same occurrences, across the zones' clock changes, with COUNT and
// UNTIL, and weeks long after the start.
TEST(RecurrenceArithmetic, PlainRulesShowWhatTheSameRuleWithANeutralPartShows) {
  const std::vector<std::string> starts = {
      "DTSTART:20250330T023000",                        // floating
      "DTSTART:20250330T013000Z",                       // UTC
      "DTSTART;TZID=Europe/Berlin:20250330T023000",     // in the hour the clock skips
      "DTSTART;TZID=America/New_York:20251102T013000",  // in the hour that comes twice
      "DTSTART;TZID=Asia/Tokyo:20250131T090000",        // the 31st
      "DTSTART;VALUE=DATE:20250228",
  };
  const std::vector<std::string> rules = {
      "FREQ=DAILY",
      "FREQ=DAILY;INTERVAL=3;COUNT=40",
      "FREQ=WEEKLY;INTERVAL=2",
      "FREQ=WEEKLY;COUNT=9",
      "FREQ=MONTHLY",
      "FREQ=MONTHLY;INTERVAL=5;COUNT=7",
      "FREQ=YEARLY",
      "FREQ=DAILY;INTERVAL=2;UNTIL=",
      "FREQ=MONTHLY;UNTIL=",
  };
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
  int index = 0;
  for (const std::string& start : starts) {
    const bool date = start.find("DATE") != std::string::npos;
    const bool zoned = start.find("TZID") != std::string::npos || start.back() == 'Z';
    const std::string month = start.substr(start.find(':') + 5, 2);
    for (std::string rule : rules) {
      if (rule.back() == '=')
        rule += date ? "20250815" : zoned ? "20250815T120000Z" : "20250815T120000";
      const std::string neutral = rule.find("YEARLY") != std::string::npos
                                      ? ";BYMONTH=" + month
                                      : ";BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12";
      for (const std::string& form : {std::string("plain"), std::string("neutral")}) {
        text += "BEGIN:VEVENT\r\nUID:" + form + "-" + std::to_string(index) +
                "\r\nDTSTAMP:20250101T000000Z\r\n" + start + "\r\n" +
                (date ? "DURATION:P1D" : "DURATION:PT50M") +
                "\r\nSUMMARY:" + std::to_string(index) + "\r\nRRULE:" + rule +
                (form == "plain" ? "" : neutral) + "\r\nEND:VEVENT\r\n";
      }
      ++index;
    }
  }
  text += "END:VCALENDAR\r\n";
  CalendarSet set;
  ASSERT_TRUE(set.AddText(text, "rules"));
  std::vector<TDateTime> weeks = {Date(2025, 3, 30), Date(2025, 4, 6),  Date(2025, 10, 26),
                                  Date(2025, 11, 2), Date(2026, 2, 28), Date(2026, 3, 29),
                                  Date(2027, 7, 4),  Date(2030, 1, 31), Date(2096, 2, 29)};
  for (int w = 0; w < 30; ++w) weeks.push_back(Date(2025, 3, 2) + 23 * w);
  for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York"}) {
    for (const TDateTime week : weeks) {
      SCOPED_TRACE(std::string(zone) + " week of " + std::to_string(week));
      THebdora control(nullptr);
      set.FillWeek(control, week, {.Zone = zone});
      std::vector<std::string> plain, neutral;
      for (const Box& b : Boxes(control)) {
        const std::size_t dash = b.Misc.find('-');
        const std::string slot = b.Text + " day " + std::to_string(b.Day) + " " + b.Start + "-" +
                                 b.End + " " + b.Misc.substr(b.Misc.find(' ') + 1);
        (b.Misc.compare(0, dash, "plain") == 0 ? plain : neutral).push_back(slot);
      }
      std::sort(plain.begin(), plain.end());
      std::sort(neutral.begin(), neutral.end());
      std::vector<std::string> onlyPlain, onlyNeutral;
      std::set_difference(plain.begin(), plain.end(), neutral.begin(), neutral.end(),
                          std::back_inserter(onlyPlain));
      std::set_difference(neutral.begin(), neutral.end(), plain.begin(), plain.end(),
                          std::back_inserter(onlyNeutral));
      EXPECT_EQ(onlyPlain, onlyNeutral);
    }
  }
}

// The fills work each rule out only near the days asked for; each week
// shows what the plain walk of the rule from DTSTART gives for it.
TEST(RecurrenceDayParts, WeeksShowWhatThePlainWalkFromDtstartGives) {
  const std::vector<std::string> rules = {
      "FREQ=MONTHLY;BYMONTHDAY=15",
      "FREQ=MONTHLY;BYMONTHDAY=-1",
      "FREQ=MONTHLY;BYMONTHDAY=31",
      "FREQ=MONTHLY;BYDAY=2TU",
      "FREQ=MONTHLY;BYDAY=-1FR",
      "FREQ=MONTHLY;INTERVAL=3;BYDAY=-2MO",
      "FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=1,16;COUNT=24",
      "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1",
      "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH;COUNT=40",
      "FREQ=WEEKLY;INTERVAL=3;BYDAY=SU,SA;WKST=SU",
      "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,MO",
      "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,WE;WKST=TH",
      "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU",
      "FREQ=YEARLY;BYDAY=20MO",
      "FREQ=YEARLY;INTERVAL=2;BYMONTH=2,8;BYMONTHDAY=29",
      "FREQ=DAILY;INTERVAL=4;BYDAY=MO,TU",
      "FREQ=DAILY;INTERVAL=2;BYMONTH=2,3",
  };
  const std::vector<std::string> starts = {"DTSTART:20250305T090000",
                                           "DTSTART;TZID=Europe/Berlin:20250330T093000"};
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
  std::vector<std::pair<std::string, std::string>> series;  // uid, rule
  for (std::size_t z = 0; z < starts.size(); ++z) {
    for (std::size_t r = 0; r < rules.size(); ++r) {
      const std::string uid = "s" + std::to_string(z) + "-" + std::to_string(r);
      text += "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20250101T000000Z\r\n" + starts[z] +
              "\r\nDURATION:PT30M\r\nSUMMARY:" + uid + "\r\nRRULE:" + rules[r] +
              "\r\nEND:VEVENT\r\n";
      series.emplace_back(uid, rules[r]);
    }
  }
  text += "END:VCALENDAR\r\n";
  CalendarSet set;
  ASSERT_TRUE(set.AddText(text, "parts"));

  // Every occurrence of each series, walked from DTSTART, as FillWeek stamps it.
  icaltimezone* berlin = icaltimezone_get_builtin_timezone("Europe/Berlin");
  std::map<std::string, std::vector<std::pair<double, std::string>>> expected;
  for (const auto& [uid, rule] : series) {
    const bool zoned = uid[1] == '1';
    const std::string dtstart = zoned ? "20250330T093000" : "20250305T090000";
    recur::Budget budget(std::chrono::seconds{10});
    const auto walked = recur::expandByFullWalk(
        recur::testing::MustParse(rule), recur::testing::Wall(dtstart),
        recur::testing::Wall(dtstart), recur::testing::Wall("20280101"), budget,
        [&](recur::LocalTime wall) {
          icaltimetype t = icaltime_from_string(recur::testing::Stamp(wall).c_str());
          if (zoned) {
            // No start of these series falls in a gap or a repeated hour of Berlin.
            t.zone = berlin;
            t = icaltime_convert_to_zone(t, icaltimezone_get_utc_timezone());
          }
          expected[uid].emplace_back(Date(t.year, t.month, t.day), icaltime_as_ical_string(t));
          return true;
        });
    ASSERT_EQ(walked, recur::Outcome::Complete) << rule;
  }

  THebdora control(nullptr);
  for (int w = 0; w < 70; ++w) {
    const TDateTime sunday = Date(2025, 3, 2) + 7 * w + (w % 3 == 0 ? 0 : 7 * (w % 5));
    SCOPED_TRACE("week of " + std::to_string(sunday));
    set.FillWeek(control, sunday, {.Zone = "UTC"});
    std::map<std::string, std::set<std::string>> shown, wanted;
    for (const Box& b : Boxes(control)) {
      const std::size_t space = b.Misc.find(' ');
      shown[b.Misc.substr(0, space)].insert(b.Misc.substr(space + 1));
    }
    for (const auto& [uid, occurrences] : expected) {
      for (const auto& [day, stamp] : occurrences)
        if (day >= sunday && day < sunday + 7) wanted[uid].insert(stamp);
    }
    EXPECT_EQ(shown, wanted);
  }
}

// RSCALE=GREGORIAN is the calendar the expander works in; the rule is read
// once at load (the sanitizer build sees a leak of libical's scale name
// otherwise).
TEST(RecurrenceScale, AGregorianRscaleRuleShowsItsOccurrences) {
  CalendarSet set;
  ASSERT_TRUE(
      set.AddText("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:r\r\nDTSTART:20260105T090000\r\n"
                  "DURATION:PT1H\r\nRRULE:RSCALE=GREGORIAN;FREQ=WEEKLY;COUNT=2\r\nSUMMARY:R\r\n"
                  "END:VEVENT\r\nEND:VCALENDAR\r\n",
                  "scale"));
  THebdora control(nullptr);
  for (const TDateTime week : {Date(2026, 1, 4), Date(2026, 1, 11), Date(2026, 1, 18)}) {
    set.FillWeek(control, week, {.Zone = "UTC"});
    const std::vector<Slot> expected =
        week < Date(2026, 1, 18) ? std::vector<Slot>{{1, "9:00", "10:00"}} : std::vector<Slot>{};
    EXPECT_EQ(SlotsOf(control, "R"), expected) << week;
  }
}

TEST(RecurrenceOverrides, MovedOccurrenceReplacesItsOriginalAndCancelledOneIsGone) {
  CalendarSet set = LoadFixtures({"overrides.ics"});
  THebdora control(nullptr);
  set.FillWeek(control, Date(2026, 1, 4), {.Zone = "UTC"});
  const std::vector<Box> expected = {
      {1, "9:30", "9:45", "Standup", "overrides", "standup@example.com 20260105T093000Z"},
      {2, "9:30", "9:45", "Standup", "overrides", "standup@example.com 20260106T093000Z"},
      {3, "11:00", "11:30", "Standup (moved)", "overrides", "standup@example.com 20260107T093000Z"},
      {5, "9:30", "9:45", "Standup", "overrides", "standup@example.com 20260109T093000Z"},
  };
  EXPECT_EQ(Boxes(control), expected);
  EXPECT_EQ(set.SkippedCount().Cancelled, 1u);
  // A series and its override count once each.
  EXPECT_EQ(set.EventCount(), 2u);
}

}  // namespace
}  // namespace hebdora::ical::testing
