// SPDX-License-Identifier: MIT
// The layout of a range of days, case by case: tables of events with the
// columns, spans, lanes and days expected of each.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <ostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "hebdora/agenda/Layout.h"

namespace hebdora::agenda {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Monday 5 January 2026 is day 0 of the week under test.
const LocalDate kMonday = local_days{2026y / January / 5};
const DayRange kWeek{kMonday, 7};

// A time on a day of that week (negative days and days past 6 leave it).
LocalTime At(int day, int hour, int minute = 0) {
  return LocalTime{kMonday + days{day}} + hours{hour} + minutes{minute};
}

Event Timed(std::string id, LocalTime start, LocalTime end) {
  Event event;
  event.id = std::move(id);
  event.start = start;
  event.end = end;
  return event;
}

// An all-day event over the days [first, last] of the week.
Event AllDay(std::string id, int first, int last) {
  Event event = Timed(std::move(id), At(first, 0), At(last + 1, 0));
  event.allDay = true;
  return event;
}

// What a piece or a bar is expected to be, by event id.
struct Piece {
  std::string id;
  int day, start, end, column, span, columns;
  bool before = false, after = false;
  bool operator==(const Piece&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Piece& p) {
  return out << p.id << " day " << p.day << " " << p.start << "-" << p.end << " column " << p.column
             << " span " << p.span << " of " << p.columns << (p.before ? " <" : "")
             << (p.after ? " >" : "");
}

struct Lane {
  std::string id;
  int first, last, lane;
  bool before = false, after = false;
  bool operator==(const Lane&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Lane& b) {
  return out << b.id << " days " << b.first << "-" << b.last << " lane " << b.lane
             << (b.before ? " <" : "") << (b.after ? " >" : "");
}

std::vector<Piece> Pieces(const std::vector<Event>& events, const std::vector<TimedPiece>& pieces) {
  std::vector<Piece> out;
  for (const TimedPiece& p : pieces)
    out.push_back({events[p.event].id, p.day, p.startMinute, p.endMinute, p.column, p.span,
                   p.columns, p.continuesBefore, p.continuesAfter});
  return out;
}

std::vector<Lane> Lanes(const std::vector<Event>& events, const std::vector<Bar>& bars) {
  std::vector<Lane> out;
  for (const Bar& b : bars)
    out.push_back(
        {events[b.event].id, b.firstDay, b.lastDay, b.lane, b.continuesBefore, b.continuesAfter});
  return out;
}

struct TimedCase {
  const char* name;
  std::vector<Event> events;
  std::vector<Piece> expected;  // in the layout's order
  int minimumMinutes = 20;
};

const std::vector<TimedCase>& TimedCases() {
  static const std::vector<TimedCase> cases = {
      {"two overlapping share the width",
       {Timed("a", At(0, 9), At(0, 10)), Timed("b", At(0, 9, 30), At(0, 10, 30))},
       {{"a", 0, 540, 600, 0, 1, 2}, {"b", 0, 570, 630, 1, 1, 2}}},
      {"a chain is one cluster; its ends share column 0",
       {Timed("a", At(2, 9), At(2, 10)), Timed("b", At(2, 9, 30), At(2, 10, 30)),
        Timed("c", At(2, 10), At(2, 11))},
       {{"a", 2, 540, 600, 0, 1, 2}, {"b", 2, 570, 630, 1, 1, 2}, {"c", 2, 600, 660, 0, 1, 2}}},
      {"separate clusters each have their own columns",
       {Timed("a", At(0, 9), At(0, 10)), Timed("b", At(0, 9), At(0, 10)),
        Timed("c", At(0, 10), At(0, 11))},
       {{"a", 0, 540, 600, 0, 1, 2}, {"b", 0, 540, 600, 1, 1, 2}, {"c", 0, 600, 660, 0, 1, 1}}},
      {"a later piece widens over the columns free for its whole length",
       {Timed("a", At(0, 9), At(0, 11)), Timed("b", At(0, 9), At(0, 10)),
        Timed("c", At(0, 9), At(0, 10)), Timed("d", At(0, 9), At(0, 10)),
        Timed("e", At(0, 10), At(0, 11))},
       {{"a", 0, 540, 660, 0, 1, 4},
        {"b", 0, 540, 600, 1, 1, 4},
        {"c", 0, 540, 600, 2, 1, 4},
        {"d", 0, 540, 600, 3, 1, 4},
        {"e", 0, 600, 660, 1, 3, 4}}},
      {"widening stops at the first column taken during its length",
       {Timed("a", At(0, 9), At(0, 11)), Timed("b", At(0, 9), At(0, 10)),
        Timed("c", At(0, 9), At(0, 9, 30)), Timed("e", At(0, 9, 30), At(0, 10, 30)),
        Timed("d", At(0, 10), At(0, 11)), Timed("f", At(0, 10, 30), At(0, 12))},
       {{"a", 0, 540, 660, 0, 1, 3},
        {"b", 0, 540, 600, 1, 1, 3},
        {"c", 0, 540, 570, 2, 1, 3},
        {"e", 0, 570, 630, 2, 1, 3},
        {"d", 0, 600, 660, 1, 1, 3},
        {"f", 0, 630, 720, 2, 1, 3}}},
      {"the first column widens too when the others are free",
       {Timed("a", At(0, 9), At(0, 10)), Timed("b", At(0, 9), At(0, 9, 30)),
        Timed("c", At(0, 9, 30), At(0, 10)), Timed("d", At(0, 10), At(0, 11))},
       {{"a", 0, 540, 600, 0, 1, 2},
        {"b", 0, 540, 570, 1, 1, 2},
        {"c", 0, 570, 600, 1, 1, 2},
        {"d", 0, 600, 660, 0, 1, 1}}},
      {"a short event's minimum height pushes its neighbour aside",
       {Timed("a", At(0, 9), At(0, 9, 5)), Timed("b", At(0, 9, 10), At(0, 10))},
       {{"a", 0, 540, 545, 0, 1, 2}, {"b", 0, 550, 600, 1, 1, 2}}},
      {"without a minimum height they stand one above the other",
       {Timed("a", At(0, 9), At(0, 9, 5)), Timed("b", At(0, 9, 10), At(0, 10))},
       {{"a", 0, 540, 545, 0, 1, 1}, {"b", 0, 550, 600, 0, 1, 1}},
       0},
      {"a night event is cut at midnight",
       {Timed("night", At(0, 22), At(1, 6)), Timed("late", At(0, 23), At(1, 0))},
       {{"night", 0, 1320, 1440, 0, 1, 2, false, true},
        {"late", 0, 1380, 1440, 1, 1, 2},
        {"night", 1, 0, 360, 0, 1, 1, true, false}}},
      {"events of no length stand side by side, even with no minimum height",
       {Timed("a", At(3, 9), At(3, 9)), Timed("b", At(3, 9), At(3, 9)),
        Timed("c", At(3, 9), At(3, 9, 30))},
       {{"c", 3, 540, 570, 0, 1, 3}, {"a", 3, 540, 540, 1, 1, 3}, {"b", 3, 540, 540, 2, 1, 3}},
       0},
      {"an end before the start is an event of no length",
       {Timed("a", At(4, 10), At(4, 9))},
       {{"a", 4, 600, 600, 0, 1, 1}}},
      {"seconds are dropped",
       {Timed("a", At(0, 9) + 59s, At(0, 9, 30) + 59s)},
       {{"a", 0, 540, 570, 0, 1, 1}}},
      {"events outside the range are left out, those that reach in are cut",
       {Timed("before", At(-1, 9), At(-1, 10)), Timed("to midnight", At(-1, 23), At(0, 0)),
        Timed("into", At(-1, 23), At(0, 1)), Timed("out of", At(6, 23), At(7, 1)),
        Timed("after", At(7, 0), At(7, 0)), Timed("way after", At(9, 9), At(9, 10))},
       {{"into", 0, 0, 60, 0, 1, 1, true, false}, {"out of", 6, 1380, 1440, 0, 1, 1, false, true}}},
      {"long and all-day events are not pieces",
       {Timed("day", At(1, 8), At(2, 8)), AllDay("holiday", 1, 1),
        Timed("almost a day", At(1, 8), At(2, 7, 59))},
       {{"almost a day", 1, 480, 1440, 0, 1, 1, false, true},
        {"almost a day", 2, 0, 479, 0, 1, 1, true, false}}},
  };
  return cases;
}

TEST(LayoutTimed, PiecesTakeTheExpectedColumnsAndSpans) {
  for (const TimedCase& c : TimedCases()) {
    SCOPED_TRACE(c.name);
    LayoutOptions options;
    options.minimumMinutes = c.minimumMinutes;
    const Layout layout = layoutRange(c.events, kWeek, options);
    EXPECT_THAT(Pieces(c.events, layout.pieces), ::testing::ElementsAreArray(c.expected));
    // One day laid out alone places it exactly as the range does.
    for (int day = 0; day < 7; ++day) {
      std::vector<Piece> expected;
      for (Piece p : c.expected) {
        if (p.day != day) continue;
        p.day = 0;
        expected.push_back(p);
      }
      EXPECT_THAT(Pieces(c.events, layoutDay(c.events, kMonday + days{day}, options)),
                  ::testing::ElementsAreArray(expected))
          << "day " << day;
    }
  }
}

struct BarCase {
  const char* name;
  DayRange range;
  std::vector<Event> events;
  std::vector<Lane> expected;  // in the layout's order
  int lanes;
};

const std::vector<BarCase>& BarCases() {
  static const std::vector<BarCase> cases = {
      {"a trip over three days is one bar", kWeek, {AllDay("trip", 1, 3)}, {{"trip", 1, 3, 0}}, 1},
      {"timed events of a day or more are bars over the days they touch",
       kWeek,
       {Timed("noon to noon", At(0, 12), At(2, 12)), Timed("to midnight", At(4, 0), At(6, 0))},
       {{"noon to noon", 0, 2, 0}, {"to midnight", 4, 5, 0}},
       1},
      {"fewest lanes: first fit by first day, the longer first",
       kWeek,
       {AllDay("a", 0, 2), AllDay("b", 2, 4), AllDay("c", 1, 1), AllDay("d", 3, 3),
        AllDay("e", 5, 6), AllDay("f", 0, 0)},
       {{"a", 0, 2, 0},
        {"d", 3, 3, 0},
        {"e", 5, 6, 0},
        {"f", 0, 0, 1},
        {"c", 1, 1, 1},
        {"b", 2, 4, 1}},
       2},
      {"a long bar does not cost a lane that short ones before it can share",
       kWeek,
       {AllDay("long", 3, 6), AllDay("x", 0, 1), AllDay("y", 1, 2), AllDay("z", 2, 3)},
       {{"x", 0, 1, 0}, {"z", 2, 3, 0}, {"y", 1, 2, 1}, {"long", 3, 6, 1}},
       2},
      {"bars are cut at the range's edges and marked",
       DayRange{kMonday + days{1}, 3},
       {AllDay("over", -3, 9), AllDay("from before", 0, 1), AllDay("past", 3, 4),
        AllDay("gone", 0, 0), AllDay("later", 4, 5)},
       {{"over", 0, 2, 0, true, true},
        {"from before", 0, 0, 1, true, false},
        {"past", 2, 2, 1, false, true}},
       2},
      {"an all-day event of no length is a bar on its day; an end before the start too",
       kWeek,
       {[] {
          Event e = AllDay("none", 2, 2);
          e.end = e.start;
          return e;
        }(),
        [] {
          Event e = AllDay("backwards", 4, 4);
          e.end = e.start - days{2};
          return e;
        }()},
       {{"none", 2, 2, 0}, {"backwards", 4, 4, 0}},
       1},
  };
  return cases;
}

TEST(LayoutBars, BarsTakeTheExpectedDaysAndLanes) {
  for (const BarCase& c : BarCases()) {
    SCOPED_TRACE(c.name);
    const Layout layout = layoutRange(c.events, c.range);
    EXPECT_THAT(Lanes(c.events, layout.bars), ::testing::ElementsAreArray(c.expected));
    EXPECT_EQ(layout.lanes, c.lanes);
    EXPECT_TRUE(layout.pieces.empty());
    int lanes = -1;
    EXPECT_THAT(Lanes(c.events, layoutBars(c.events, c.range, lanes)),
                ::testing::ElementsAreArray(c.expected));
    EXPECT_EQ(lanes, c.lanes);
  }
}

TEST(LayoutBars, BarMinutesDecidesBetweenBarAndPieces) {
  const std::vector<Event> events = {Timed("shift", At(0, 22), At(1, 6))};
  LayoutOptions options;
  options.barMinutes = 8 * 60;
  const Layout layout = layoutRange(events, kWeek, options);
  EXPECT_TRUE(layout.pieces.empty());
  EXPECT_THAT(Lanes(events, layout.bars), ::testing::ElementsAre(Lane{"shift", 0, 1, 0}));
}

// The same events in any order give the same layout, down to the order of
// the results; events with equal ids are told apart by their other fields.
TEST(Layout, TheInputOrderNeverShows) {
  std::vector<Event> events;
  for (const TimedCase& c : TimedCases())
    events.insert(events.end(), c.events.begin(), c.events.end());
  for (const BarCase& c : BarCases()) events.insert(events.end(), c.events.begin(), c.events.end());
  Event twin = Timed("a", At(0, 9), At(0, 10));
  twin.title = "the other a";
  events.push_back(twin);

  const auto describe = [](const std::vector<Event>& list) {
    const Layout layout = layoutRange(list, kWeek);
    std::vector<std::string> out;
    for (const TimedPiece& p : layout.pieces) {
      std::ostringstream line;
      line << list[p.event].id << '/' << list[p.event].title << ' '
           << Piece{"",     p.day,     p.startMinute,     p.endMinute,     p.column,
                    p.span, p.columns, p.continuesBefore, p.continuesAfter};
      out.push_back(line.str());
    }
    for (const Bar& b : layout.bars) {
      std::ostringstream line;
      line << list[b.event].id << ' '
           << Lane{"", b.firstDay, b.lastDay, b.lane, b.continuesBefore, b.continuesAfter};
      out.push_back(line.str());
    }
    return out;
  };
  const auto expected = describe(events);
  std::mt19937 random(17);
  for (int round = 0; round < 20; ++round) {
    std::shuffle(events.begin(), events.end(), random);
    ASSERT_EQ(describe(events), expected) << "round " << round;
  }
  std::reverse(events.begin(), events.end());
  EXPECT_EQ(describe(events), expected);
}

TEST(WeekOf, StartsOnTheLastFirstDayOnOrBefore) {
  struct Case {
    LocalDate date;
    weekday firstDay;
    int days;
    LocalDate first;
  };
  const Case cases[] = {
      {local_days{2026y / January / 8}, Monday, 7, kMonday},
      {kMonday, Monday, 7, kMonday},
      {local_days{2026y / January / 11}, Monday, 7, kMonday},  // a Sunday
      {local_days{2026y / January / 11}, Sunday, 7, local_days{2026y / January / 11}},
      {local_days{2026y / January / 10}, Sunday, 5, local_days{2026y / January / 4}},
      {local_days{2026y / January / 1}, Saturday, 1, local_days{2025y / December / 27}},
      {local_days{2026y / January / 8}, weekday{7}, 7, local_days{2026y / January / 4}},
  };
  for (const Case& c : cases) {
    const DayRange range = weekOf(c.date, c.firstDay, c.days);
    EXPECT_EQ(range.first, c.first) << (c.date - kMonday).count() << " days from the Monday";
    EXPECT_EQ(range.days, c.days);
    // A shorter range (a working week) need not reach the date.
    if (c.days == 7) {
      EXPECT_TRUE(range.contains(c.date));
    }
  }
}

TEST(Layout, BadRangesAndOptionsAreRefused) {
  const std::vector<Event> events = {Timed("a", At(0, 9), At(0, 10))};
  int lanes = 0;
  for (int days : {0, -1, 8}) {
    EXPECT_THROW(weekOf(kMonday, Monday, days), std::invalid_argument) << days;
    EXPECT_THROW(layoutRange(events, DayRange{kMonday, days}), std::invalid_argument) << days;
    EXPECT_THROW(layoutBars(events, DayRange{kMonday, days}, lanes), std::invalid_argument);
  }
  EXPECT_THROW(weekOf(kMonday, weekday{8}), std::invalid_argument);
  // Days whose seconds no 64-bit count holds.
  for (const LocalDate far : {LocalDate{days{std::numeric_limits<days::rep>::max() / 1000}},
                              LocalDate{days{std::numeric_limits<days::rep>::min() / 1000}}}) {
    EXPECT_THROW(weekOf(far, Monday), std::invalid_argument);
    EXPECT_THROW(layoutRange(events, DayRange{far, 7}), std::invalid_argument);
    EXPECT_THROW(layoutDay(events, far), std::invalid_argument);
    EXPECT_THROW(layoutBars(events, DayRange{far, 7}, lanes), std::invalid_argument);
  }
  // Any date a calendar can name is fine, however far out (there are just no
  // events there).
  for (const LocalDate far :
       {LocalDate{days{1'000'000'000'000}}, LocalDate{days{-1'000'000'000'000}}}) {
    EXPECT_TRUE(layoutRange(events, DayRange{far, 7}).pieces.empty());
    EXPECT_NO_THROW(weekOf(far, Monday));
  }
  for (const auto& options : {LayoutOptions{-1, 1440}, LayoutOptions{1441, 1440},
                              LayoutOptions{20, 0}, LayoutOptions{20, -5}}) {
    EXPECT_THROW(layoutRange(events, kWeek, options), std::invalid_argument);
    EXPECT_THROW(layoutDay(events, kMonday, options), std::invalid_argument);
    EXPECT_THROW(layoutBars(events, kWeek, lanes, options), std::invalid_argument);
  }
  // The bounds themselves are fine.
  EXPECT_NO_THROW(layoutRange(events, kWeek, LayoutOptions{0, 1}));
  EXPECT_NO_THROW(layoutRange(events, kWeek, LayoutOptions{1440, 1}));
}

// Times no calendar has (a source's garbage) are laid out without overflow.
TEST(Layout, ExtremeTimesAreHandledSafely) {
  const LocalTime lowest{seconds{std::numeric_limits<seconds::rep>::min()}};
  const LocalTime highest{seconds{std::numeric_limits<seconds::rep>::max()}};
  std::vector<Event> events = {Timed("everything", lowest, highest),
                               Timed("far past", lowest, lowest),
                               Timed("far future", highest, highest)};
  Event allDay = events[0];
  allDay.id = "all of time";
  allDay.allDay = true;
  events.push_back(allDay);
  const Layout layout = layoutRange(events, kWeek);
  EXPECT_TRUE(layout.pieces.empty());
  EXPECT_THAT(Lanes(events, layout.bars),
              ::testing::ElementsAre(Lane{"all of time", 0, 6, 0, true, true},
                                     Lane{"everything", 0, 6, 1, true, true}));
}

}  // namespace
}  // namespace hebdora::agenda
