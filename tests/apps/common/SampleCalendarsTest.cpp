// SPDX-License-Identifier: MIT
// The sample calendars of the week view: three calendars that load without
// a problem and fill any week alike, with what the view is meant to show.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>

#include "SampleCalendars.h"
#include "hebdora/ical/Calendar.h"

namespace {

using namespace std::chrono;

TEST(SampleCalendars, EveryWeekHoldsTheSameTwentySixEventsOfThreeCalendars) {
  hebdora::ical::CalendarSet set;
  for (const auto& sample : hebdora::apps::SampleCalendars())
    ASSERT_TRUE(set.AddText(sample.text, std::string(sample.name))) << sample.name;
  EXPECT_TRUE(set.Problems().empty()) << set.Problems().front().Text();
  ASSERT_EQ(set.Sources().size(), 3u);
  for (const auto& source : set.Sources()) EXPECT_TRUE(source.HasOwnColor) << source.Name;

  // Mondays of weeks far apart, in a zone far from UTC: floating times.
  for (const year_month_day monday :
       {2026y / January / 5, 2026y / December / 21, 2031y / March / 3}) {
    const auto result = set.Events(local_days{monday}, 7, {.Zone = "Pacific/Auckland"});
    EXPECT_EQ(result.Events.size(), 26u);
    EXPECT_TRUE(result.Cuts.empty());
    std::set<std::string> calendars;
    int multiDay = 0;
    int overlapping = 0;
    for (const auto& e : result.Events) {
      calendars.insert(e.calendar);
      if (e.allDay && e.end - e.start > days{1}) ++multiDay;
      for (const auto& f : result.Events) {
        if (&e != &f && !e.allDay && !f.allDay && e.start < f.end && f.start < e.end) ++overlapping;
      }
    }
    EXPECT_EQ(calendars, (std::set<std::string>{"Work", "Home", "Travel"}));
    EXPECT_EQ(multiDay, 3) << "conference, trip and family visit";
    EXPECT_GE(overlapping, 6);
    const auto standup = std::count_if(result.Events.begin(), result.Events.end(),
                                       [](const auto& e) { return e.title == "Stand-up"; });
    EXPECT_EQ(standup, 5);
  }
}

}  // namespace
