// SPDX-License-Identifier: MIT
// The loaded form of a calendar set, shared by loading, filling and export.
#pragma once

extern "C" {
#include <libical/ical.h>
}

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Recur.h"
#include "hebdora/ical/Calendar.h"

namespace hebdora::ical::detail {

// Seconds on a clock: UTC seconds since 1970 for events that have a zone, or
// wall-clock seconds (as though the wall clock were UTC) for floating ones.
using Seconds = std::int64_t;

constexpr Seconds kDay = 86400;

// Wall-clock fields <-> seconds, by the civil calendar.
Seconds WallSeconds(int year, int month, int day, int hour, int minute, int second);
Seconds WallSeconds(const icaltimetype& t);
icaltimetype WallTime(Seconds wall, bool isDate);

// An instant of t (in its zone, or UTC when t is UTC): UTC seconds. For a
// floating t (no zone), its wall seconds.
Seconds Instant(const icaltimetype& t);
// The offset of zone's wall clock from UTC at a UTC instant (0 for UTC or
// no zone), for any instant of the years 1 to 9999.
Seconds OffsetAt(Seconds utc, const icaltimezone* zone);
// The wall-clock seconds of a UTC instant in zone.
Seconds WallIn(Seconds utc, const icaltimezone* zone);
// The UTC instant of a wall-clock time in zone, by RFC 5545 (3.3.5): a time
// that occurs twice is its first occurrence; a time in a gap is read with
// the offset before the gap.
Seconds UtcOf(Seconds wall, const icaltimezone* zone);

// The wall seconds of 0:00 on the Sunday that begins the Sunday-Saturday
// week of when. Raises vcl::EConvertError, as the class library's date
// routines do, for a when outside the years 1 to 9999 (NaN and infinities
// included).
Seconds WeekStart(TDateTime when);

// "20261222T090000Z" (UTC), "20261222T090000" (floating) or "20261222" (date).
std::string Stamp(Seconds s, bool utc, bool isDate);

// A TEXT value as the control shows it and the export can write it back: the
// control characters that iCalendar text cannot hold (all but tab and line
// feed; a lone carriage return among them) become blanks, each ill-formed
// part of UTF-8 becomes U+FFFD, and the blanks at either end, which libical
// drops on reading, go.
std::string PlainText(std::string_view text);

struct Event {
  std::uint32_t Source = 0;
  int Line = 0;
  std::string Uid;
  std::string Summary;
  std::string Location;
  std::string Category;         // first CATEGORIES value
  std::optional<TColor> Color;  // the event's own COLOR
  bool Floating = false;        // no zone: wall clock of the display zone
  bool IsDate = false;          // all-day (DATE) event; always floating
  Seconds Start = 0;            // instant (or wall seconds when floating) of DTSTART
  Seconds End = 0;              // of the end, from DTEND or DURATION (>= Start)
  // For an override (RECURRENCE-ID): the key of the occurrence it replaces.
  std::optional<Seconds> RecurrenceId;
  std::string RecurrenceStamp;  // the RECURRENCE-ID as sMisc writes it
};

// A recurring series: the master event with its rules. Occurrences are worked
// out per call and never stored. Keys are instants (UTC seconds), or wall
// seconds for a floating or DATE series, as Event::Start is.
struct Series {
  Event Master;
  // DTSTART's zone: null for a floating or DATE series, whose wall clock is
  // the key.
  const icaltimezone* Zone = nullptr;
  Seconds WallStart = 0;              // DTSTART on the series' wall clock
  std::vector<recur::Rule> Rules;     // RRULEs, UNTIL on the series' wall clock
  std::vector<Seconds> Dates;         // RDATE keys
  std::vector<Seconds> Excluded;      // EXDATE keys and overridden/cancelled ids, sorted
  std::vector<Seconds> ExcludedDays;  // EXDATE DATE values (wall day starts), sorted
  int NominalDays = 0;                // the nominal days of a DURATION (or a DATE event's days)
  Seconds ExactSeconds = 0;           // the exact part of the duration
  // The key of a wall time of the series, and back.
  Seconds KeyOf(Seconds wall) const { return Zone == nullptr ? wall : UtcOf(wall, Zone); }
  Seconds WallOf(Seconds key) const { return Zone == nullptr ? key : WallIn(key, Zone); }
};

// A top-level part of a source's text, for edits: one component of a
// calendar, or the text between components (the calendar's own lines).
struct Piece {
  std::size_t From = 0;  // its span in the source's Original text
  std::size_t To = 0;
  bool Replaced = false;  // Text stands in its place (empty: deleted)
  std::string Text;
  std::string Kind;  // "VEVENT", ...; empty for the text between components
  std::string Uid;
  bool CalendarEnd = false;  // between components, starting with END:VCALENDAR
};

struct LoadedSource {
  Source Info;
  std::vector<icaltimezone*> Zones;  // the file's VTIMEZONEs, owned
  std::string Given;                 // the name it was loaded with
  bool FromFile = false;
  // The text as read (or as last saved), byte for byte. A file's is not held
  // after its load: an edit reads the file again (Acquire), and Hash and Size
  // tell whether it is still what was read.
  std::string Original;
  bool Held = false;
  std::uint64_t Hash = 0;
  std::size_t Size = 0;
  // Empty until the first edit; then the parts of Original, some replaced.
  std::vector<Piece> Pieces;
};

// A hash of a text's bytes (64-bit FNV-1a), to tell whether a file changed.
std::uint64_t ContentHash(std::string_view text) noexcept;
// Makes source.Original hold the text it was loaded from: a file's is read
// again. Raises Error when the file cannot be read or is no longer what was
// read (an edit would then be made to a text the user no longer has).
void Acquire(LoadedSource& source);
// The file's text when it is still what was loaded, without holding it.
std::string Reread(const LoadedSource& source);

}  // namespace hebdora::ical::detail

namespace hebdora::ical {

struct CalendarSet::State {
  std::vector<detail::LoadedSource> Sources;
  std::vector<Source> SourceInfo;
  std::vector<Problem> Problems;
  std::vector<SkippedComponent> Skipped;
  SkippedCounts Counts;
  LoadLimits Limits;

  // Events with a zone (UTC instants) and floating ones (wall seconds), each
  // sorted by start; events longer than a week are kept apart so that a week
  // is found by a binary search over the rest.
  std::vector<detail::Event> Timed;
  std::vector<detail::Event> Floating;
  std::vector<detail::Event> Long;
  detail::Seconds LongestTimed = 0;     // longest duration within Timed
  detail::Seconds LongestFloating = 0;  // within Floating
  std::vector<detail::Series> Series;
  // A load appends its events unsorted and clears Sorted; every reader of
  // Timed and Floating (the fills, the edits) calls Sort first. Sort may run
  // from const fills on several threads at once: SortLock makes one of them
  // sort, and the others wait for it.
  std::atomic<bool> Sorted{true};
  std::mutex SortLock;

  ~State();
  // Puts Timed and Floating in order of start when a load left them unsorted.
  void Sort();
  // Loads text as source index: a new source when index is Sources.size(),
  // else in place of that source's events, zones and info (after an edit).
  // False, with problems, when nothing of it could be loaded.
  bool Load(std::string_view text, const std::string& name, const std::string& file,
            std::uint32_t index);
};

}  // namespace hebdora::ical
