// Recurrence: which occurrences of a series land in a given week, and on
// which day and hours.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "ICalTestSupport.h"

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

// Rules of FREQ and INTERVAL alone are worked out without libical's iterator.
// Each is set beside the same rule with a BYMONTH part that changes nothing
// (every month, or DTSTART's own for YEARLY), which libical expands: both must
// show the same occurrences, across the zones' clock changes, with COUNT and
// UNTIL, and weeks long after the start.
TEST(RecurrenceArithmetic, PlainRulesShowWhatLibicalsIteratorShows) {
  const std::vector<std::string> starts = {
      "DTSTART:20250330T023000",                        // floating
      "DTSTART:20250330T013000Z",                       // UTC
      "DTSTART;TZID=Europe/Berlin:20250330T023000",     // in the hour the clock skips
      "DTSTART;TZID=America/New_York:20251102T013000",  // in the hour that comes twice
      "DTSTART;TZID=Asia/Tokyo:20250131T090000",        // the 31st
      "DTSTART;VALUE=DATE:20250228",
  };
  const std::vector<std::string> rules = {
      "FREQ=DAILY",          "FREQ=DAILY;INTERVAL=3;COUNT=40", "FREQ=WEEKLY;INTERVAL=2",
      "FREQ=WEEKLY;COUNT=9", "FREQ=MONTHLY",                   "FREQ=MONTHLY;INTERVAL=5;COUNT=7",
      "FREQ=YEARLY",         "FREQ=DAILY;INTERVAL=2;UNTIL=",   "FREQ=MONTHLY;UNTIL=",
  };
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
  int index = 0;
  for (const std::string& start : starts) {
    const bool date = start.find("DATE") != std::string::npos;
    const bool zoned = start.find("TZID") != std::string::npos || start.back() == 'Z';
    const std::string month = start.substr(start.find(':') + 5, 2);
    for (std::string rule : rules) {
      if (rule.back() == '=') rule += date ? "20250815" : zoned ? "20250815T120000Z" : "20250815T120000";
      const std::string neutral =
          rule.find("YEARLY") != std::string::npos ? ";BYMONTH=" + month
                                                   : ";BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12";
      for (const std::string& form : {std::string("plain"), std::string("libical")}) {
        text += "BEGIN:VEVENT\r\nUID:" + form + "-" + std::to_string(index) +
                "\r\nDTSTAMP:20250101T000000Z\r\n" + start + "\r\n" +
                (date ? "DURATION:P1D" : "DURATION:PT50M") + "\r\nSUMMARY:" +
                std::to_string(index) + "\r\nRRULE:" + rule +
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
      std::vector<std::string> plain, libical;
      for (const Box& b : Boxes(control)) {
        const std::size_t dash = b.Misc.find('-');
        const std::string slot = b.Text + " day " + std::to_string(b.Day) + " " + b.Start + "-" +
                                 b.End + " " + b.Misc.substr(b.Misc.find(' ') + 1);
        (b.Misc.compare(0, dash, "plain") == 0 ? plain : libical).push_back(slot);
      }
      std::sort(plain.begin(), plain.end());
      std::sort(libical.begin(), libical.end());
      std::vector<std::string> onlyPlain, onlyLibical;
      std::set_difference(plain.begin(), plain.end(), libical.begin(), libical.end(),
                          std::back_inserter(onlyPlain));
      std::set_difference(libical.begin(), libical.end(), plain.begin(), plain.end(),
                          std::back_inserter(onlyLibical));
      EXPECT_EQ(onlyPlain, onlyLibical);
    }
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
