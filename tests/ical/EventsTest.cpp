// SPDX-License-Identifier: MIT
// CalendarSet::Events: the occurrences of a range of days as dated events,
// from the same expansion as FillWeek.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "ICalTestSupport.h"

namespace hebdora::ical::testing {
namespace {

using namespace std::chrono;

std::string Calendar(const std::string& head, const std::string& events) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + head + events + "END:VCALENDAR\r\n";
}

agenda::LocalDate Day(int y, unsigned m, unsigned d) {
  return agenda::LocalDate{sys_days{year{y} / month{m} / day{d}}.time_since_epoch()};
}

agenda::LocalTime At(int y, unsigned m, unsigned d, int h, int min = 0) {
  return agenda::LocalTime{Day(y, m, d) + hours{h} + minutes{min}};
}

std::map<std::string, agenda::Event> ById(const RangeResult& r) {
  std::map<std::string, agenda::Event> out;
  for (const agenda::Event& e : r.Events) EXPECT_TRUE(out.emplace(e.id, e).second) << e.id;
  return out;
}

// Two calendars: "Work" (its own COLOR #336699, zoned events) and "Home"
// (no colour, floating and all-day events).
CalendarSet WorkAndHome() {
  CalendarSet set;
  EXPECT_TRUE(set.AddText(
      Calendar("X-WR-CALNAME:Work\r\nCOLOR:#336699\r\n",
               "BEGIN:VEVENT\r\nUID:review\r\nDTSTART;TZID=Europe/Berlin:20260112T090000\r\n"
               "DTEND;TZID=Europe/Berlin:20260112T103000\r\nSUMMARY:Review\r\n"
               "LOCATION:Room 4\r\nCOLOR:tomato\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:standup\r\nDTSTART:20260105T080000Z\r\n"
               "DTEND:20260105T081500Z\r\nRRULE:FREQ=DAILY;COUNT=10\r\nSUMMARY:Standup\r\n"
               "END:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:standup\r\nRECURRENCE-ID:20260114T080000Z\r\n"
               "DTSTART:20260114T100000Z\r\nDTEND:20260114T103000Z\r\nSUMMARY:Standup late\r\n"
               "END:VEVENT\r\n"),
      "work.ics"));
  EXPECT_TRUE(
      set.AddText(Calendar("X-WR-CALNAME:Home\r\n",
                           "BEGIN:VEVENT\r\nUID:trip\r\nDTSTART;VALUE=DATE:20260110\r\n"
                           "DTEND;VALUE=DATE:20260113\r\nSUMMARY:Trip\r\nEND:VEVENT\r\n"
                           "BEGIN:VEVENT\r\nUID:gym\r\nDTSTART;VALUE=DATE:20260101\r\n"
                           "RRULE:FREQ=WEEKLY;BYDAY=TU\r\nSUMMARY:Gym day\r\nEND:VEVENT\r\n"
                           "BEGIN:VEVENT\r\nDTSTART:20260115T230000\r\nDTEND:20260116T013000\r\n"
                           "SUMMARY:Late film\r\nEND:VEVENT\r\n"),
                  "home.ics"));
  return set;
}

TEST(Events, EachOccurrenceOfTheWeekAsADatedEvent) {
  const CalendarSet set = WorkAndHome();
  ASSERT_EQ(set.Sources().size(), 2u);
  const std::uint32_t homeColor = (set.Sources()[1].Color & 0xFF) << 16 |
                                  (set.Sources()[1].Color & 0xFF00) |
                                  (set.Sources()[1].Color >> 16 & 0xFF);
  // Monday 12 to Sunday 18 January 2026, shown in New York (UTC-5).
  const RangeResult r = set.Events(Day(2026, 1, 12), 7, {.Zone = "America/New_York"});
  EXPECT_EQ(r.CutSeries, 0u);
  EXPECT_EQ(r.LeftOut, 0u);
  struct Expected {
    std::string id;
    agenda::LocalTime start, end;
    bool allDay;
    std::string title, location, calendar;
    std::uint32_t color;
  };
  const Expected table[] = {
      // 9:00 Berlin is 3:00 New York; the event's COLOR wins over the calendar's.
      {"review", At(2026, 1, 12, 3), At(2026, 1, 12, 4, 30), false, "Review", "Room 4", "Work",
       0xFF6347},
      // A series with a zone: the recurrence id in UTC; the calendar's own colour.
      {"standup/20260112T080000Z", At(2026, 1, 12, 3), At(2026, 1, 12, 3, 15), false, "Standup", "",
       "Work", 0x336699},
      {"standup/20260113T080000Z", At(2026, 1, 13, 3), At(2026, 1, 13, 3, 15), false, "Standup", "",
       "Work", 0x336699},
      // The override keeps the id of the occurrence it replaces.
      {"standup/20260114T080000Z", At(2026, 1, 14, 5), At(2026, 1, 14, 5, 30), false,
       "Standup late", "", "Work", 0x336699},
      // Begun before the range: whole, not cut at its edge; DATE ends are exclusive.
      {"trip", At(2026, 1, 10, 0), At(2026, 1, 13, 0), true, "Trip", "", "Home", homeColor},
      // A DATE series: the recurrence id is a date.
      {"gym/20260113", At(2026, 1, 13, 0), At(2026, 1, 14, 0), true, "Gym day", "", "Home",
       homeColor},
      // Floating: the wall clock as written, across midnight; no UID: calendar and line.
      {"Home:16", At(2026, 1, 15, 23), At(2026, 1, 16, 1, 30), false, "Late film", "", "Home",
       homeColor},
  };
  const auto events = ById(r);
  for (const Expected& x : table) {
    SCOPED_TRACE(x.id);
    const auto found = events.find(x.id);
    ASSERT_NE(found, events.end());
    const agenda::Event& e = found->second;
    EXPECT_EQ(e.start, x.start);
    EXPECT_EQ(e.end, x.end);
    EXPECT_EQ(e.allDay, x.allDay);
    EXPECT_EQ(e.title, x.title);
    EXPECT_EQ(e.location, x.location);
    EXPECT_EQ(e.calendar, x.calendar);
    EXPECT_EQ(e.color, std::optional<std::uint32_t>(x.color));
    EXPECT_FALSE(e.readOnly);
  }
  // Standup's COUNT ends on the 14th, which is replaced; nothing else is in the days.
  EXPECT_EQ(r.Events.size(), std::size(table));
  for (std::size_t i = 1; i < r.Events.size(); ++i)
    EXPECT_LE(r.Events[i - 1].start, r.Events[i].start);
}

TEST(Events, TheRangesEdgesAreMidnightsOfTheDisplayZone) {
  CalendarSet set;
  ASSERT_TRUE(
      set.AddText(Calendar("",
                           "BEGIN:VEVENT\r\nUID:before\r\nDTSTART:20260111T230000Z\r\n"
                           "DTEND:20260112T000000Z\r\nSUMMARY:Ends at the start\r\nEND:VEVENT\r\n"
                           "BEGIN:VEVENT\r\nUID:instant\r\nDTSTART:20260112T000000Z\r\n"
                           "SUMMARY:No length at the start\r\nEND:VEVENT\r\n"
                           "BEGIN:VEVENT\r\nUID:after\r\nDTSTART:20260113T000000Z\r\n"
                           "DTEND:20260113T010000Z\r\nSUMMARY:Starts at the end\r\nEND:VEVENT\r\n"
                           "BEGIN:VEVENT\r\nUID:across\r\nDTSTART:20260112T230000Z\r\n"
                           "DTEND:20260113T010000Z\r\nSUMMARY:Across the end\r\nEND:VEVENT\r\n"),
                  "edges"));
  const auto utc = ById(set.Events(Day(2026, 1, 12), 1, {.Zone = "UTC"}));
  EXPECT_EQ(utc.size(), 2u);
  EXPECT_EQ(utc.count("instant"), 1u);
  EXPECT_EQ(utc.count("across"), 1u);
  // In Tokyo (UTC+9) 12 January runs from 11 January 15:00Z to 12 January 15:00Z.
  const auto tokyo = ById(set.Events(Day(2026, 1, 12), 1, {.Zone = "Asia/Tokyo"}));
  EXPECT_EQ(tokyo.size(), 2u);
  ASSERT_EQ(tokyo.count("before"), 1u);
  EXPECT_EQ(tokyo.at("before").start, At(2026, 1, 12, 8));
  EXPECT_EQ(tokyo.count("instant"), 1u);
}

TEST(Events, BoundsAreKeptAndEveryCutSeriesNamed) {
  CalendarSet set;
  ASSERT_TRUE(set.AddText(
      Calendar("X-WR-CALNAME:Ticks\r\n",
               "BEGIN:VEVENT\r\nUID:tick\r\nDTSTART:20260105T090000Z\r\n"
               "RRULE:FREQ=MINUTELY\r\nSUMMARY:Tick\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:once\r\nDTSTART:20260105T000000Z\r\nSUMMARY:Once\r\n"
               "END:VEVENT\r\n"),
      "ticks"));
  RangeOptions options{.Zone = "UTC"};
  options.MaxOccurrencesPerEvent = 30;
  options.MaxEvents = 20;
  const RangeResult r = set.Events(Day(2026, 1, 5), 1, options);
  ASSERT_EQ(r.Cuts.size(), 1u);
  EXPECT_EQ(r.CutSeries, 1u);
  EXPECT_EQ(r.Cuts[0].Uid, "tick");
  EXPECT_EQ(r.Cuts[0].Calendar, "Ticks");
  EXPECT_EQ(r.Cuts[0].Summary, "Tick");
  EXPECT_EQ(r.Cuts[0].Reason, SeriesCut::Why::TooMany);
  EXPECT_EQ(r.Cuts[0].Text(30),
            "Ticks: 'Tick' (tick): more than 30 occurrences in the days; the first 30 are shown");
  // The earliest are kept: the single at midnight and the first 19 minutes from 9:00.
  ASSERT_EQ(r.Events.size(), 20u);
  EXPECT_EQ(r.LeftOut, 11u);
  EXPECT_EQ(r.Events.front().id, "once");
  EXPECT_EQ(r.Events.back().id, "tick/20260105T091800Z");

  // With no time at all, the series is cut for want of it; single events are still shown.
  options.MaxSteps = 0;
  const RangeResult none = set.Events(Day(2026, 1, 5), 1, options);
  ASSERT_EQ(none.Cuts.size(), 1u);
  EXPECT_EQ(none.Cuts[0].Reason, SeriesCut::Why::Budget);
  ASSERT_EQ(none.Events.size(), 1u);
  EXPECT_EQ(none.Events[0].id, "once");
  // A series that starts after the days needs no time and is not cut.
  EXPECT_TRUE(set.Events(Day(2026, 1, 4), 1, options).Cuts.empty());
}

TEST(Events, TheEventsKeptAtTheBoundAreTheFirstInTheirOrder) {
  // Equal starts and ends: the ids decide, whatever the order of the file.
  std::string events;
  for (const char* uid : {"e", "c", "a", "d", "b"}) {
    events += std::string("BEGIN:VEVENT\r\nUID:") + uid +
              "\r\nDTSTART:20260105T090000Z\r\nDTEND:20260105T100000Z\r\nEND:VEVENT\r\n";
  }
  events +=
      "BEGIN:VEVENT\r\nUID:early\r\nDTSTART:20260105T080000Z\r\nDTEND:20260105T110000Z\r\n"
      "END:VEVENT\r\n";
  CalendarSet set;
  ASSERT_TRUE(set.AddText(Calendar("", events), "ties"));
  for (const std::size_t max : {0u, 1u, 3u, 6u}) {
    RangeOptions options{.Zone = "UTC"};
    options.MaxEvents = max;
    const RangeResult r = set.Events(Day(2026, 1, 5), 1, options);
    std::vector<std::string> ids;
    for (const agenda::Event& e : r.Events) ids.push_back(e.id);
    const std::vector<std::string> all = {"early", "a", "b", "c", "d", "e"};
    EXPECT_EQ(ids, std::vector<std::string>(all.begin(), all.begin() + max)) << max;
    EXPECT_EQ(r.LeftOut, 6 - max);
  }
}

TEST(Events, CallsFromSeveralThreadsAtOnceGiveWhatOneThreadGives) {
  const CalendarSet set = LoadFixtures({"recurrence.ics", "overrides.ics", "spans.ics", "dst.ics"});
  const auto ids = [&](int week, const char* zone) {
    std::vector<std::string> out;
    for (const agenda::Event& e :
         set.Events(Day(2026, 1, 4) + days{7 * week}, 7, {.Zone = zone}).Events)
      out.push_back(e.id + " " + std::to_string(e.start.time_since_epoch().count()));
    return out;
  };
  const char* const zones[] = {"UTC", "Europe/Berlin", "America/New_York", "Australia/Sydney"};
  std::vector<std::vector<std::string>> expected;
  for (int week = 0; week < 52; ++week) expected.push_back(ids(week, zones[week % 4]));
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        for (int week = t; week < 52 + t; ++week) {
          if (ids(week % 52, zones[week % 52 % 4]) != expected[week % 52]) ++wrong;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(Events, FirstCallsFromSeveralThreadsOnASetJustAddedToAgree) {
  // Each round a set of many texts that no call has read yet: the first
  // calls race to put its events in order.
  std::vector<std::string> texts;
  for (int i = 0; i < 300; ++i) {
    char start[32];
    std::snprintf(start, sizeof start, "202601%02dT%02d%02d00%s", 5 + (i * 13) % 6, 23 - i % 24,
                  i % 2 * 30, i % 3 == 0 ? "" : "Z");
    texts.push_back(Calendar("", "BEGIN:VEVENT\r\nUID:t" + std::to_string(i) +
                                     "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:" + start +
                                     "\r\nDURATION:PT45M\r\nSUMMARY:t\r\nEND:VEVENT\r\n"));
  }
  const auto load = [&] {
    CalendarSet set;
    for (std::size_t i = 0; i < texts.size(); ++i)
      EXPECT_TRUE(set.AddText(texts[i], "c" + std::to_string(i)));
    return set;
  };
  const auto ids = [](const CalendarSet& set) {
    std::vector<std::string> out;
    for (const agenda::Event& e : set.Events(Day(2026, 1, 4), 7, {.Zone = "UTC"}).Events)
      out.push_back(e.id + " " + std::to_string(e.start.time_since_epoch().count()));
    return out;
  };
  const std::vector<std::string> expected = ids(load());
  ASSERT_EQ(expected.size(), texts.size());
  std::atomic<int> wrong{0};
  for (int round = 0; round < 20; ++round) {
    const CalendarSet set = load();
    std::atomic<int> waiting{4};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        --waiting;
        while (waiting.load() > 0) std::this_thread::yield();
        if (ids(set) != expected) ++wrong;
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  EXPECT_EQ(wrong.load(), 0);
}

TEST(Events, BadRangesAreRefusedWithAClearError) {
  const CalendarSet set = WorkAndHome();
  const struct {
    agenda::LocalDate first;
    int days;
    std::string zone;
  } table[] = {
      {Day(2026, 1, 12), 0, "UTC"},   {Day(2026, 1, 12), -3, "UTC"},
      {Day(2026, 1, 12), 367, "UTC"}, {Day(9999, 12, 30), 3, "UTC"},
      {Day(0, 12, 31), 2, "UTC"},     {Day(2026, 1, 12), 7, "Mars/Olympus_Mons"},
  };
  for (const auto& c : table) {
    EXPECT_THROW(set.Events(c.first, c.days, {.Zone = c.zone}), Error)
        << c.days << " days, " << c.zone;
  }
  EXPECT_NO_THROW(set.Events(Day(2026, 1, 12), 366, {.Zone = "UTC"}));
}

TEST(Events, FillWeekShowsTheSameOccurrences) {
  // Every occurrence of a week as FillWeek gives it: the same uid and stamp (sMisc) and
  // the same start on the same day.
  const CalendarSet set = LoadFixtures({"recurrence.ics", "overrides.ics", "spans.ics", "dst.ics"});
  for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York"}) {
    for (const TDateTime sunday : {Date(2026, 1, 4), Date(2026, 3, 8), Date(2026, 10, 25)}) {
      SCOPED_TRACE(std::string(zone) + " " + std::to_string(sunday));
      THebdora control(nullptr);
      const FillResult filled = set.FillWeek(control, sunday, {.Zone = zone});
      vcl::Word y, m, d;
      vcl::DecodeDate(sunday, y, m, d);
      const agenda::LocalDate first = Day(y, m, d);
      const RangeResult range = set.Events(first, 7, {.Zone = zone});
      EXPECT_EQ(range.Events.size(), filled.Occurrences);
      std::multimap<std::string, std::pair<int, std::string>> fromFill, fromRange;
      for (const Box& b : Boxes(control)) {
        fromFill.emplace(b.Misc.substr(0, b.Misc.find(' ')), std::pair{b.Day, b.Start});
      }
      for (const agenda::Event& e : range.Events) {
        // Each day the event touches in the week, with its start on that day.
        for (int day = 0; day < 7; ++day) {
          const agenda::LocalTime from{first + days{day}};
          const agenda::LocalTime to = from + days{1};
          const bool touches =
              e.start == e.end ? e.start >= from && e.start < to : e.start < to && e.end > from;
          if (!touches) continue;
          std::string start;
          if (e.allDay) {
            start = control.DayStart();
          } else {
            const auto since = duration_cast<minutes>(std::max(e.start, from) - from).count();
            start = std::to_string(since / 60) + ":" + (since % 60 < 10 ? "0" : "") +
                    std::to_string(since % 60);
          }
          fromRange.emplace(e.id.substr(0, e.id.find('/')), std::pair{day, start});
        }
      }
      EXPECT_EQ(fromRange, fromFill);
    }
  }
}

}  // namespace
}  // namespace hebdora::ical::testing
