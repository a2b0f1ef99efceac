// SPDX-License-Identifier: MIT
// Time zones: floating, UTC, a VTIMEZONE of the file, a zone of the system's
// zoneinfo, the display zone, and daylight-saving changes inside a week.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ICalTestSupport.h"

namespace hebdora::ical::testing {
namespace {

struct ZoneCase {
  const char* Fixture;
  const char* Summary;
  const char* Zone;
  TDateTime Week;
  std::vector<Slot> Expected;
};

void PrintTo(const ZoneCase& c, std::ostream* os) {
  *os << c.Summary << " shown in " << c.Zone << ", week of " << c.Week;
}

class ZonesTest : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(ZonesTest, ShownAtTheDisplayZonesHours) {
  const ZoneCase& c = GetParam();
  CalendarSet set = LoadFixtures({c.Fixture});
  THebdora control(nullptr);
  set.FillWeek(control, c.Week, {.Zone = c.Zone});
  EXPECT_EQ(SlotsOf(control, c.Summary), c.Expected);
}

std::vector<Slot> Daily(const char* start, const char* end) {
  std::vector<Slot> slots;
  for (int day = 0; day < 7; ++day) slots.push_back({day, start, end});
  return slots;
}

std::vector<Slot> SundayThenDaily(Slot sunday, const char* start, const char* end) {
  std::vector<Slot> slots = Daily(start, end);
  slots[0] = sunday;
  return slots;
}

const TDateTime kJan4 = Date(2026, 1, 4);

INSTANTIATE_TEST_SUITE_P(
    Kinds, ZonesTest,
    ::testing::Values(
        ZoneCase{"zones.ics", "Floating", "UTC", kJan4, {{1, "9:00", "10:00"}}},
        ZoneCase{"zones.ics", "Floating", "Asia/Tokyo", kJan4, {{1, "9:00", "10:00"}}},
        ZoneCase{"zones.ics", "UTC", "UTC", kJan4, {{1, "9:00", "10:00"}}},
        ZoneCase{"zones.ics", "UTC", "Europe/Berlin", kJan4, {{1, "10:00", "11:00"}}},
        ZoneCase{"zones.ics", "UTC", "Asia/Tokyo", kJan4, {{1, "18:00", "19:00"}}},
        ZoneCase{"zones.ics", "Own zone", "UTC", kJan4, {{1, "3:30", "4:30"}}},
        ZoneCase{"zones.ics", "Own zone", "Europe/Berlin", kJan4, {{1, "4:30", "5:30"}}},
        ZoneCase{"zones.ics", "System zone", "UTC", kJan4, {{1, "14:00", "15:00"}}},
        ZoneCase{"zones.ics", "System zone", "America/New_York", kJan4, {{1, "9:00", "10:00"}}},
        // 9:00 in New York is 23:00 in Tokyo: it ends at Tokyo's midnight.
        ZoneCase{"zones.ics", "System zone", "Asia/Tokyo", kJan4, {{1, "23:00", "23:59"}}}));

INSTANTIATE_TEST_SUITE_P(
    DaylightSaving, ZonesTest,
    ::testing::Values(
        // A New York series keeps its wall time there; Berlin sees it move when
        // New York changes (8 March 2026) and again when Berlin does (29 March).
        ZoneCase{"dst.ics", "New York morning", "America/New_York", Date(2026, 3, 8),
                 Daily("9:00", "10:00")},
        ZoneCase{"dst.ics", "New York morning", "Europe/Berlin", Date(2026, 3, 1),
                 Daily("15:00", "16:00")},
        ZoneCase{"dst.ics", "New York morning", "Europe/Berlin", Date(2026, 3, 8),
                 Daily("14:00", "15:00")},
        ZoneCase{"dst.ics", "New York morning", "Europe/Berlin", Date(2026, 3, 22),
                 Daily("14:00", "15:00")},
        ZoneCase{"dst.ics", "New York morning", "Europe/Berlin", Date(2026, 3, 29),
                 Daily("15:00", "16:00")},
        // The display zone changes on the week's Sunday: that day differs from the rest.
        ZoneCase{"dst.ics", "UTC five", "America/New_York", Date(2026, 3, 8),
                 SundayThenDaily({0, "0:00", "0:30"}, "1:00", "1:30")},
        ZoneCase{"dst.ics", "UTC five", "America/New_York", Date(2026, 11, 1),
                 SundayThenDaily({0, "1:00", "1:30"}, "0:00", "0:30")},
        // Berlin springs forward at 1:00 UTC, inside this half hour: the box spans the lost hour.
        ZoneCase{"dst.ics", "UTC early", "Europe/Berlin", Date(2026, 3, 29),
                 SundayThenDaily({0, "1:30", "3:00"}, "2:30", "3:00")},
        // Falling back inside it, the wall clock ends before it starts: the box keeps its length.
        ZoneCase{"dst.ics", "UTC early", "Europe/Berlin", Date(2026, 10, 25),
                 SundayThenDaily({0, "2:30", "3:00"}, "1:30", "2:00")}));

TEST(DisplayZone, UnknownNameIsRefusedAndLeavesTheControlAlone) {
  CalendarSet set = LoadFixtures({"zones.ics"});
  THebdora control(nullptr);
  control.SetTime(0, "8:00", "9:00", "mine", "me", "");
  try {
    set.FillWeek(control, kJan4, {.Zone = "Mars/Olympus_Mons"});
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "unknown time zone 'Mars/Olympus_Mons'");
  }
  EXPECT_EQ(control.Times()->Count(), 1);
}

TEST(DisplayZone, DefaultsToTheSystemsLocalZone) {
  const char* old = std::getenv("TZ");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("TZ", "Asia/Tokyo", 1);
  EXPECT_EQ(SystemZoneName(), "Asia/Tokyo");
  CalendarSet set = LoadFixtures({"zones.ics"});
  THebdora control(nullptr);
  set.FillWeek(control, kJan4);
  EXPECT_EQ(SlotsOf(control, "UTC"), (std::vector<Slot>{{1, "18:00", "19:00"}}));
  if (old != nullptr) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
}

// libical works out every onset of a file's zone from the first one on, so a
// rule that repeats within the year would cost millions of onsets at the
// first fill (FREQ=MINUTELY from 1601 ran for minutes). Such a zone is
// refused; the rules real zones have are kept.
TEST(Zones, AZoneWhoseRulesRepeatOftenIsRefusedAndRealRulesAreKept) {
  const auto calendar = [](const std::string& rule) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTIMEZONE\r\nTZID:Own\r\n"
           "BEGIN:STANDARD\r\nDTSTART:16011028T030000\r\nTZOFFSETFROM:+0300\r\n"
           "TZOFFSETTO:+0200\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
           "BEGIN:DAYLIGHT\r\nDTSTART:16010101T000000\r\nTZOFFSETFROM:+0200\r\n"
           "TZOFFSETTO:+0300\r\nRRULE:" +
           rule +
           "\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\nBEGIN:VEVENT\r\nUID:z\r\n"
           "DTSTART;TZID=Own:20260706T090000\r\nDURATION:PT1H\r\nSUMMARY:Zoned\r\n"
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
  };
  const char* const kept[] = {
      "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU",
      "FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=23,24,25,26,27,28,29;BYDAY=FR",
      "FREQ=YEARLY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;BYDAY=1SU",
  };
  for (const char* rule : kept) {
    SCOPED_TRACE(rule);
    CalendarSet set;
    ASSERT_TRUE(set.AddText(calendar(rule), "own"));
    EXPECT_TRUE(set.Problems().empty()) << set.Problems().front().Text();
    THebdora control(nullptr);
    set.FillWeek(control, Date(2026, 7, 6), {.Zone = "UTC"});
    EXPECT_EQ(SlotsOf(control, "Zoned"), (std::vector<Slot>{{1, "6:00", "7:00"}}));
  }
  const char* const refused[] = {
      "FREQ=MINUTELY",
      "FREQ=DAILY",
      "FREQ=YEARLY;BYHOUR=1,2",
      "FREQ=YEARLY;BYYEARDAY=1,2,3,4,5,6,7,8,9,10,11,12,13",
      "FREQ=YEARLY;BYMONTH=3;BYDAY=SU,MO,TU",
      "FREQ=YEARLY;BYWEEKNO=1,2",
  };
  for (const char* rule : refused) {
    SCOPED_TRACE(rule);
    CalendarSet set;
    ASSERT_TRUE(set.AddText(calendar(rule), "own"));
    ASSERT_EQ(set.Problems().size(), 2u);
    EXPECT_EQ(set.Problems()[0].Text().rfind("own: VTIMEZONE 'Own' cannot be used: the RRULE '", 0),
              0u)
        << set.Problems()[0].Text();
    EXPECT_EQ(set.Problems()[1].Text(),
              "own:18: VEVENT 'Zoned' DTSTART has the unknown time zone 'Own'; left out");
  }
}

}  // namespace
}  // namespace hebdora::ical::testing
