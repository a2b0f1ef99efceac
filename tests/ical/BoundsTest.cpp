// SPDX-License-Identifier: MIT
// Input that could make a week cost without bound: rules that never end,
// rules that fire every second, thousands of exclusions.
#include <gtest/gtest.h>

#include "ICalTestSupport.h"

namespace hebdora::ical::testing {
namespace {

std::string Calendar(const std::string& events) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + events + "END:VCALENDAR\r\n";
}

TEST(Bounds, ARuleWithNoEndIsWorkedOutOnlyNearTheWeekACenturyOn) {
  CalendarSet set;
  ASSERT_TRUE(set.AddText(
      Calendar(
          "BEGIN:VEVENT\r\nUID:forever\r\nDTSTART:20000103T120000Z\r\nDTEND:20000103T121500Z\r\n"
          "RRULE:FREQ=HOURLY;INTERVAL=6\r\nSUMMARY:Forever\r\nEND:VEVENT\r\n"),
      "forever"));
  THebdora control(nullptr);
  // The week of Sunday 3 January 2100: 12:00 UTC every day and 6:00, 18:00 and 0:00 around it.
  const FillResult result = set.FillWeek(control, Date(2100, 1, 6), {.Zone = "UTC"});
  EXPECT_EQ(result.Occurrences, 28u);
  EXPECT_EQ(result.CutSeries, 0u);
  const std::vector<Slot> slots = SlotsOf(control, "Forever");
  ASSERT_EQ(slots.size(), 28u);
  EXPECT_EQ(slots.front(), (Slot{0, "0:00", "0:15"}));
  EXPECT_EQ(slots.back(), (Slot{6, "18:00", "18:15"}));
}

TEST(Bounds, ARuleOfEverySecondIsCutAtTheLimitAndTheCutCounted) {
  CalendarSet set;
  ASSERT_TRUE(set.AddText(Calendar("BEGIN:VEVENT\r\nUID:tick\r\nDTSTART:20260105T090000Z\r\n"
                                   "RRULE:FREQ=SECONDLY\r\nSUMMARY:Tick\r\nEND:VEVENT\r\n"),
                          "tick"));
  THebdora control(nullptr);
  FillOptions options{.Zone = "UTC"};
  options.MaxOccurrencesPerEvent = 50;
  const FillResult result = set.FillWeek(control, Date(2026, 1, 5), options);
  EXPECT_EQ(result.Occurrences, 50u);
  EXPECT_EQ(result.CutSeries, 1u);
  EXPECT_EQ(control.Times()->Count(), 50);
}

TEST(Bounds, ACountRuleOfHoursStartedYearsBeforeShowsItsWeek) {
  CalendarSet set;
  ASSERT_TRUE(
      set.AddText(Calendar("BEGIN:VEVENT\r\nUID:hours\r\nDTSTART:20200101T000000Z\r\n"
                           "RRULE:FREQ=HOURLY;COUNT=100000\r\nSUMMARY:Hours\r\nEND:VEVENT\r\n"),
                  "hours"));
  THebdora control(nullptr);
  // 100,000 hours from 2020 end on Thursday 29 May 2031 at 15:00.
  const FillResult week = set.FillWeek(control, Date(2026, 1, 5), {.Zone = "UTC"});
  EXPECT_EQ(week.Occurrences, 7u * 24);
  EXPECT_TRUE(week.Cuts.empty());
  const FillResult last = set.FillWeek(control, Date(2031, 5, 29), {.Zone = "UTC"});
  // Sunday 25 May to Thursday 29 May 15:00, that hour included.
  EXPECT_EQ(last.Occurrences, 4u * 24 + 16);
  EXPECT_TRUE(last.Cuts.empty());
}

TEST(Bounds, TenThousandExdatesEachTakeTheirOccurrenceAway) {
  // A daily series from 2000 whose first 10,000 days are excluded, all but the last.
  std::string exdates;
  for (int i = 0; i < 10000; ++i) {
    const int day = 36526 + i;  // TDateTime of 1 January 2000, onwards
    vcl::Word y, m, d;
    vcl::DecodeDate(day, y, m, d);
    char line[64];
    std::snprintf(line, sizeof line, "EXDATE:%04u%02u%02uT080000Z\r\n", y, m, d);
    if (i != 9999) exdates += line;
  }
  CalendarSet set;
  ASSERT_TRUE(set.AddText(
      Calendar("BEGIN:VEVENT\r\nUID:gaps\r\nDTSTART:20000101T080000Z\r\nDTEND:20000101T090000Z\r\n"
               "RRULE:FREQ=DAILY;UNTIL=20300101T000000Z\r\n" +
               exdates + "SUMMARY:Gaps\r\nEND:VEVENT\r\n"),
      "gaps"));
  // Day 10,000 from 1 January 2000 is 18 May 2027 (TDateTime 46525).
  vcl::Word y, m, d;
  vcl::DecodeDate(36526 + 9999, y, m, d);
  THebdora control(nullptr);
  set.FillWeek(control, 36526 + 9999, {.Zone = "UTC"});
  const int weekday = vcl::DayOfWeek(36526 + 9999) - 1;
  // Only the days from the last excluded one on are left in that week.
  const std::vector<Slot> slots = SlotsOf(control, "Gaps");
  ASSERT_FALSE(slots.empty());
  EXPECT_EQ(slots.front(), (Slot{weekday, "8:00", "9:00"}));
  EXPECT_EQ(static_cast<int>(slots.size()), 7 - weekday);
  THebdora earlier(nullptr);
  set.FillWeek(earlier, 36526 + 5000, {.Zone = "UTC"});
  EXPECT_TRUE(SlotsOf(earlier, "Gaps").empty());
}

TEST(Bounds, TheAppointmentsOfAWeekAreCappedAndTheRestCounted) {
  CalendarSet set;
  ASSERT_TRUE(set.AddText(
      Calendar("BEGIN:VEVENT\r\nUID:m\r\nDTSTART:20260104T000000Z\r\nDTEND:20260104T000100Z\r\n"
               "RRULE:FREQ=MINUTELY\r\nSUMMARY:Each minute\r\nEND:VEVENT\r\n"),
      "m"));
  THebdora control(nullptr);
  FillOptions options{.Zone = "UTC"};
  options.MaxOccurrencesPerEvent = 100000;
  options.MaxAppointments = 1000;
  const FillResult result = set.FillWeek(control, Date(2026, 1, 4), options);
  EXPECT_EQ(result.Occurrences, 7u * 24 * 60);
  EXPECT_EQ(result.Appointments, 1000u);
  EXPECT_EQ(result.CutSeries, 0u);
  EXPECT_EQ(result.LeftOut, 7u * 24 * 60 - 1000);
}

}  // namespace
}  // namespace hebdora::ical::testing
