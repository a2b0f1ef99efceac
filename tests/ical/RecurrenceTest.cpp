// Recurrence: which occurrences of a series land in a given week, and on
// which day and hours.
#include <gtest/gtest.h>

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
