// SPDX-License-Identifier: MIT
// hebdora::agenda: the week view's dated events, without a toolkit.
//
// An Event is what every source (iCalendar files, a CalDAV server, any Qt
// item model) hands to the layout: one occurrence, with its start and end as
// wall-clock times of the zone the view shows. The layout never sees a zone;
// converting to the display zone is the source's job.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace hebdora::agenda {

// Wall-clock seconds in the view's zone (proleptic Gregorian, years 1 to
// 9999), and the days of that calendar.
using LocalTime = std::chrono::local_seconds;
using LocalDate = std::chrono::local_days;

struct Event {
  // Stable over refills: the uid, and for an occurrence of a recurring series
  // the uid, '/' and the recurrence id as iCalendar writes it
  // ("abc@host/20260112T090000Z").
  std::string id;
  // Timed: the first moment and the moment after the last one (end >= start).
  // All day: midnight of the first day and midnight after the last day (the
  // end is exclusive, as DTEND of a DATE event is).
  LocalTime start{};
  LocalTime end{};
  bool allDay = false;
  std::string title;
  std::string location;
  std::string calendar;  // the calendar's id (its name for a file)
  // 0xRRGGBB; none: the view chooses one for the calendar.
  std::optional<std::uint32_t> color;
  bool readOnly = false;
};

}  // namespace hebdora::agenda
