// SPDX-License-Identifier: MIT
// The layout of a range of days: where each event goes, in days and minutes,
// not pixels. Pure functions of their input: the same events in any order
// give the same layout.
//
//  - Timed events are cut at each midnight into one piece per day. The pieces
//    of a day that overlap (directly or through others) form a cluster; a
//    cluster's pieces share the day's width in columns, each piece in the
//    leftmost free column, and widened to the right over columns that are free
//    for its whole length.
//  - A piece shorter than LayoutOptions::minimumMinutes is placed as if it
//    lasted that long, so its neighbours make room for the height it is drawn
//    with.
//  - All-day events, and timed events at least barMinutes long, are bars in
//    lanes above the grid: one bar per event over all its days in the range,
//    packed into the fewest lanes (first fit by first day, the longer first
//    among those of one day), cut at the range's edges with a mark that it
//    goes on.
//
// Everything is O(n log n) in the number of events.
//
// Ties are broken by the events' ids (and, for equal ids, by their other
// fields), never by their place in the input. Times are taken to the minute
// (seconds are dropped). A range of other than 1 to 7 days, a date whose
// seconds no 64-bit count holds (about 290 billion years from 1970), or
// options out of their bounds throw std::invalid_argument; more than 2^32
// events throw std::length_error. Event times more than 300,000 years from
// 1970 are taken as at that edge.
#pragma once
#include <cstddef>
#include <span>
#include <vector>

#include "hebdora/agenda/Event.h"
#include "hebdora/agenda/HebdoraAgendaExport.h"

namespace hebdora::agenda {

// Consecutive days shown: first and 1 to 7 of them.
struct DayRange {
  LocalDate first{};
  int days = 7;

  LocalDate last() const { return first + std::chrono::days{days - 1}; }
  bool contains(LocalDate date) const { return date >= first && date <= last(); }
};

// The range of days days (1 to 7) that starts on the last firstDay on or
// before date: weekOf(Thursday, Monday) is Monday to Sunday of that week.
// Throws std::invalid_argument for other days or a firstDay that is not ok().
HEBDORA_AGENDA_EXPORT DayRange weekOf(LocalDate date, std::chrono::weekday firstDay, int days = 7);

struct LayoutOptions {
  // A timed piece takes at least this much room when events are placed
  // (0 to 1440; a piece always takes at least one minute, so that two events
  // of no length at the same time still stand side by side).
  int minimumMinutes = 20;
  // A timed event this long or longer is a bar in the lanes (24 hours: a
  // trip from Monday noon to Wednesday noon is a bar; a night shift from
  // 22:00 to 6:00 is two pieces in the grid). At least 1.
  int barMinutes = 24 * 60;
};

// One day's piece of a timed event.
struct TimedPiece {
  std::size_t event = 0;  // index into the events given
  int day = 0;            // 0 .. days-1 within the range
  // Minutes since the day's midnight, 0 <= startMinute <= endMinute <= 1440.
  // endMinute is the event's own end (or 1440 when it goes on); the room the
  // piece is placed with is max(endMinute, startMinute + minimumMinutes,
  // startMinute + 1). An event of no length has a piece on the day of its
  // start; one that ends at a midnight has none on the day after.
  int startMinute = 0;
  int endMinute = 0;
  int column = 0;                // 0-based column within its cluster
  int span = 1;                  // columns it covers from column (widened into free ones)
  int columns = 1;               // columns of its cluster
  bool continuesBefore = false;  // began on an earlier day
  bool continuesAfter = false;   // goes on after this day's midnight
};

// An all-day or long event over its days in the range.
struct Bar {
  std::size_t event = 0;
  int firstDay = 0;  // 0 .. days-1, inclusive
  int lastDay = 0;
  int lane = 0;
  bool continuesBefore = false;  // began before the range
  bool continuesAfter = false;   // goes on after the range
};

struct Layout {
  DayRange range;
  // Sorted by day, then startMinute, then longer first (endMinute), then the
  // events' ids (see above: not their index, so the input's order never shows).
  std::vector<TimedPiece> pieces;
  // Sorted by lane, then firstDay. Packed by firstDay, then the longer first
  // (lastDay), then by start, then by id. An all-day event of no length is a
  // bar on its first day.
  std::vector<Bar> bars;
  int lanes = 0;  // lanes the bars use
};

// Lays out the events that touch the range; the others are left out.
// An event with end < start is treated as one of no length.
HEBDORA_AGENDA_EXPORT Layout layoutRange(std::span<const Event> events, const DayRange& range,
                                         const LayoutOptions& options = {});

// The timed pieces of one day alone (day is 0 in each), as layoutRange
// places them: a view that learns that only some days changed lays out only
// those.
HEBDORA_AGENDA_EXPORT std::vector<TimedPiece> layoutDay(std::span<const Event> events,
                                                        LocalDate date,
                                                        const LayoutOptions& options = {});

// The bars of the range alone, as layoutRange packs them; lanes receives the
// number of lanes used.
HEBDORA_AGENDA_EXPORT std::vector<Bar> layoutBars(std::span<const Event> events,
                                                  const DayRange& range, int& lanes,
                                                  const LayoutOptions& options = {});

}  // namespace hebdora::agenda
