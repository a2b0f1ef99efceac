// SPDX-License-Identifier: MIT
// The layout of a range of days: timed pieces in columns, long events in lanes.
//
// Each day is placed on its own, over compact arrays of its pieces' minutes
// (12-byte records, collected in one pass over the events): sorted by
// counting (start, then the longer first; by id only among pieces alike in
// both), columns handed out from a bit set of the free ones (so the leftmost
// free one is at hand) as rooms end, and the widening run over the columns
// from right to left with a tree over the day's minutes that keeps, for
// every stretch, the lowest column placed on it so far. Bars are packed the
// way columns are, with days for minutes. No strings are read while a day is
// placed except to order pieces alike in start, end and the first 16 bytes
// of their ids.
#include "hebdora/agenda/Layout.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <compare>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace hebdora::agenda {
namespace {

using std::chrono::days;
using std::chrono::floor;
using std::chrono::minutes;
using std::chrono::seconds;

constexpr int kDayMinutes = 24 * 60;
constexpr int kMaxDays = 7;

// Far beyond the years 1 to 9999 (about 317,000 years either way): times are
// clamped to it, so that no difference or sum below can overflow whatever a
// source hands in.
constexpr seconds::rep kTimeLimit = 10'000'000'000'000;

LocalTime Clamp(LocalTime time) {
  return LocalTime{seconds{std::clamp(time.time_since_epoch().count(), -kTimeLimit, kTimeLimit)}};
}

// An event's times as the layout uses them: clamped, and end >= start.
struct Extent {
  LocalTime start;
  LocalTime end;
  // The days of its first and its last moment (a point event: its day).
  LocalDate firstDay;
  LocalDate lastDay;
};

Extent ExtentOf(const Event& event) {
  Extent extent;
  extent.start = Clamp(event.start);
  extent.end = std::max(extent.start, Clamp(event.end));
  extent.firstDay = floor<days>(extent.start);
  extent.lastDay =
      extent.end > extent.start ? floor<days>(extent.end - seconds{1}) : extent.firstDay;
  return extent;
}

bool IsBar(const Event& event, const Extent& extent, const LayoutOptions& options) {
  return event.allDay || extent.end - extent.start >= minutes{options.barMinutes};
}

void Check(const LayoutOptions& options) {
  if (options.minimumMinutes < 0 || options.minimumMinutes > kDayMinutes)
    throw std::invalid_argument("minimumMinutes " + std::to_string(options.minimumMinutes) +
                                " is outside 0 to 1440");
  if (options.barMinutes < 1)
    throw std::invalid_argument("barMinutes " + std::to_string(options.barMinutes) +
                                " is not positive");
}

void CheckDays(int days) {
  if (days < 1 || days > kMaxDays)
    throw std::invalid_argument("a range of " + std::to_string(days) +
                                " days: it must have 1 to 7");
}

// A first day whose days' seconds no 64-bit count holds (about 290 billion
// years out). Closer dates are fine: the events' clamped times just do not
// reach them.
void CheckDate(LocalDate date) {
  constexpr days::rep kLimit = std::numeric_limits<seconds::rep>::max() / 86400 - 2 * kMaxDays;
  const days::rep count = date.time_since_epoch().count();
  if (count < -kLimit || count > kLimit)
    throw std::invalid_argument("a date " + std::to_string(count) +
                                " days from 1970: far outside the calendar");
}

// The order that breaks ties between events placed alike: by id, then by
// everything else they hold, so that the input's order never shows; equal
// events last by index.
bool Before(std::span<const Event> events, std::size_t a, std::size_t b) {
  const Event& x = events[a];
  const Event& y = events[b];
  const auto kx = std::tie(x.id, x.start, x.end, x.allDay, x.title, x.location, x.calendar, x.color,
                           x.readOnly);
  const auto ky = std::tie(y.id, y.start, y.end, y.allDay, y.title, y.location, y.calendar, y.color,
                           y.readOnly);
  if (kx < ky) return true;
  if (ky < kx) return false;
  return a < b;
}

// The first 16 bytes of an id as two big-endian numbers: ordered as the ids
// are wherever those bytes differ, so that sorting compares numbers and reads
// the events themselves only for ids that begin alike.
struct IdPrefix {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  auto operator<=>(const IdPrefix&) const = default;
};

IdPrefix PrefixOf(const std::string& id) {
  unsigned char bytes[16] = {};
  std::copy_n(id.begin(), std::min<std::size_t>(id.size(), sizeof bytes), bytes);
  IdPrefix prefix;
  for (int i = 0; i < 8; ++i) {
    prefix.high = (prefix.high << 8) | bytes[i];
    prefix.low = (prefix.low << 8) | bytes[8 + i];
  }
  return prefix;
}

// A timed piece before placing, in 12 bytes, so that a crowded day's pieces
// stay in the core's cache while they are sorted and placed.
struct DayPiece {
  std::uint32_t event = 0;
  std::uint16_t startMinute = 0;
  std::uint16_t endMinute = 0;
  bool continuesBefore = false;
  bool continuesAfter = false;
};

// One day's pieces, and beside each the prefix of its event's id, taken
// while the events are read in order.
struct DayPieces {
  std::vector<DayPiece> pieces;
  std::vector<IdPrefix> ids;
};

// A bar before packing, with what it is packed by besides its days.
struct BarCandidate {
  Bar bar;
  LocalTime start;
  IdPrefix id;
};

// What the events give on the days [first, first + dayCount) in one pass
// over them: the timed pieces, one list per day, not yet placed (when
// pieces is set), and the bars, not yet packed (when bars is set).
struct Collected {
  std::vector<DayPieces> days;
  std::vector<BarCandidate> bars;
};

Collected Collect(std::span<const Event> events, LocalDate first, int dayCount,
                  const LayoutOptions& options, bool pieces, bool bars) {
  // Pieces keep their event's index in 32 bits.
  if (events.size() > UINT32_MAX) throw std::length_error("too many events to lay out");
  Collected collected;
  collected.days.resize(static_cast<std::size_t>(dayCount));
  const LocalDate last = first + days{dayCount - 1};
  for (std::size_t index = 0; index < events.size(); ++index) {
    const Event& event = events[index];
    const Extent extent = ExtentOf(event);
    if (extent.lastDay < first || extent.firstDay > last) continue;
    const bool bar = IsBar(event, extent, options);
    if (bar ? !bars : !pieces) continue;
    const LocalDate from = std::max(extent.firstDay, first);
    const LocalDate to = std::min(extent.lastDay, last);
    const IdPrefix id = PrefixOf(event.id);
    if (bar) {
      Bar candidate;
      candidate.event = index;
      candidate.firstDay = static_cast<int>((from - first).count());
      candidate.lastDay = static_cast<int>((to - first).count());
      candidate.continuesBefore = extent.firstDay < first;
      candidate.continuesAfter = extent.lastDay > last;
      collected.bars.push_back({candidate, extent.start, id});
      continue;
    }
    for (LocalDate date = from; date <= to; date += days{1}) {
      const LocalTime dayStart{date};
      const LocalTime dayEnd{date + days{1}};
      DayPiece piece;
      piece.event = static_cast<std::uint32_t>(index);
      piece.continuesBefore = extent.start < dayStart;
      piece.continuesAfter = extent.end > dayEnd;
      piece.startMinute =
          piece.continuesBefore
              ? 0
              : static_cast<std::uint16_t>(floor<minutes>(extent.start - dayStart).count());
      piece.endMinute =
          extent.end >= dayEnd
              ? kDayMinutes
              : static_cast<std::uint16_t>(floor<minutes>(extent.end - dayStart).count());
      DayPieces& day = collected.days[static_cast<std::size_t>((date - first).count())];
      day.pieces.push_back(piece);
      day.ids.push_back(id);
    }
  }
  return collected;
}

// Range "lower to at most v" and range minimum over [0, size), bottom-up
// without recursion. Each node keeps a tag, the bound lowered onto its
// whole stretch at once, and the least value of its stretch counting the
// tags at and below it; the tags above a node are read on the way up from
// a query's two end leaves, which pass above every node the query covers.
class MinTree {
 public:
  explicit MinTree(std::size_t size) {
    while (leaves_ < size) leaves_ *= 2;
    min_.assign(2 * leaves_, INT_MAX);
    tag_.assign(2 * leaves_, INT_MAX);
  }

  void Lower(std::size_t from, std::size_t to, int value) {
    if (from >= to) return;
    for (std::size_t a = from + leaves_, b = to + leaves_; a < b; a /= 2, b /= 2) {
      if (a & 1) Tag(a++, value);
      if (b & 1) Tag(--b, value);
    }
    Refresh(from + leaves_);
    Refresh(to - 1 + leaves_);
  }

  int Min(std::size_t from, std::size_t to) const {
    if (from >= to) return INT_MAX;
    int least = INT_MAX;
    for (std::size_t a = from + leaves_, b = to + leaves_; a < b; a /= 2, b /= 2) {
      if (a & 1) least = std::min(least, min_[a++]);
      if (b & 1) least = std::min(least, min_[--b]);
    }
    for (std::size_t node = (from + leaves_) / 2; node > 0; node /= 2)
      least = std::min(least, tag_[node]);
    for (std::size_t node = (to - 1 + leaves_) / 2; node > 0; node /= 2)
      least = std::min(least, tag_[node]);
    return least;
  }

 private:
  void Tag(std::size_t node, int value) {
    tag_[node] = std::min(tag_[node], value);
    min_[node] = std::min(min_[node], value);
  }
  // The least values on the way up from leaf, after tags below changed.
  void Refresh(std::size_t leaf) {
    for (std::size_t node = leaf / 2; node > 0; node /= 2)
      min_[node] = std::min({tag_[node], min_[2 * node], min_[2 * node + 1]});
  }

  std::size_t leaves_ = 1;
  std::vector<int> min_;
  std::vector<int> tag_;
};

// A set of small numbers below a size fixed at the start, with the least of
// them at hand: a bit per number, and above each level of 64-bit words one
// with a bit per word that is not empty, so every operation touches one word
// per level.
class FreeSet {
 public:
  explicit FreeSet(std::size_t size) {
    std::size_t words = size;
    do {
      words = std::max<std::size_t>(1, (words + 63) / 64);
      levels_.emplace_back(words, 0);
    } while (words > 1);
  }

  bool Empty() const { return levels_.back().front() == 0; }

  void Insert(std::size_t number) {
    for (std::vector<std::uint64_t>& level : levels_) {
      std::uint64_t& word = level[number / 64];
      const bool had = word != 0;
      word |= std::uint64_t{1} << (number % 64);
      if (had) return;
      number /= 64;
    }
  }

  // The least number in the set, taken out of it; the set is not empty.
  std::size_t TakeLeast() {
    std::size_t number = 0;
    for (std::size_t level = levels_.size(); level-- > 0;)
      number = number * 64 + static_cast<std::size_t>(std::countr_zero(levels_[level][number]));
    std::size_t at = number;
    for (std::vector<std::uint64_t>& level : levels_) {
      std::uint64_t& word = level[at / 64];
      word &= ~(std::uint64_t{1} << (at % 64));
      if (word != 0) break;
      at /= 64;
    }
    return number;
  }

  // Empties a set whose numbers are all below end.
  void ClearBelow(std::size_t end) {
    for (std::vector<std::uint64_t>& level : levels_) {
      end = (end + 63) / 64;
      std::fill_n(level.begin(), static_cast<std::ptrdiff_t>(std::min(end, level.size())), 0);
    }
  }

 private:
  std::vector<std::vector<std::uint64_t>> levels_;
};

// items sorted by keyOf(item) (each below limit), equal keys kept in their
// order: a counting sort, O(n + limit), for the small ranges of minutes and
// columns that a day's pieces are sorted by.
template <class KeyOf>
std::vector<std::uint32_t> CountingSort(const std::vector<std::uint32_t>& items, std::size_t limit,
                                        KeyOf keyOf) {
  std::vector<std::uint32_t> next(limit + 1, 0);
  for (const std::uint32_t item : items) ++next[static_cast<std::size_t>(keyOf(item)) + 1];
  for (std::size_t i = 1; i <= limit; ++i) next[i] += next[i - 1];
  std::vector<std::uint32_t> sorted(items.size());
  for (const std::uint32_t item : items)
    sorted[next[static_cast<std::size_t>(keyOf(item))]++] = item;
  return sorted;
}

// Places one day's pieces (sorted, columns, clusters, spans) and appends
// them to out in their order.
void PlaceDay(const DayPieces& day, int dayIndex, std::span<const Event> events,
              const LayoutOptions& options, std::vector<TimedPiece>& out) {
  const std::vector<DayPiece>& pieces = day.pieces;
  if (pieces.empty()) return;
  if (pieces.size() > UINT32_MAX) throw std::length_error("too many events on one day");
  const std::size_t count = pieces.size();
  const int least = std::max(options.minimumMinutes, 1);
  // The numbers placing works with, in arrays of their own, small enough to
  // stay in the cache however many pieces a day has.
  std::vector<std::uint16_t> start(count), end(count);
  for (std::size_t i = 0; i < count; ++i) {
    start[i] = pieces[i].startMinute;
    end[i] = pieces[i].endMinute;
  }
  std::vector<std::uint32_t> all(count);
  for (std::size_t i = 0; i < count; ++i) all[i] = static_cast<std::uint32_t>(i);
  std::vector<std::uint32_t> order;
  {
    // By start and then the longer first, counted (by end, then stably by
    // start); pieces alike in both by id.
    const std::vector<std::uint32_t> byEnd = CountingSort(
        all, kDayMinutes + 1, [&end](std::uint32_t i) { return kDayMinutes - end[i]; });
    order = CountingSort(byEnd, kDayMinutes + 1, [&start](std::uint32_t i) { return start[i]; });
    const auto alike = [&](std::uint32_t a, std::uint32_t b) {
      return start[a] == start[b] && end[a] == end[b];
    };
    const auto before = [&](std::uint32_t a, std::uint32_t b) {
      if (day.ids[a] != day.ids[b]) return day.ids[a] < day.ids[b];
      return Before(events, pieces[a].event, pieces[b].event);
    };
    for (std::size_t from = 0; from < count;) {
      std::size_t to = from + 1;
      while (to < count && alike(order[to], order[from])) ++to;
      if (to - from > 1)
        std::sort(order.begin() + static_cast<std::ptrdiff_t>(from),
                  order.begin() + static_cast<std::ptrdiff_t>(to), before);
      from = to;
    }
  }
  // From here on, piece i is the i-th in that order.
  std::vector<std::uint16_t> room(count);  // the minute the room ends, up to 2 * 1440
  {
    std::vector<std::uint16_t> sortedStart(count);
    for (std::size_t i = 0; i < count; ++i) {
      sortedStart[i] = start[order[i]];
      room[i] = static_cast<std::uint16_t>(std::max<int>(end[order[i]], sortedStart[i] + least));
    }
    start = std::move(sortedStart);
  }

  // Columns: a cluster ends where a piece starts after every room so far. A
  // piece's column is free again from the end of its room: the pieces in
  // the order their rooms end say when (those that end by a piece's start
  // all started before it).
  const std::vector<std::uint32_t> byRoomEnd =
      CountingSort(all, 2 * kDayMinutes + 1, [&room](std::uint32_t i) { return room[i]; });
  std::vector<int> column(count), columns(count);
  std::size_t released = 0;
  FreeSet idle(count);
  std::size_t clusterBegin = 0;
  int used = 0;
  int clusterEnd = -1;
  const auto close = [&](std::size_t to) {
    std::fill(columns.begin() + static_cast<std::ptrdiff_t>(clusterBegin),
              columns.begin() + static_cast<std::ptrdiff_t>(to), used);
  };
  for (std::size_t i = 0; i < count; ++i) {
    if (start[i] >= clusterEnd) {
      close(i);
      clusterBegin = i;
      idle.ClearBelow(static_cast<std::size_t>(used));
      used = 0;
    }
    for (; released < count && room[byRoomEnd[released]] <= start[i]; ++released) {
      const std::size_t done = byRoomEnd[released];
      if (done >= clusterBegin) idle.Insert(static_cast<std::size_t>(column[done]));
    }
    if (idle.Empty()) {
      column[i] = used++;
    } else {
      column[i] = static_cast<int>(idle.TakeLeast());
    }
    clusterEnd = std::max<int>(clusterEnd, room[i]);
  }
  close(count);

  // Spans: from the rightmost column leftwards, each piece reaches up to the
  // lowest column already placed anywhere over its room. Pieces of other
  // clusters never share a minute with it, and those of its own column none
  // either, so what the tree holds there are its own cluster's columns to
  // its right. The tree runs over the minutes where a piece starts or its
  // room ends, numbered in order.
  std::vector<std::uint32_t> at(2 * kDayMinutes + 2, 0);
  for (std::size_t i = 0; i < count; ++i) at[start[i]] = at[room[i]] = 1;
  std::uint32_t minutesUsed = 0;
  for (std::uint32_t& minute : at) {
    const std::uint32_t mark = minute;
    minute = minutesUsed;
    minutesUsed += mark;
  }
  const int most = *std::max_element(column.begin(), column.end());
  std::vector<int> span(count);
  MinTree tree(minutesUsed);
  for (const std::uint32_t i :
       CountingSort(all, static_cast<std::size_t>(most) + 1,
                    [&column, most](std::uint32_t i) { return most - column[i]; })) {
    const std::size_t from = at[start[i]];
    const std::size_t to = at[room[i]];
    const int right = tree.Min(from, to);
    span[i] = (right == INT_MAX ? columns[i] : right) - column[i];
    tree.Lower(from, to, column[i]);
  }
  out.reserve(out.size() + count);
  for (std::size_t i = 0; i < count; ++i) {
    const DayPiece& from = pieces[order[i]];
    TimedPiece& piece = out.emplace_back();
    piece.event = from.event;
    piece.day = dayIndex;
    piece.startMinute = from.startMinute;
    piece.endMinute = from.endMinute;
    piece.continuesBefore = from.continuesBefore;
    piece.continuesAfter = from.continuesAfter;
    piece.column = column[i];
    piece.span = span[i];
    piece.columns = columns[i];
  }
}

// The bars, packed into lanes; lanes receives their number.
std::vector<Bar> PackBars(std::span<const Event> events, std::vector<BarCandidate> candidates,
                          int& lanes) {
  using Candidate = BarCandidate;
  // In order of first day, longer first among those of one day: first fit
  // in this order uses no more lanes than the most bars on one day (a lane
  // is free for a bar exactly when its bars end before the bar's first
  // day), where longest first over the whole range may need more.
  std::sort(candidates.begin(), candidates.end(), [events](const Candidate& a, const Candidate& b) {
    if (a.bar.firstDay != b.bar.firstDay) return a.bar.firstDay < b.bar.firstDay;
    if (a.bar.lastDay != b.bar.lastDay) return a.bar.lastDay > b.bar.lastDay;
    if (a.start != b.start) return a.start < b.start;
    if (a.id != b.id) return a.id < b.id;
    return Before(events, a.bar.event, b.bar.event);
  });

  // The lanes in use, by the last day of their bar; those that end before
  // a bar's first day are free for it (first days only grow).
  std::vector<int> busy[kMaxDays];
  int freedBefore = 0;  // the lanes of bars ending on days before it are free
  FreeSet idle(candidates.size());
  int used = 0;
  std::vector<Bar> bars;
  bars.reserve(candidates.size());
  for (const Candidate& candidate : candidates) {
    Bar bar = candidate.bar;
    for (; freedBefore < bar.firstDay; ++freedBefore) {
      for (const int lane : busy[freedBefore]) idle.Insert(static_cast<std::size_t>(lane));
      busy[freedBefore].clear();
    }
    if (idle.Empty()) {
      bar.lane = used++;
    } else {
      bar.lane = static_cast<int>(idle.TakeLeast());
    }
    busy[bar.lastDay].push_back(bar.lane);
    bars.push_back(bar);
  }
  std::sort(bars.begin(), bars.end(), [](const Bar& a, const Bar& b) {
    return std::tie(a.lane, a.firstDay) < std::tie(b.lane, b.firstDay);
  });
  lanes = used;
  return bars;
}

}  // namespace

DayRange weekOf(LocalDate date, std::chrono::weekday firstDay, int days) {
  CheckDays(days);
  CheckDate(date);
  if (!firstDay.ok()) throw std::invalid_argument("the first day of the week is not a weekday");
  const std::chrono::weekday weekday{date};
  return DayRange{date - (weekday - firstDay), days};
}

Layout layoutRange(std::span<const Event> events, const DayRange& range,
                   const LayoutOptions& options) {
  CheckDays(range.days);
  CheckDate(range.first);
  Check(options);
  Layout layout;
  layout.range = range;
  Collected collected = Collect(events, range.first, range.days, options, true, true);
  std::size_t total = 0;
  for (const DayPieces& day : collected.days) total += day.pieces.size();
  layout.pieces.reserve(total);
  for (std::size_t day = 0; day < collected.days.size(); ++day)
    PlaceDay(collected.days[day], static_cast<int>(day), events, options, layout.pieces);
  layout.bars = PackBars(events, std::move(collected.bars), layout.lanes);
  return layout;
}

std::vector<TimedPiece> layoutDay(std::span<const Event> events, LocalDate date,
                                  const LayoutOptions& options) {
  CheckDate(date);
  Check(options);
  Collected collected = Collect(events, date, 1, options, true, false);
  std::vector<TimedPiece> pieces;
  PlaceDay(collected.days.front(), 0, events, options, pieces);
  return pieces;
}

std::vector<Bar> layoutBars(std::span<const Event> events, const DayRange& range, int& lanes,
                            const LayoutOptions& options) {
  CheckDays(range.days);
  CheckDate(range.first);
  Check(options);
  return PackBars(events, Collect(events, range.first, range.days, options, false, true).bars,
                  lanes);
}

}  // namespace hebdora::agenda
