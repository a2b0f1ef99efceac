// SPDX-License-Identifier: MIT
// How an event's span becomes boxes: DTEND against DURATION, events over
// midnight, events without length, all-day and multi-day events.
#include <gtest/gtest.h>

#include "ICalTestSupport.h"

namespace hebdora::ical::testing {
namespace {

struct SpanCase {
  const char* Summary;
  TDateTime Week;
  std::vector<Slot> Expected;
};

void PrintTo(const SpanCase& c, std::ostream* os) { *os << c.Summary << " in week of " << c.Week; }

class SpansTest : public ::testing::TestWithParam<SpanCase> {};

TEST_P(SpansTest, BoxesOfTheWeek) {
  const SpanCase& c = GetParam();
  CalendarSet set = LoadFixtures({"spans.ics"});
  THebdora control(nullptr);
  set.FillWeek(control, c.Week, {.Zone = "UTC"});
  EXPECT_EQ(SlotsOf(control, c.Summary), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Spans, SpansTest,
    ::testing::Values(
        SpanCase{"With end", Date(2026, 1, 4), {{1, "9:00", "10:30"}}},
        SpanCase{"With duration", Date(2026, 1, 4), {{2, "9:00", "10:45"}}},
        // Over midnight: one box per day; the part before midnight ends at 23:59.
        SpanCase{"Night shift", Date(2026, 1, 4), {{3, "22:00", "23:59"}, {4, "0:00", "1:30"}}},
        // Ending at midnight leaves nothing on the next day.
        SpanCase{"Until midnight", Date(2026, 1, 4), {{5, "20:00", "23:59"}}},
        // No DTEND or DURATION on a date-time: a box of no length, which the control does not draw.
        SpanCase{"No length", Date(2026, 1, 4), {{2, "12:00", "12:00"}}},
        // All-day events cover the control's shown hours of each of their days.
        SpanCase{"Holiday", Date(2026, 1, 4), {{2, "8:00", "17:00"}}},
        SpanCase{"Trip",
                 Date(2026, 1, 4),
                 {{4, "8:00", "17:00"}, {5, "8:00", "17:00"}, {6, "8:00", "17:00"}}},
        SpanCase{"Trip", Date(2026, 1, 11), {{0, "8:00", "17:00"}, {1, "8:00", "17:00"}}},
        // Starting in the week before: only the part in this week shows.
        SpanCase{"Weekend away", Date(2026, 1, 4), {{0, "0:00", "23:59"}, {1, "0:00", "8:00"}}},
        SpanCase{"Weekend away", Date(2026, 1, 3), {{6, "18:00", "23:59"}}}));

TEST(AllDay, FollowsTheControlsShownHours) {
  CalendarSet set = LoadFixtures({"spans.ics"});
  THebdora control(nullptr);
  control.SetDayStart("7:00");
  control.SetDayEnd("19:30");
  set.FillWeek(control, Date(2026, 1, 6), {.Zone = "UTC"});
  EXPECT_EQ(SlotsOf(control, "Holiday"), (std::vector<Slot>{{2, "7:00", "19:30"}}));
}

}  // namespace
}  // namespace hebdora::ical::testing
