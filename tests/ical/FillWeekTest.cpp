// SPDX-License-Identifier: MIT
// FillWeek's contract with the control: one SetTimes and one paint, the week
// shown, the texts of each entry, and the source colours.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ICalTestSupport.h"

namespace hebdora::ical::testing {
namespace {

// Counts the paints and the SetTimes calls it sees through the list.
struct Watched : THebdora {
  using THebdora::THebdora;
  int paints = 0;
  std::vector<int> countsAtPaint;
  void Paint() override {
    ++paints;
    countsAtPaint.push_back(Times()->Count());
    THebdora::Paint();
  }
};

TEST(FillWeek, ReplacesTheAppointmentsShowsTheWeekAndPaintsOnce) {
  CalendarSet set = LoadFixtures({"recurrence.ics", "overrides.ics"});
  Watched control(nullptr);
  control.SetTime(3, "8:00", "9:00", "old", "me", "");
  control.paints = 0;
  control.countsAtPaint.clear();
  const TDateTime wednesday = Date(2026, 1, 7) + 0.75;
  const FillResult result = set.FillWeek(control, wednesday, {.Zone = "UTC"});
  EXPECT_EQ(control.paints, 1);
  EXPECT_EQ(control.countsAtPaint, std::vector<int>{control.Times()->Count()});
  EXPECT_EQ(control.WeekDate(), wednesday);
  // Daily three x3, Fortnightly x2, Lunch x2, Standup x4.
  EXPECT_EQ(result.Occurrences, 11u);
  EXPECT_EQ(result.Appointments, 11u);
  EXPECT_EQ(result.CutSeries, 0u);
  EXPECT_EQ(result.LeftOut, 0u);
  const std::vector<Box> boxes = Boxes(control);
  ASSERT_EQ(boxes.size(), 11u);
  for (const Box& b : boxes) EXPECT_NE(b.Text, "old");
  // Entries come day by day, earliest first.
  for (std::size_t i = 1; i < boxes.size(); ++i) {
    EXPECT_LE(boxes[i - 1].Day, boxes[i].Day);
  }
  EXPECT_EQ(boxes[0],
            (Box{1, "9:00", "10:00", "Daily three", "Rules", "daily-count 20260105T090000"}));
}

TEST(FillWeek, RegistersEachSourcesColourOnceAndKeepsTheHostsOwn) {
  CalendarSet set = LoadFixtures({"recurrence.ics", "spans.ics"});
  THebdora control(nullptr);
  control.SetUserColor("rules", vcl::clRed);  // the host's colour for the source wins (any case)
  set.FillWeek(control, Date(2026, 1, 4), {.Zone = "UTC"});
  set.FillWeek(control, Date(2026, 1, 11), {.Zone = "UTC"});
  const auto& colors = control.UserColors().Entries();
  ASSERT_EQ(colors.size(), 2u);
  EXPECT_EQ(colors[0].Text, "rules");
  EXPECT_EQ(colors[1].Text, "spans");
  EXPECT_EQ(static_cast<const TUserColor&>(*colors[1].Object).Color, 0xD0E040u);
}

// Box texts are black on a light palette and white on a dark one: every colour
// FillWeek may choose keeps them at a contrast of 4.5:1 (WCAG) with the text
// of its palette, while a calendar's own COLOR stays as written.
double Luminance(TColor c) {
  const auto channel = [](unsigned v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c & 0xFF) + 0.7152 * channel((c >> 8) & 0xFF) +
         0.0722 * channel((c >> 16) & 0xFF);
}

TEST(FillWeek, ChosenColoursKeepTheTextsOfThePaletteReadable) {
  for (int i = 0; i < 500; ++i) {
    const std::string name = "calendar " + std::to_string(i);
    EXPECT_GE((Luminance(ColorForName(name)) + 0.05) / 0.05, 4.5) << name;
    EXPECT_GE(1.05 / (Luminance(ColorForName(name, true)) + 0.05), 4.5) << name;
  }
  CalendarSet set = LoadFixtures({"recurrence.ics", "spans.ics"});
  ASSERT_TRUE(
      set.AddText("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:a\r\nDTSTART:20260105T090000\r\n"
                  "CATEGORIES:ann\r\nSUMMARY:A\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
                  "team"));
  THebdora control(nullptr);
  set.FillWeek(control, Date(2026, 1, 4),
               {.Zone = "UTC", .User = FillOptions::UserFrom::Categories, .DarkPalette = true});
  const auto colorOf = [&](const char* user) {
    const int at = control.UserColors().IndexOf(user);
    EXPECT_GE(at, 0) << user;
    return at < 0
               ? TColor{0}
               : static_cast<const TUserColor&>(*control.UserColors().Entries()[at].Object).Color;
  };
  EXPECT_EQ(colorOf("Rules"), ColorForName("Rules", true));
  EXPECT_EQ(colorOf("team"), ColorForName("team", true));
  EXPECT_EQ(colorOf("ann"), ColorForName("ann", true));
  EXPECT_EQ(colorOf("spans"), 0xD0E040u);  // its COLOR, light or not
}

TEST(FillWeek, UserFromCategoriesWhenAsked) {
  CalendarSet set;
  ASSERT_TRUE(
      set.AddText("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:a\r\nDTSTART:20260105T090000\r\n"
                  "CATEGORIES:ann,work\r\nSUMMARY:A\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:b\r\n"
                  "DTSTART:20260105T100000\r\nSUMMARY:B\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\n"
                  "UID:c\r\nDTSTART:20260105T110000\r\nCATEGORIES:Smith\\, Ann,work\r\n"
                  "SUMMARY:C\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
                  "team"));
  THebdora control(nullptr);
  FillOptions options;
  options.User = FillOptions::UserFrom::Categories;
  set.FillWeek(control, Date(2026, 1, 5), options);
  const std::vector<Box> boxes = Boxes(control);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].User, "ann");
  EXPECT_EQ(boxes[1].User, "team");        // no CATEGORIES: the source
  EXPECT_EQ(boxes[2].User, "Smith, Ann");  // an escaped comma is part of the value
  EXPECT_GE(control.UserColors().IndexOf("ann"), 0);
}

TEST(FillWeek, APaintErrorPassesToTheCallerWithTheWeekInPlace) {
  CalendarSet set = LoadFixtures({"spans.ics"});
  THebdora control(nullptr);
  control.SetDayStart("8:x");
  EXPECT_THROW(set.FillWeek(control, Date(2026, 1, 4), {.Zone = "UTC"}), vcl::EConvertError);
  EXPECT_GT(control.Times()->Count(), 0);
}

}  // namespace
}  // namespace hebdora::ical::testing
