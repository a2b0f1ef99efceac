// SPDX-License-Identifier: MIT
// The built-in sample calendars of the week view: three iCalendar calendars
// (Work, Home, Travel) whose weekly series fill every week alike with 26
// events: overlapping meetings, an early and a late one, a night train over
// midnight, and all-day events, two of them over several days.
#pragma once

#include <string_view>
#include <vector>

namespace hebdora::apps {

struct SampleCalendar {
  std::string_view name;  // also the calendar's X-WR-CALNAME
  std::string_view text;  // the iCalendar text, CRLF line ends
};

const std::vector<SampleCalendar>& SampleCalendars();

}  // namespace hebdora::apps
