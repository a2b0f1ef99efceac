// SPDX-License-Identifier: MIT
// Export: a control's week written as iCalendar, validated by libical, and
// read back to the same appointments.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

extern "C" {
#include <libical/ical.h>
}

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "ICalTestSupport.h"

namespace hebdora::ical::testing {
namespace {

using ::testing::HasSubstr;

// libical's own restriction check: the number of X-LIC-ERROR properties it adds.
int ValidationErrors(const std::string& text, std::string& first) {
  icalcomponent* root = icalparser_parse_string(text.c_str());
  if (root == nullptr) return -1;
  icalrestriction_check(root);
  int errors = 0;
  for (icalcomponent* c = root; c != nullptr;) {
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY);
         p != nullptr; p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
      if (errors++ == 0) first = icalproperty_get_xlicerror(p);
    }
    c = c == root ? icalcomponent_get_first_component(root, ICAL_ANY_COMPONENT)
                  : icalcomponent_get_next_component(root, ICAL_ANY_COMPONENT);
  }
  icalcomponent_free(root);
  return errors;
}

TEST(Export, AWeekRoundTripsThroughIcalendar) {
  CalendarSet set = LoadFixtures({"recurrence.ics", "overrides.ics", "spans.ics"});
  THebdora shown(nullptr);
  const TDateTime week = Date(2026, 1, 7);
  set.FillWeek(shown, week, {.Zone = "UTC"});
  const ExportResult out = ExportWeek(shown, week);
  ASSERT_TRUE(out.Skipped.empty()) << ::testing::PrintToString(out.Skipped);
  EXPECT_EQ(out.Written, static_cast<std::size_t>(shown.Times()->Count()));

  std::string first;
  EXPECT_EQ(ValidationErrors(out.Text, first), 0) << first;
  EXPECT_THAT(out.Text, HasSubstr("UID:standup@example.com\r\n"));
  EXPECT_THAT(out.Text, HasSubstr("CATEGORIES:Rules\r\n"));
  EXPECT_THAT(out.Text, HasSubstr("DTSTART:20260107T110000\r\n"));  // floating

  CalendarSet again;
  ASSERT_TRUE(again.AddText(out.Text, "export"));
  EXPECT_TRUE(again.Problems().empty());
  THebdora reread(nullptr);
  FillOptions options{.Zone = "Asia/Tokyo"};  // floating: the zone changes nothing
  options.User = FillOptions::UserFrom::Categories;
  again.FillWeek(reread, week, options);
  std::vector<Box> want = Boxes(shown);
  std::vector<Box> got = Boxes(reread);
  // The same boxes; all-day ones come back as timed boxes, so their place among the day's entries
  // may differ.
  const auto key = [](const Box& b) { return std::tie(b.Day, b.Text, b.Start); };
  for (auto* boxes : {&want, &got}) {
    for (Box& b : *boxes) b.Misc.clear();
    std::sort(boxes->begin(), boxes->end(),
              [&](const Box& a, const Box& b) { return key(a) < key(b); });
  }
  EXPECT_EQ(got, want);
  // The first box of an event keeps its UID; the others get one of their own from it.
  std::vector<std::string> uids;
  for (const Box& b : Boxes(reread)) {
    if (b.Text == "Daily three") uids.push_back(UidFromMisc(b.Misc));
  }
  EXPECT_EQ(uids, (std::vector<std::string>{"daily-count", "daily-count-20260106T090000",
                                            "daily-count-20260107T090000"}));
}

// Texts iCalendar cannot hold as they stand: no text at all (libical refuses
// an empty SUMMARY), control characters, blanks around them. Each writes as
// something libical reads without complaint, and reads back as it is shown.
TEST(Export, TextsWriteAsLibicalReadsThemBack) {
  struct Case {
    const char* text;
    const char* user;
    const char* shown;  // what the control shows after a load of the written text
    const char* shownUser;
  } cases[] = {
      {"", "", "", "back"},
      {"Kept\rsecret", "a\x1B[31mred", "Kept secret", "a [31mred"},
      {"Two\nlines\twith a tab", "me", "Two\nlines\twith a tab", "me"},
      {"  Blanks around\t ", " me ", "Blanks around", "me"},
      {" \t ", "\x01\x7F", "", "back"},  // empty once written: no SUMMARY, no CATEGORIES
      {"\x01\x02", " \t", "", "back"},
      {"a\xFFz\xC3", "b\xE2\x82", "a\uFFFDz\uFFFD", "b\uFFFD"},
      // One user, one category: libical writes a CATEGORIES value's commas and
      // semicolons as they are, which would read back as several values.
      {"Smith, Ann; and Bob", "Smith, Ann; and\\Bob\nnext", "Smith, Ann; and Bob",
       "Smith, Ann; and\\Bob\nnext"},
      {"Long",
       "A category long enough that its line must be folded, \xC3\xA9\xC3\xA9\xC3\xA9 "
       "with a comma, or two, past the seventy-fifth byte",
       "Long",
       "A category long enough that its line must be folded, \xC3\xA9\xC3\xA9\xC3\xA9 with a "
       "comma, or two, past the seventy-fifth byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    THebdora control(nullptr);
    control.SetTime(1, "9:00", "10:00", c.text, c.user, "");
    const ExportResult out = ExportWeek(control, Date(2026, 1, 4));
    ASSERT_EQ(out.Written, 1u);
    std::string first;
    EXPECT_EQ(ValidationErrors(out.Text, first), 0) << first << "\n" << out.Text;
    CalendarSet back;
    ASSERT_TRUE(back.AddText(out.Text, "back"));
    EXPECT_TRUE(back.Problems().empty()) << back.Problems().front().Text();
    THebdora again(nullptr);
    back.FillWeek(again, Date(2026, 1, 4),
                  {.Zone = "UTC", .User = FillOptions::UserFrom::Categories});
    ASSERT_EQ(Boxes(again).size(), 1u);
    EXPECT_EQ(Boxes(again)[0].Text, c.shown);
    EXPECT_EQ(Boxes(again)[0].User, c.shownUser);
    // Folded as iCalendar asks: no line beyond 75 bytes, no UTF-8 sequence cut.
    for (std::size_t from = 0; from < out.Text.size();) {
      const std::size_t end = out.Text.find("\r\n", from);
      ASSERT_NE(end, std::string::npos);
      EXPECT_LE(end - from, 75u) << out.Text.substr(from, end - from);
      if (end + 2 < out.Text.size() && out.Text[end + 2] == ' ') {
        EXPECT_NE(static_cast<unsigned char>(out.Text[end + 3]) & 0xC0, 0x80);
      }
      from = end + 2;
    }
  }
}

// The week of a date outside the calendar is refused as the class library's
// date routines refuse it; a week at either end of the calendar writes only
// the days within it.
TEST(Export, WeeksAtAndBeyondTheEndsOfTheCalendar) {
  THebdora control(nullptr);
  for (int day = 0; day < 7; ++day) control.SetTime(day, "9:00", "10:00", "In week", "", "");
  for (const double when : {std::nan(""), 1e300, -1e300, -693594.0, 2958466.0,
                            std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(when);
    EXPECT_THROW(ExportWeek(control, when), vcl::EConvertError);
    CalendarSet set = LoadFixtures({"spans.ics"});
    THebdora filled(nullptr);
    EXPECT_THROW(set.FillWeek(filled, when, {.Zone = "UTC"}), vcl::EConvertError);
  }
  // 0001-01-01 is a Monday, 9999-12-31 a Friday.
  const ExportResult first = ExportWeek(control, Date(1, 1, 1));
  EXPECT_EQ(first.Written, 6u);
  EXPECT_EQ(first.Skipped, (std::vector<std::string>{"entry 1 (day key '0'): the day lies outside "
                                                     "the years 1 to 9999"}));
  EXPECT_THAT(first.Text, HasSubstr("DTSTART:00010101T090000\r\n"));
  const ExportResult last = ExportWeek(control, Date(9999, 12, 31));
  EXPECT_EQ(last.Written, 6u);
  EXPECT_EQ(last.Skipped, (std::vector<std::string>{"entry 7 (day key '6'): the day lies outside "
                                                    "the years 1 to 9999"}));
  EXPECT_THAT(last.Text, HasSubstr("DTSTART:99991231T090000\r\n"));
}

TEST(Export, WeeksOfEarlyAndLateYearsRoundTrip) {
  // A daily series from the first day: weeks of 1500, 1582 (the Gregorian
  // calendar throughout), 3000 and the second and last but one of the
  // calendar fill, export and read back as the same boxes.
  CalendarSet set;
  ASSERT_TRUE(
      set.AddText("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:d\r\n"
                  "DTSTART;TZID=Europe/Berlin:00010101T090000\r\n"
                  "DURATION:PT1H\r\nRRULE:FREQ=DAILY\r\nSUMMARY:Daily\r\n"
                  "END:VEVENT\r\nEND:VCALENDAR\r\n",
                  "early"));
  for (const TDateTime when : {Date(1500, 3, 4), Date(1582, 10, 10), Date(3000, 7, 1),
                               Date(1, 1, 10), Date(9999, 12, 22)}) {
    SCOPED_TRACE(when);
    THebdora control(nullptr);
    const FillResult filled = set.FillWeek(control, when, {.Zone = "Europe/Berlin"});
    EXPECT_TRUE(filled.Cuts.empty());
    const std::vector<Slot> slots = SlotsOf(control, "Daily");
    ASSERT_EQ(slots.size(), 7u);
    for (const Slot& slot : slots) EXPECT_EQ(slot.Start + "-" + slot.End, "9:00-10:00");
    const ExportResult exported = ExportWeek(control, when);
    CalendarSet again;
    ASSERT_TRUE(again.AddText(exported.Text, "export")) << exported.Text;
    EXPECT_TRUE(again.Problems().empty()) << again.Problems().front().Text();
    THebdora back(nullptr);
    again.FillWeek(back, when, {.Zone = "UTC"});
    EXPECT_EQ(SlotsOf(back, "Daily"), slots);
  }
  // The first and last weeks run past the calendar: the control cannot show
  // them and says so (Events gives their days, see WallTimeTest).
  for (const TDateTime when : {Date(1, 1, 3), Date(9999, 12, 29)}) {
    THebdora control(nullptr);
    EXPECT_THROW(set.FillWeek(control, when, {.Zone = "Europe/Berlin"}), vcl::EConvertError);
  }
}

TEST(Export, EntriesThatCannotBeWrittenAreListedNotDropped) {
  THebdora control(nullptr);
  vcl::TStringList list;
  const auto add = [&list](const char* day, const char* start, const char* end, const char* misc) {
    auto r = std::make_shared<TApptTimes>();
    r->sStart = start;
    r->sEnd = end;
    r->sText = "t";
    r->sMisc = misc;
    list.AddObject(day, r);
  };
  add("1", "9:00", "10:00", "host text");
  add("2", "9:x", "10:00", "");
  add("3", "11:00", "10:00", "");
  add("9", "9:00", "10:00", "");
  list.Add("4");  // a bare text
  add("5", "22:00", "23:59", "evening@example.com 20260109T220000Z");
  control.SetTimes(&list);
  const ExportResult out = ExportWeek(control, Date(2026, 1, 4));
  EXPECT_EQ(out.Written, 2u);
  EXPECT_EQ(out.Skipped, (std::vector<std::string>{
                             "entry 2 (day key '2'): '9:x' is not a time",
                             "entry 3 (day key '3'): ends (10:00) before it starts (11:00)",
                             "entry 4 (day key '9'): not a day of the week",
                             "entry 5 (day key '4'): no appointment record"}));
  // A misc text of the host's own gives no UID; "23:59" ends at midnight.
  EXPECT_THAT(out.Text, HasSubstr("UID:hebdora-20260104-1\r\n"));
  EXPECT_THAT(out.Text, HasSubstr("UID:evening@example.com\r\n"));
  EXPECT_THAT(out.Text, HasSubstr("DTEND:20260110T000000\r\n"));
}

TEST(Export, UidFromMiscReadsOnlyTheFormFillWeekWrites) {
  const std::pair<const char*, const char*> cases[] = {{"a@b 20260105T090000Z", "a@b"},
                                                       {"with space 20260105T090000", "with space"},
                                                       {"d 20260105", "d"},
                                                       {"20260105T090000Z", ""},
                                                       {"ref 17", ""},
                                                       {"", ""},
                                                       {"x 20260105T0900", ""}};
  for (const auto& [misc, uid] : cases) EXPECT_EQ(UidFromMisc(misc), uid) << misc;
}

}  // namespace
}  // namespace hebdora::ical::testing
