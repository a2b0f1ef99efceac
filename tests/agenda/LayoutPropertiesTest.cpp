// SPDX-License-Identifier: MIT
// The layout of random weeks against what must hold of any layout, checked
// by brute force: no two pieces that share a minute share a column, every
// piece is as wide as it may be, a cluster has as many columns as it has
// pieces at once at most and lanes as many as the most bars on one day, and
// every event that touches the range is there, on exactly its days.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "hebdora/agenda/Layout.h"

namespace hebdora::agenda {
namespace {

using namespace std::chrono;

// A few days around a range of three, on five-minute steps: short, long,
// empty and backwards events, some across midnight, some all day.
std::vector<Event> RandomEvents(std::mt19937& random, LocalDate first, int count) {
  std::uniform_int_distribution<int> minute(-2 * 288, 5 * 288), kind(0, 19), length(0, 36);
  std::vector<Event> events(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Event& e = events[static_cast<std::size_t>(i)];
    e.id = "e" + std::to_string(i % 7) + "-" + std::to_string(i);
    const LocalTime start = LocalTime{first} + minutes{5 * minute(random)};
    const int k = kind(random);
    e.start = start;
    if (k == 0) {
      e.allDay = true;
      e.start = LocalTime{floor<days>(start)};
      e.end = e.start + days{length(random) % 4};
    } else if (k == 1) {
      e.end = start + hours{20 + length(random) * 2};  // a bar at times
    } else if (k == 2) {
      e.end = start - minutes{5 * length(random)};  // backwards
    } else {
      e.end = start + minutes{5 * length(random)};
    }
  }
  return events;
}

struct Extent {
  LocalTime start, end;
  LocalDate firstDay, lastDay;
  bool bar;
};

Extent ExtentOf(const Event& e, const LayoutOptions& options) {
  Extent x;
  x.start = e.start;
  x.end = std::max(e.start, e.end);
  x.firstDay = floor<days>(x.start);
  x.lastDay = x.end > x.start ? floor<days>(x.end - seconds{1}) : x.firstDay;
  x.bar = e.allDay || x.end - x.start >= minutes{options.barMinutes};
  return x;
}

void CheckDay(const std::vector<TimedPiece>& pieces, const LayoutOptions& options) {
  const int least = std::max(options.minimumMinutes, 1);
  const auto room = [least](const TimedPiece& p) {
    return std::max(p.endMinute, p.startMinute + least);
  };
  const auto meet = [&room](const TimedPiece& a, const TimedPiece& b) {
    return a.startMinute < room(b) && b.startMinute < room(a);
  };
  const std::size_t n = pieces.size();
  // Clusters: the pieces joined through others that share a minute.
  std::vector<std::size_t> cluster(n);
  std::iota(cluster.begin(), cluster.end(), 0);
  const auto find = [&cluster](std::size_t i) {
    while (cluster[i] != i) i = cluster[i] = cluster[cluster[i]];
    return i;
  };
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (meet(pieces[i], pieces[j])) cluster[find(i)] = find(j);
  std::map<std::size_t, int> mostAtOnce;
  for (std::size_t i = 0; i < n; ++i) {
    int atOnce = 0;
    for (std::size_t j = 0; j < n; ++j)
      atOnce +=
          pieces[j].startMinute <= pieces[i].startMinute && pieces[i].startMinute < room(pieces[j]);
    mostAtOnce[find(i)] = std::max(mostAtOnce[find(i)], atOnce);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const TimedPiece& p = pieces[i];
    ASSERT_LE(0, p.startMinute);
    ASSERT_LE(p.startMinute, p.endMinute);
    ASSERT_LE(p.endMinute, 1440);
    ASSERT_GE(p.span, 1);
    ASSERT_LE(p.column + p.span, p.columns);
    ASSERT_EQ(p.columns, mostAtOnce[find(i)]) << "piece " << i << ": not the fewest columns";
    bool blocked = p.column + p.span == p.columns;
    for (std::size_t j = 0; j < n; ++j) {
      const TimedPiece& q = pieces[j];
      if (j == i || !meet(p, q)) continue;
      ASSERT_EQ(p.columns, q.columns);
      ASSERT_NE(p.column, q.column) << "pieces " << i << " and " << j << " share a column";
      // Widened only over free columns.
      ASSERT_FALSE(q.column > p.column && q.column < p.column + p.span)
          << "piece " << i << " is widened over " << j;
      blocked = blocked || q.column == p.column + p.span;
    }
    ASSERT_TRUE(blocked) << "piece " << i << " could be wider";
  }
}

TEST(LayoutProperties, RandomWeeksHoldEveryRule) {
  std::mt19937 random(2026);
  const LocalDate first = local_days{2026y / March / 28};  // across a summer time change
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const DayRange range{first, 1 + round % 3};
    LayoutOptions options;
    options.minimumMinutes = std::array{0, 20, 45}[static_cast<std::size_t>(round % 3)];
    const std::vector<Event> events = RandomEvents(random, first, 10 + round % 50);
    const Layout layout = layoutRange(events, range, options);

    // Every event that touches the range, on exactly its days there.
    std::vector<std::vector<int>> daysOf(events.size());
    for (const TimedPiece& p : layout.pieces) daysOf[p.event].push_back(p.day);
    std::vector<int> barsOf(events.size());
    for (const Bar& b : layout.bars) ++barsOf[b.event];
    for (std::size_t i = 0; i < events.size(); ++i) {
      const Extent x = ExtentOf(events[i], options);
      std::vector<int> expected;
      for (LocalDate d = std::max(x.firstDay, range.first); d <= std::min(x.lastDay, range.last());
           d += days{1})
        expected.push_back(static_cast<int>((d - range.first).count()));
      if (x.bar) {
        ASSERT_TRUE(daysOf[i].empty()) << events[i].id;
        ASSERT_EQ(barsOf[i], expected.empty() ? 0 : 1) << events[i].id;
      } else {
        ASSERT_EQ(barsOf[i], 0) << events[i].id;
        ASSERT_EQ(daysOf[i], expected) << events[i].id;
      }
    }

    for (int day = 0; day < range.days; ++day) {
      std::vector<TimedPiece> ofDay;
      for (TimedPiece p : layout.pieces) {
        if (p.day != day) continue;
        p.day = 0;
        ofDay.push_back(p);
      }
      ASSERT_NO_FATAL_FAILURE(CheckDay(ofDay, options)) << "day " << day;
      const auto alone = layoutDay(events, range.first + days{day}, options);
      ASSERT_EQ(alone.size(), ofDay.size());
      for (std::size_t i = 0; i < alone.size(); ++i) {
        ASSERT_EQ(alone[i].event, ofDay[i].event);
        ASSERT_EQ(alone[i].column, ofDay[i].column);
        ASSERT_EQ(alone[i].span, ofDay[i].span);
      }
    }

    // Bars: none overlap in a lane, and no more lanes than bars on one day.
    int mostOnADay = 0;
    for (int day = 0; day < range.days; ++day) {
      int onDay = 0;
      for (const Bar& b : layout.bars) onDay += b.firstDay <= day && day <= b.lastDay;
      mostOnADay = std::max(mostOnADay, onDay);
    }
    ASSERT_EQ(layout.lanes, mostOnADay);
    for (const Bar& a : layout.bars) {
      ASSERT_LT(a.lane, layout.lanes);
      for (const Bar& b : layout.bars) {
        if (&a == &b || a.lane != b.lane) continue;
        ASSERT_TRUE(a.lastDay < b.firstDay || b.lastDay < a.firstDay) << "lane " << a.lane;
      }
    }
  }
}

// Far more pieces at once on a day, and bars on a day, than the small random
// weeks above have: each piece takes the leftmost column free at its start
// and each bar the lowest lane free on its first day, in the documented
// order, whatever the number of columns and lanes.
TEST(LayoutProperties, CrowdedWeeksTakeTheFirstFreeColumnsAndLanes) {
  std::mt19937 random(17);
  const DayRange range{local_days{2026y / January / 5}, 7};
  for (const int count : {150, 1500}) {
    SCOPED_TRACE(std::to_string(count) + " events");
    std::uniform_int_distribution<int> day(-1, 7), step(0, 24), length(1, 48), kind(0, 3);
    std::vector<Event> events(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      Event& e = events[static_cast<std::size_t>(i)];
      e.id = "crowd-" + std::to_string(i);
      const LocalTime midnight{range.first + days{day(random)}};
      if (kind(random) == 0) {
        e.allDay = true;
        e.start = midnight;
        e.end = midnight + days{1 + length(random) % 4};
      } else {
        e.start = midnight + hours{8} + minutes{5 * step(random)};
        e.end = e.start + minutes{5 * length(random)};
      }
    }
    const LayoutOptions options;
    const Layout layout = layoutRange(events, range, options);

    int mostColumns = 0;
    for (int d = 0; d < range.days; ++d) {
      std::vector<TimedPiece> ofDay;
      for (const TimedPiece& p : layout.pieces)
        if (p.day == d) ofDay.push_back(p);
      ASSERT_NO_FATAL_FAILURE(CheckDay(ofDay, options)) << "day " << d;
      // The pieces come in the order they are placed in.
      for (std::size_t i = 0; i < ofDay.size(); ++i) {
        std::vector<bool> taken;
        for (std::size_t j = 0; j < i; ++j) {
          const int room = std::max(ofDay[j].endMinute, ofDay[j].startMinute + 20);
          if (room <= ofDay[i].startMinute) continue;
          const auto column = static_cast<std::size_t>(ofDay[j].column);
          if (taken.size() <= column) taken.resize(column + 1);
          taken[column] = true;
        }
        const auto free = std::find(taken.begin(), taken.end(), false) - taken.begin();
        ASSERT_EQ(ofDay[i].column, free) << "day " << d << ", piece " << i;
        mostColumns = std::max(mostColumns, ofDay[i].columns);
      }
    }

    std::vector<Bar> order = layout.bars;
    std::sort(order.begin(), order.end(), [&events](const Bar& a, const Bar& b) {
      if (a.firstDay != b.firstDay) return a.firstDay < b.firstDay;
      if (a.lastDay != b.lastDay) return a.lastDay > b.lastDay;
      const Event& x = events[a.event];
      const Event& y = events[b.event];
      return std::tie(x.start, x.id) < std::tie(y.start, y.id);
    });
    std::vector<int> laneEnds;  // the last day of the last bar in each lane
    for (const Bar& bar : order) {
      const auto lane = std::find_if(laneEnds.begin(), laneEnds.end(),
                                     [&bar](int end) { return end < bar.firstDay; }) -
                        laneEnds.begin();
      ASSERT_EQ(bar.lane, lane) << events[bar.event].id;
      if (lane == static_cast<std::ptrdiff_t>(laneEnds.size())) laneEnds.push_back(0);
      laneEnds[static_cast<std::size_t>(lane)] = bar.lastDay;
    }
    ASSERT_EQ(layout.lanes, static_cast<int>(laneEnds.size()));
    if (count == 1500) {
      // Enough to need more than one 64-bit word of free columns and lanes.
      EXPECT_GT(mostColumns, 64);
      EXPECT_GT(layout.lanes, 64);
    }
  }
}

}  // namespace
}  // namespace hebdora::agenda
