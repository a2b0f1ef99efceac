// SPDX-License-Identifier: MIT
// Wall times of a zone as instants and back, by RFC 5545 (3.3.5), over the
// years 1 to 9999; the expected instants are Python's zoneinfo's.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ICalTestSupport.h"

namespace hebdora::ical::testing {
namespace {

using namespace std::chrono;

// "20150308T073000" -> wall seconds.
agenda::LocalTime Wall(const std::string& s) {
  const auto n = [&](std::size_t at, std::size_t len) { return std::stoi(s.substr(at, len)); };
  const agenda::LocalDate day{sys_days{year{n(0, 4)} / month{static_cast<unsigned>(n(4, 2))} /
                                       std::chrono::day{static_cast<unsigned>(n(6, 2))}}
                                  .time_since_epoch()};
  return agenda::LocalTime{day + hours{n(9, 2)} + minutes{n(11, 2)} + seconds{n(13, 2)}};
}

agenda::LocalDate DayOf(agenda::LocalTime t) { return floor<days>(t); }

CalendarSet OneEvent(const std::string& lines) {
  CalendarSet set;
  EXPECT_TRUE(set.AddText("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:e\r\n" + lines +
                              "SUMMARY:E\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
                          "walls"));
  EXPECT_TRUE(set.Problems().empty()) << set.Problems().front().Text();
  return set;
}

struct WallCase {
  const char* What;
  std::string Lines;       // DTSTART and DTEND or DURATION
  std::string Start, End;  // in UTC
};

void PrintTo(const WallCase& c, std::ostream* os) { *os << c.What; }

class WallTimeTest : public ::testing::TestWithParam<WallCase> {};

TEST_P(WallTimeTest, ReadAsTheInstantTheRfcNames) {
  const WallCase& c = GetParam();
  const CalendarSet set = OneEvent(c.Lines);
  const agenda::LocalTime start = Wall(c.Start);
  const RangeResult r = set.Events(DayOf(start), 1, {.Zone = "UTC"});
  ASSERT_EQ(r.Events.size(), 1u);
  EXPECT_EQ(r.Events[0].start, start);
  EXPECT_EQ(r.Events[0].end, Wall(c.End));
}

INSTANTIATE_TEST_SUITE_P(
    Zones, WallTimeTest,
    ::testing::Values(
        // New York skips 2:00-3:00 on 8 March 2015: read with the offset before (EST).
        WallCase{"in the spring gap",
                 "DTSTART;TZID=America/New_York:20150308T023000\r\n"
                 "DURATION:PT45M\r\n",
                 "20150308T073000", "20150308T081500"},
        WallCase{"ending in the gap",
                 "DTSTART;TZID=America/New_York:20150308T014500\r\n"
                 "DTEND;TZID=America/New_York:20150308T023000\r\n",
                 "20150308T064500", "20150308T073000"},
        // 1:00-2:00 occurs twice on 7 November 2010: the first (EDT).
        WallCase{"in the repeated hour",
                 "DTSTART;TZID=America/New_York:20101107T013000\r\n"
                 "DURATION:PT45M\r\n",
                 "20101107T053000", "20101107T061500"},
        WallCase{"45 minutes on the fall-back night",
                 "DTSTART;TZID=America/New_York:20101107T004500\r\n"
                 "DTEND;TZID=America/New_York:20101107T013000\r\n",
                 "20101107T044500", "20101107T053000"},
        // Lord Howe changes by half an hour.
        WallCase{"Lord Howe's gap", "DTSTART;TZID=Australia/Lord_Howe:20261004T021500\r\n",
                 "20261003T154500", "20261003T154500"},
        WallCase{"Lord Howe's repeated half hour",
                 "DTSTART;TZID=Australia/Lord_Howe:20260405T014500\r\n", "20260404T144500",
                 "20260404T144500"},
        // Summer time goes on after 2582, up to the last day of 9999.
        WallCase{"a summer of 2600", "DTSTART;TZID=Europe/Berlin:26000701T120000\r\n",
                 "26000701T100000", "26000701T100000"},
        WallCase{"a summer of 3000", "DTSTART;TZID=America/New_York:30000701T120000\r\n",
                 "30000701T160000", "30000701T160000"},
        WallCase{"a winter of 3000", "DTSTART;TZID=America/New_York:30000101T120000\r\n",
                 "30000101T170000", "30000101T170000"},
        WallCase{"a summer of 9999", "DTSTART;TZID=Europe/Berlin:99990701T120000\r\n",
                 "99990701T100000", "99990701T100000"},
        WallCase{"the last evening", "DTSTART;TZID=Europe/Berlin:99991231T230000\r\n",
                 "99991231T220000", "99991231T220000"},
        // Before zones: Berlin's local mean time, +0:53:28.
        WallCase{"the year 1500",
                 "DTSTART;TZID=Europe/Berlin:15000701T120000\r\n"
                 "DURATION:PT1H\r\n",
                 "15000701T110632", "15000701T120632"},
        // A nominal day on the wall clock: 23 hours over the spring change.
        WallCase{"a day over the spring change",
                 "DTSTART;TZID=America/New_York:20260307T120000\r\nDURATION:P1D\r\n",
                 "20260307T170000", "20260308T160000"}));

TEST(WallTime, InstantsShowOnTheDisplayZonesClockInEveryYear) {
  const struct {
    const char* Utc;
    const char* Zone;
    const char* Wall;
  } table[] = {
      {"20101107T053000", "America/New_York", "20101107T013000"},  // first 1:30, EDT
      {"20101107T063000", "America/New_York", "20101107T013000"},  // second 1:30, EST
      {"26000701T100000", "Europe/Berlin", "26000701T120000"},
      {"99991231T220000", "Europe/Berlin", "99991231T230000"},
      {"30000701T160000", "America/New_York", "30000701T120000"},
  };
  for (const auto& c : table) {
    const CalendarSet set = OneEvent(std::string("DTSTART:") + c.Utc + "Z\r\n");
    const agenda::LocalTime wall = Wall(c.Wall);
    const RangeResult r = set.Events(DayOf(wall), 1, {.Zone = c.Zone});
    ASSERT_EQ(r.Events.size(), 1u) << c.Utc;
    EXPECT_EQ(r.Events[0].start, wall) << c.Utc << " in " << c.Zone;
  }
}

TEST(WallTime, SeriesRunOverTheWholeCalendar) {
  // A daily series from 1500 in Berlin: each day at 9:00 Berlin time, whatever the year.
  const CalendarSet set =
      OneEvent("DTSTART;TZID=Europe/Berlin:15000101T090000\r\nRRULE:FREQ=DAILY\r\n");
  for (const char* day : {"15000101", "15821004", "15821015", "25830101", "30000701", "99991231"}) {
    const agenda::LocalDate first = DayOf(Wall(std::string(day) + "T000000"));
    const RangeResult r = set.Events(first, 1, {.Zone = "Europe/Berlin"});
    ASSERT_EQ(r.Events.size(), 1u) << day;
    EXPECT_EQ(r.Events[0].start, agenda::LocalTime{first + hours{9}}) << day;
    EXPECT_TRUE(r.Cuts.empty()) << day;
  }
}

TEST(WallTime, TheFirstAndLastDaysOfTheCalendarShowTheirOccurrences) {
  // Daily at 0:30 and 23:30 on the zone's clock from the first day on, and a
  // single event across the very end.
  const CalendarSet set =
      OneEvent("DTSTART;TZID=America/New_York:00010101T003000\r\nRRULE:FREQ=DAILY;BYHOUR=0,23\r\n");
  for (const char* zone : {"America/New_York", "Asia/Tokyo", "UTC"}) {
    for (const char* day : {"00010101", "99991231"}) {
      const agenda::LocalDate first = DayOf(Wall(std::string(day) + "T000000"));
      const RangeResult r = set.Events(first, 1, {.Zone = zone});
      EXPECT_TRUE(r.Cuts.empty()) << day << " " << zone;
      for (const agenda::Event& e : r.Events) {
        EXPECT_GE(e.start, agenda::LocalTime{first}) << day << " " << zone;
        EXPECT_LT(e.start, agenda::LocalTime{first + days{1}}) << day << " " << zone;
      }
      if (std::string(zone) == "America/New_York") {
        ASSERT_EQ(r.Events.size(), 2u) << day;
        EXPECT_EQ(r.Events[0].start, agenda::LocalTime{first + minutes{30}}) << day;
        EXPECT_EQ(r.Events[1].start, agenda::LocalTime{first + hours{23} + minutes{30}}) << day;
      } else {
        EXPECT_FALSE(r.Events.empty()) << day << " " << zone;
      }
    }
  }
}

TEST(WallTime, DateExceptionsAndAdditionsOfAZonedSeriesAreDaysOfItsZone) {
  // Daily at 8:00 in Tokyo (23:00Z the day before). 7 January goes, 10 January
  // is added at its Tokyo midnight (15:00Z on the 9th).
  const CalendarSet set = OneEvent(
      "DTSTART;TZID=Asia/Tokyo:20260105T080000\r\nRRULE:FREQ=DAILY;COUNT=4\r\n"
      "EXDATE;VALUE=DATE:20260107\r\nRDATE;VALUE=DATE:20260110\r\n");
  const RangeResult r = set.Events(DayOf(Wall("20260104T000000")), 7, {.Zone = "UTC"});
  std::vector<std::string> ids;
  for (const agenda::Event& e : r.Events) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"e/20260104T230000Z", "e/20260105T230000Z",
                                           "e/20260107T230000Z", "e/20260109T150000Z"}));
}

TEST(WallTime, ALengthOfThousandsOfYearsFarAheadIsBoundByOccurrences) {
  // Every occurrence since 2000 still lasts: the first 500 are shown and the cut named.
  const CalendarSet set = OneEvent(
      "DTSTART;TZID=Europe/Berlin:20000101T090000\r\nDURATION:P1000000D\r\nRRULE:FREQ=YEARLY\r\n");
  // The walk over five centuries is the heaviest fill of these tests (tens of
  // milliseconds, many times that under the sanitizers on a loaded machine):
  // bound it by steps, not by the clock, so that only the occurrence bound
  // can cut it.
  const RangeResult r =
      set.Events(DayOf(Wall("25000101T000000")), 7,
                 {.Zone = "UTC", .Budget = std::chrono::hours{1}, .MaxSteps = 1000000});
  EXPECT_EQ(r.Events.size(), 500u);
  ASSERT_EQ(r.Cuts.size(), 1u);
  EXPECT_EQ(r.Cuts[0].Reason, SeriesCut::Why::TooMany);
  EXPECT_EQ(r.Events.front().id, "e/20000101T080000Z");
}

}  // namespace
}  // namespace hebdora::ical::testing
