// SPDX-License-Identifier: MIT
// Loading sources: names and colours, what is left out and why, and input
// that is broken, truncated, binary or too large.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ICalTestSupport.h"

namespace hebdora::ical::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

std::vector<std::string> ProblemTexts(const CalendarSet& set) {
  std::vector<std::string> texts;
  for (const Problem& p : set.Problems()) texts.push_back(p.Text());
  return texts;
}

TEST(Sources, NamedByCalendarNameElseFileBaseNameAndColouredByColorElseByName) {
  CalendarSet set = LoadFixtures({"recurrence.ics", "spans.ics", "overrides.ics"});
  ASSERT_EQ(set.Sources().size(), 3u);
  EXPECT_EQ(set.Sources()[0].Name, "Rules");  // X-WR-CALNAME
  EXPECT_EQ(set.Sources()[1].Name, "spans");  // no X-WR-CALNAME
  EXPECT_EQ(set.Sources()[1].File, Fixture("spans.ics"));
  // COLOR:Turquoise is the CSS colour #40E0D0, as 0x00BBGGRR.
  EXPECT_TRUE(set.Sources()[1].HasOwnColor);
  EXPECT_EQ(set.Sources()[1].Color, 0xD0E040u);
  EXPECT_FALSE(set.Sources()[0].HasOwnColor);
  EXPECT_EQ(set.Sources()[0].Color, ColorForName("Rules"));
  EXPECT_EQ(set.Sources()[2].Color, ColorForName("overrides"));
  EXPECT_EQ(set.Sources()[0].Events, 7u);
  EXPECT_TRUE(set.Problems().empty()) << ::testing::PrintToString(ProblemTexts(set));
}

// X-WR-CALNAME is text: its escapes are read as such, none written twice.
TEST(Sources, TheCalendarNameIsReadAsText) {
  CalendarSet set;
  ASSERT_TRUE(set.AddText(
      "BEGIN:VCALENDAR\r\nX-WR-CALNAME:Work\\, home\\; and \\\\ more\\nnext\r\nEND:VCALENDAR\r\n",
      "named"));
  ASSERT_EQ(set.Sources().size(), 1u);
  EXPECT_EQ(set.Sources()[0].Name, "Work, home; and \\ more\nnext");
}

TEST(Colors, CssNamesAndHexAreReadAndOthersRefused) {
  struct Case {
    const char* Text;
    bool Ok;
    TColor Color;
  };
  const Case cases[] = {{"turquoise", true, 0xD0E040},
                        {"RebeccaPurple", true, 0x993366},
                        {" navy ", true, 0x800000},
                        {"#FF8000", true, 0x0080FF},
                        {"#ff800", false, 0},
                        {"bluish", false, 0},
                        {"", false, 0}};
  for (const Case& c : cases) {
    TColor color = 0;
    EXPECT_EQ(ParseColor(c.Text, color), c.Ok) << c.Text;
    if (c.Ok) {
      EXPECT_EQ(color, c.Color) << c.Text;
    }
  }
  EXPECT_EQ(ColorForName("Work"), ColorForName("Work"));
}

TEST(Skipped, EveryLeftOutComponentIsCountedAndListedWithItsLine) {
  CalendarSet set = LoadFixtures({"skipped.ics"});
  const SkippedCounts& n = set.SkippedCount();
  EXPECT_EQ(n.Todos, 1u);
  EXPECT_EQ(n.Journals, 1u);
  EXPECT_EQ(n.Cancelled, 1u);
  EXPECT_EQ(n.NoStart, 3u);
  EXPECT_EQ(n.Other, 1u);
  EXPECT_EQ(n.Total(), 7u);
  std::vector<std::string> listed;
  for (const SkippedComponent& s : set.Skipped()) {
    listed.push_back(std::to_string(s.Line) + " " + s.Kind + " " + s.Uid);
  }
  EXPECT_EQ(listed,
            (std::vector<std::string>{"4 VTODO todo", "8 VJOURNAL journal", "12 VEVENT cancelled",
                                      "18 VEVENT no-start", "22 VEVENT bad-start",
                                      "27 VEVENT unknown-zone", "32 VFREEBUSY busy"}));
  const std::string file = Fixture("skipped.ics");
  EXPECT_EQ(
      ProblemTexts(set),
      (std::vector<std::string>{file + ":18: VEVENT 'Sometime' has no DTSTART; left out",
                                file + ":22: VEVENT 'Thirteenth month' DTSTART '20261301T090000' "
                                       "is not a usable date or time; left out",
                                file + ":27: VEVENT 'Atlantis' DTSTART has the unknown time zone "
                                       "'Nowhere/Atlantis'; left out"}));
  EXPECT_EQ(set.EventCount(), 1u);
  THebdora control(nullptr);
  set.FillWeek(control, Date(2026, 1, 5), {.Zone = "UTC"});
  EXPECT_EQ(Boxes(control).size(), 1u);
}

struct BadInput {
  const char* Name;
  std::string Text;
  const char* Message;  // the problem's text after the name
};

void PrintTo(const BadInput& b, std::ostream* os) { *os << b.Name; }

class BadInputTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputTest, RefusedWithAClearErrorAndOtherSourcesStillLoad) {
  CalendarSet set;
  EXPECT_FALSE(set.AddText(GetParam().Text, GetParam().Name));
  EXPECT_TRUE(set.AddFile(Fixture("zones.ics")));
  ASSERT_EQ(set.Problems().size(), 1u);
  EXPECT_EQ(set.Problems()[0].Text(), std::string(GetParam().Name) + GetParam().Message);
  ASSERT_EQ(set.Sources().size(), 1u);
  EXPECT_EQ(set.Sources()[0].Name, "Zones");
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, BadInputTest,
    ::testing::Values(BadInput{"empty", "", ": is not an iCalendar file: no BEGIN:VCALENDAR line"},
                      BadInput{"text", "Dear diary,\nnothing happened.\n",
                               ": is not an iCalendar file: no BEGIN:VCALENDAR line"},
                      BadInput{"binary",
                               std::string("BEGIN:VCALENDAR\r\n\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 30),
                               ":4: holds binary data (a NUL byte); not an iCalendar file"},
                      BadInput{"vevent-only",
                               "BEGIN:VEVENT\r\nDTSTART:20260105T090000Z\r\nEND:VEVENT\r\n",
                               ": is not an iCalendar file: no BEGIN:VCALENDAR line"}));

TEST(Truncated, CompleteEventsLoadAndTheCutOneIsListed) {
  const std::string text =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
      "BEGIN:VEVENT\r\nUID:whole\r\nDTSTART:20260105T090000Z\r\nDTEND:20260105T100000Z\r\nSUMMARY:"
      "Whole\r\n"
      "END:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:cut\r\nDTSTART:20260106T09";
  CalendarSet set;
  EXPECT_TRUE(set.AddText(text, "cut.ics"));
  ASSERT_EQ(set.Problems().size(), 1u);
  EXPECT_EQ(set.Problems()[0].Text(),
            "cut.ics:9: the file ends inside VEVENT; what is complete is loaded");
  EXPECT_EQ(set.EventCount(), 1u);
  EXPECT_EQ(set.SkippedCount().Incomplete, 1u);
  ASSERT_EQ(set.Skipped().size(), 1u);
  EXPECT_EQ(set.Skipped()[0].Line, 9);
  // Every prefix of a fixture loads or fails with a problem; none crashes.
  std::ifstream in(Fixture("recurrence.ics"), std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (std::size_t n = 0; n < whole.size(); n += 7) {
    CalendarSet part;
    const bool loaded = part.AddText(whole.substr(0, n), "part");
    EXPECT_TRUE(loaded || !part.Problems().empty()) << n;
    THebdora control(nullptr);
    part.FillWeek(control, Date(2026, 1, 7), {.Zone = "UTC"});
  }
}

// Cut inside its first event, a file is still a calendar, only an empty one
// (it was refused as one libical could not read).
TEST(Truncated, ACalendarCutInsideItsFirstEventLoadsEmpty) {
  CalendarSet set;
  EXPECT_TRUE(
      set.AddText("BEGIN:VCALENDAR\r\nX-WR-CALNAME:Cut\r\nBEGIN:VEVENT\r\nDTSTART:2026", "first"));
  EXPECT_EQ(ProblemTexts(set),
            (std::vector<std::string>{
                "first:3: the file ends inside VEVENT; what is complete is loaded"}));
  EXPECT_EQ(set.EventCount(), 0u);
  EXPECT_EQ(set.SkippedCount().Incomplete, 1u);
  ASSERT_EQ(set.Sources().size(), 1u);
  EXPECT_EQ(set.Sources()[0].Name, "Cut");
}

TEST(Truncated, AnUnclosedCalendarKeepsItsEvents) {
  CalendarSet set;
  EXPECT_TRUE(set.AddText(
      "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20260105T090000Z\r\nEND:VEVENT\r\n", "open"));
  EXPECT_EQ(set.EventCount(), 1u);
  ASSERT_EQ(set.Problems().size(), 1u);
  EXPECT_EQ(set.Problems()[0].Text(),
            "open:1: the file ends inside VCALENDAR; what is complete is loaded");
}

TEST(Limits, AFileAboveTheSizeLimitIsRefusedUnread) {
  // A sparse file of 100 MB: no disk is written, and nothing of it is read.
  // Named per process: the normal and the sanitizer builds may run this at once.
  const auto path = std::filesystem::temp_directory_path() /
                    ("hebdora-ical-huge-" + std::to_string(::getpid()) + ".ics");
  {
    std::ofstream out(path, std::ios::binary);
    out << "BEGIN:VCALENDAR\r\n";
  }
  std::filesystem::resize_file(path, 100u << 20);
  CalendarSet set;
  EXPECT_FALSE(set.AddFile(path.string()));
  ASSERT_EQ(set.Problems().size(), 1u);
  EXPECT_EQ(set.Problems()[0].Text(),
            path.string() + ": is 104857600 bytes, more than the limit of 67108864; not loaded");
  std::filesystem::remove(path);

  set.Limits().MaxBytes = 10;
  EXPECT_FALSE(set.AddText("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", "small"));
  EXPECT_EQ(set.Problems().back().Text(),
            "small: is 32 bytes, more than the limit of 10; not loaded");
}

// A pipe has no size to check first: it is read up to the limit.
TEST(Files, APipeIsReadWithinTheSizeLimit) {
  const std::string text =
      "BEGIN:VCALENDAR\r\nX-WR-CALNAME:Piped\r\nBEGIN:VEVENT\r\nDTSTART:20260105T090000Z\r\n"
      "END:VEVENT\r\nEND:VCALENDAR\r\n";
  for (const std::size_t limit : {std::size_t{64} << 20, text.size() - 1}) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Small enough for the pipe's buffer: written whole before it is read.
    ASSERT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(ends[1]);
    const std::string path = "/dev/fd/" + std::to_string(ends[0]);
    CalendarSet set;
    set.Limits().MaxBytes = limit;
    const bool fits = limit >= text.size();
    EXPECT_EQ(set.AddFile(path), fits);
    ::close(ends[0]);
    if (fits) {
      EXPECT_TRUE(set.Problems().empty()) << set.Problems().front().Text();
      ASSERT_EQ(set.Sources().size(), 1u);
      EXPECT_EQ(set.Sources()[0].Name, "Piped");
      EXPECT_EQ(set.EventCount(), 1u);
    } else {
      EXPECT_EQ(ProblemTexts(set),
                (std::vector<std::string>{path + ": holds more than the limit of " +
                                          std::to_string(limit) + " bytes; not loaded"}));
    }
  }
}

TEST(Files, AMissingFileIsNamedInItsProblem) {
  CalendarSet set;
  EXPECT_FALSE(set.AddFile("/nonexistent/dir/cal.ics"));
  ASSERT_EQ(set.Problems().size(), 1u);
  EXPECT_THAT(set.Problems()[0].Text(), HasSubstr("/nonexistent/dir/cal.ics: cannot be read: "));
}

// What Windows tools and careful folders write: a byte-order mark in front,
// a BEGIN line folded as RFC 5545 allows any line to be; and blanks after a
// component's name, which libical reads too.
TEST(Parse, AByteOrderMarkAndFoldedBeginLinesLoad) {
  const std::string event =
      "DTSTART:20260105T090000Z\r\nDTEND:20260105T100000Z\r\nSUMMARY:Met\r\nEND:VEVENT\r\n";
  const std::pair<const char*, std::string> cases[] = {
      {"bom",
       "\xEF\xBB\xBF"
       "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n" +
           event + "END:VCALENDAR\r\n"},
      {"folded calendar", "BEGIN:VCAL\r\n ENDAR\r\nBEGIN:VEVENT\r\n" + event + "END:VCALENDAR\r\n"},
      {"blanks after the names",
       "BEGIN:VCALENDAR \r\nBEGIN:VEVENT\t\r\n" + event + "END:VCALENDAR \r\n"},
      {"bom and folds",
       "\xEF\xBB\xBF"
       "BEG\r\n IN:VCALENDAR\nBEGIN:VEV\n\tENT\n" +
           event + "END:\r\n VCALENDAR\r\n"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    CalendarSet set;
    ASSERT_TRUE(set.AddText(text, name)) << ::testing::PrintToString(ProblemTexts(set));
    EXPECT_TRUE(set.Problems().empty()) << ::testing::PrintToString(ProblemTexts(set));
    THebdora control(nullptr);
    set.FillWeek(control, Date(2026, 1, 5), {.Zone = "UTC"});
    EXPECT_EQ(SlotsOf(control, "Met"), (std::vector<Slot>{{1, "9:00", "10:00"}}));
  }
  // Lines are still counted as written: the event of a folded BEGIN is named at its first line.
  CalendarSet set;
  EXPECT_TRUE(
      set.AddText("\xEF\xBB\xBF"
                  "BEGIN:VCALENDAR\r\nBEGIN:\r\n VEVENT\r\nSUMMARY:No start\r\n"
                  "END:VEVENT\r\nEND:VCALENDAR\r\n",
                  "lines"));
  EXPECT_EQ(ProblemTexts(set),
            (std::vector<std::string>{"lines:2: VEVENT 'No start' has no DTSTART; left out"}));
}

// Each ill-formed part of a text becomes one U+FFFD (the maximal subparts
// of Unicode's chapter 3), and the file's first such line is named.
TEST(Parse, InvalidUtf8IsReplacedAndTheLineNamed) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\x80z", "a\uFFFDz"},                      // a lone continuation byte
      {"a\xC3z", "a\uFFFDz"},                      // a lead byte without its continuation
      {"a\xE2\x82z", "a\uFFFDz"},                  // three bytes cut after two
      {"a\xF0\x9F\x98", "a\uFFFD"},                // four bytes cut at the end of the line
      {"a\xC0\xAFz", "a\uFFFD\uFFFDz"},            // an overlong '/'
      {"a\xED\xA0\x80z", "a\uFFFD\uFFFD\uFFFDz"},  // a surrogate
      {"a\xF4\x90\x80\x80z", "a\uFFFD\uFFFD\uFFFD\uFFFDz"},  // beyond U+10FFFF
      {"a\xFFz\xFE", "a\uFFFDz\uFFFD"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},  // valid
  };
  for (const auto& [written, shown] : cases) {
    SCOPED_TRACE(::testing::PrintToString(written));
    CalendarSet set;
    ASSERT_TRUE(
        set.AddText("BEGIN:VCALENDAR\r\nX-WR-CALNAME:Cal " + written +
                        "\r\nBEGIN:VEVENT\r\nDTSTART:20260105T090000Z\r\nSUMMARY:" + written +
                        "\r\nCATEGORIES:" + written + ",other\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
                    "bytes.ics"));
    const bool valid = written == shown;
    EXPECT_EQ(ProblemTexts(set),
              valid ? std::vector<std::string>{}
                    : std::vector<std::string>{
                          "bytes.ics:2: invalid UTF-8 replaced by U+FFFD on 3 lines, the last "
                          "at line 6"});
    EXPECT_EQ(set.Sources()[0].Name, "Cal " + shown);
    THebdora control(nullptr);
    set.FillWeek(control, Date(2026, 1, 5),
                 {.Zone = "UTC", .User = FillOptions::UserFrom::Categories});
    ASSERT_EQ(Boxes(control).size(), 1u);
    EXPECT_EQ(Boxes(control)[0].Text, shown);
    EXPECT_EQ(Boxes(control)[0].User, shown);
  }
  // One line, and a sequence split by a fold, which is whole once the line is unfolded.
  CalendarSet set;
  ASSERT_TRUE(set.AddText(
      "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20260105T090000Z\r\nSUMMARY:Caf\xC3\r\n "
      "\xA9\r\nUID:\xA9\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
      "one"));
  EXPECT_EQ(ProblemTexts(set),
            (std::vector<std::string>{"one:6: invalid UTF-8 replaced by U+FFFD"}));
  THebdora control(nullptr);
  set.FillWeek(control, Date(2026, 1, 5), {.Zone = "UTC"});
  ASSERT_EQ(Boxes(control).size(), 1u);
  EXPECT_EQ(Boxes(control)[0].Text, "Caf\xC3\xA9");
  EXPECT_EQ(UidFromMisc(Boxes(control)[0].Misc), "\uFFFD");
  // An END line too, even one that closes nothing (it was repaired twice,
  // which put the rest of the text once more at its place).
  CalendarSet unmatched;
  ASSERT_TRUE(
      unmatched.AddText("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20260105T090000Z\r\n"
                        "SUMMARY:Once\r\nEND:VEVENT\r\nEND:VCALENDAR\r\nEND:X-\xFF\r\n",
                        "unmatched"));
  EXPECT_EQ(unmatched.EventCount(), 1u);
  EXPECT_EQ(ProblemTexts(unmatched).front(), "unmatched:7: invalid UTF-8 replaced by U+FFFD");
  // The name of a component too, wherever a problem names it.
  CalendarSet named;
  ASSERT_TRUE(named.AddText("BEGIN:VCALENDAR\r\nBEGIN:X-\xFF\r\nX-A:1\r\n", "named"));
  EXPECT_EQ(ProblemTexts(named),
            (std::vector<std::string>{"named:2: the file ends inside X-\uFFFD; what is complete "
                                      "is loaded"}));
}

// libical frees and copies components recursively: half a million nested
// components overflowed the stack. A component nesting deeper than 32 levels
// is left out whole, and what follows it loads with its lines.
TEST(Parse, ComponentsNestedTooDeepAreLeftOutAndTheRestLoads) {
  const auto nested = [](std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "BEGIN:X-A\r\n";
    for (std::size_t i = 0; i < depth; ++i) text += "END:X-A\r\n";
    return text;
  };
  const std::string after =
      "BEGIN:VEVENT\r\nDTSTART:20260106T090000Z\r\nSUMMARY:After\r\nEND:VEVENT\r\n";
  // The calendar and its event take two levels.
  const std::pair<std::size_t, bool> cases[] = {{30, false}, {31, true}, {500000, true}};
  for (const auto& [depth, cut] : cases) {
    SCOPED_TRACE(depth);
    CalendarSet set;
    ASSERT_TRUE(
        set.AddText("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20260105T090000Z\r\n"
                    "SUMMARY:Deep\r\n" +
                        nested(depth) + "END:VEVENT\r\n" + after + "END:VCALENDAR\r\n",
                    "deep"));
    const int afterLine = static_cast<int>(5 + 2 * depth + 1);
    THebdora control(nullptr);
    set.FillWeek(control, Date(2026, 1, 5), {.Zone = "UTC"});
    std::vector<Box> boxes = Boxes(control);
    ASSERT_EQ(boxes.size(), cut ? 1u : 2u);
    EXPECT_EQ(boxes.back().Text, "After");
    if (cut) {
      EXPECT_EQ(ProblemTexts(set),
                (std::vector<std::string>{"deep:2: VEVENT: components nest more than 32 deep in "
                                          "it; left out"}));
      EXPECT_EQ(set.SkippedCount().Other, 1u);
      ASSERT_EQ(set.Skipped().size(), 1u);
      EXPECT_EQ(set.Skipped()[0].Line, 2);
    } else {
      EXPECT_TRUE(set.Problems().empty()) << set.Problems().front().Text();
    }
    // The event after it is named at its own line.
    CalendarSet named;
    named.AddText("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20260105T090000Z\r\n" +
                      std::string("SUMMARY:Deep\r\n") + nested(depth) +
                      "END:VEVENT\r\nBEGIN:VEVENT\r\nSUMMARY:No start\r\nEND:VEVENT\r\n"
                      "END:VCALENDAR\r\n",
                  "named");
    EXPECT_THAT(ProblemTexts(named), Contains("named:" + std::to_string(afterLine) +
                                              ": VEVENT 'No start' has no DTSTART; left out"));
  }
  // Outside any calendar too.
  CalendarSet set;
  EXPECT_TRUE(
      set.AddText("BEGIN:VCALENDAR\r\n" + after + "END:VCALENDAR\r\n" + nested(500000), "outside"));
  EXPECT_EQ(set.EventCount(), 1u);
  EXPECT_EQ(ProblemTexts(set),
            (std::vector<std::string>{
                "outside:7: X-A: components nest more than 32 deep in it; left out"}));
}

// libical's parser takes time in the square of the commas and semicolons on
// one line (a CATEGORIES of 5 million values took 9 s, one of a 64 MiB file
// would take minutes). A line with more than 10,000 is left out, with a problem.
TEST(Parse, ALineWithTooManySeparatorsIsLeftOut) {
  const auto repeat = [](const std::string& part, std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += part;
    return text;
  };
  struct Case {
    std::string Line;
    bool Kept;
    std::string Summary, User;  // as shown
  };
  const Case cases[] = {
      {"SUMMARY:" + repeat("a\\,", 10000) + "z", true, repeat("a,", 10000) + "z", "seps"},
      {"SUMMARY;X-A=1:" + repeat("a\\,", 10000), false, "", "seps"},
      {"CATEGORIES:" + repeat("a,", 1000000) + "z", false, "Kept", "seps"},
      {"CATEGORIES:" + repeat("a,", 100) + "z", true, "Kept", "a"},
      {"X-EMPTY:" + repeat(";", 2000000), false, "Kept", "seps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line.substr(0, 30));
    CalendarSet set;
    ASSERT_TRUE(
        set.AddText("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20260105T090000Z\r\n" +
                        std::string(c.Line.rfind("SUMMARY", 0) == 0 ? "" : "SUMMARY:Kept\r\n") +
                        c.Line + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
                    "seps"));
    if (c.Kept) {
      EXPECT_TRUE(set.Problems().empty()) << set.Problems().front().Text();
    } else {
      const std::string name = c.Line.substr(0, c.Line.find_first_of(";:"));
      const int line = c.Line.rfind("SUMMARY", 0) == 0 ? 4 : 5;
      EXPECT_EQ(ProblemTexts(set),
                (std::vector<std::string>{"seps:" + std::to_string(line) + ": " + name +
                                          ": more than 10000 commas and semicolons on one line; "
                                          "the line is left out"}));
    }
    THebdora control(nullptr);
    set.FillWeek(control, Date(2026, 1, 5),
                 {.Zone = "UTC", .User = FillOptions::UserFrom::Categories});
    ASSERT_EQ(Boxes(control).size(), 1u);
    EXPECT_EQ(Boxes(control)[0].Text, c.Summary);
    EXPECT_EQ(Boxes(control)[0].User, c.User);
  }
}

// libical hands a DURATION over in unsigned ints; their sums wrapped, so
// P999999999W read as ending before its start and PT294967295H as some 136
// years. A duration longer than the calendar is refused as such.
TEST(Parse, DurationsAreSummedWithoutWrappingAndBoundedByTheCalendar) {
  const struct {
    const char* Duration;
    bool Refused;
    std::size_t Boxes;  // in the week after the start
  } cases[] = {
      {"P1W2D", false, 4},       {"P1000W", false, 7},   {"P999999999W", true, 0},
      {"PT294967295H", true, 0}, {"P5000000D", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Duration);
    CalendarSet set;
    ASSERT_TRUE(set.AddText(std::string("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n"
                                        "DTSTART:20260105T090000Z\r\nDURATION:") +
                                c.Duration + "\r\nSUMMARY:Long\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
                            "long"));
    EXPECT_EQ(ProblemTexts(set),
              c.Refused ? std::vector<std::string>{"long:2: VEVENT 'Long': DURATION '" +
                                                   std::string(c.Duration) +
                                                   "' is longer than the years 1 to 9999; shown "
                                                   "with no length"}
                        : std::vector<std::string>{});
    THebdora control(nullptr);
    set.FillWeek(control, Date(2026, 1, 12), {.Zone = "UTC"});
    EXPECT_EQ(Boxes(control).size(), c.Boxes);
  }
}

TEST(Parse, LibicalsComplaintsAreReportedAndTheEventStillLoads) {
  CalendarSet set;
  EXPECT_TRUE(set.AddText(
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:x\r\nDTSTART:20260105T090000Z\r\n"
      "THIS IS NOT A PROPERTY\r\nSUMMARY:Still here\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
      "noisy"));
  EXPECT_EQ(set.EventCount(), 1u);
  ASSERT_EQ(set.Problems().size(), 1u);
  EXPECT_EQ(set.Problems()[0].Line, 3);
  EXPECT_THAT(set.Problems()[0].Message, HasSubstr("THIS IS NOT A PROPERTY"));
}

// A VEVENT of the week of 5 January 2026: day 0-6, start in half hours from
// midnight, length in half hours; floating without a Z. Days past 6 make an
// event longer than a week.
std::string Vevent(const std::string& uid, int day, int start, int length, bool floating) {
  const auto stamp = [&](int halfHours) {
    char text[32];
    std::snprintf(text, sizeof text, "202601%02dT%02d%02d00%s", 5 + day + halfHours / 48,
                  halfHours % 48 / 2, halfHours % 2 * 30, floating ? "" : "Z");
    return std::string(text);
  };
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:" + stamp(start) +
         "\r\nDTEND:" + stamp(start + length) + "\r\nSUMMARY:" + uid + "\r\nEND:VEVENT\r\n";
}

std::string VcalendarOf(const std::vector<std::string>& events) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
  for (const std::string& e : events) text += e;
  return text + "END:VCALENDAR\r\n";
}

// What a set shows: the events of two weeks and the boxes of one, in order.
std::string Shown(const CalendarSet& set) {
  std::ostringstream out;
  const agenda::LocalDate first{
      std::chrono::sys_days{std::chrono::year{2026} / std::chrono::January / 4}.time_since_epoch()};
  for (const agenda::Event& e : set.Events(first, 14, {.Zone = "UTC"}).Events) {
    out << e.id << ' ' << e.start.time_since_epoch().count() << '-'
        << e.end.time_since_epoch().count() << ' ' << e.calendar << '\n';
  }
  THebdora control(nullptr);
  set.FillWeek(control, Date(2026, 1, 7), {.Zone = "UTC"});
  for (const Box& b : Boxes(control)) {
    out << b.Day << ' ' << b.Start << '-' << b.End << ' ' << b.Text << '\n';
  }
  return out.str();
}

TEST(Load, ManyTextsGiveWhatTheSameTextsShowWhenReadAfterEachOne) {
  // Events with ties of start, floating ones and ones longer than a week;
  // "dup" is in two places, and an edit takes the earliest of them.
  std::vector<std::string> events;
  for (int i = 0; i < 60; ++i) {
    const bool tie = i % 5 == 0;
    events.push_back(Vevent("e" + std::to_string(i), i % 7, tie ? 18 : (i * 37) % 40 + 4,
                            i % 11 == 0 ? 7 * 48 + 2 : 1 + i % 4, i % 3 == 0));
  }
  events.insert(events.begin() + 10, Vevent("dup", 2, 20, 2, false));
  events.push_back(Vevent("dup", 1, 20, 2, false));
  const auto each = [](std::vector<std::string> list) {
    std::vector<std::string> texts;
    for (const std::string& e : list) texts.push_back(VcalendarOf({e}));
    return texts;
  };
  std::vector<std::string> reversed(events.rbegin(), events.rend());
  std::vector<std::string> big(events.begin(), events.begin() + 40);
  std::vector<std::string> bigThenEach = {VcalendarOf(big)};
  for (std::size_t i = 40; i < events.size(); ++i) bigThenEach.push_back(VcalendarOf({events[i]}));
  const struct {
    const char* shape;
    std::vector<std::string> texts;
  } table[] = {
      {"one text", {VcalendarOf(events)}},
      {"a text per event", each(events)},
      {"a text per event, the latest first", each(reversed)},
      {"a large text, then a text per event", bigThenEach},
      {"the same texts twice",
       [&] {
         auto texts = each(events);
         const auto again = each({events.begin(), events.begin() + 20});
         texts.insert(texts.end(), again.begin(), again.end());
         return texts;
       }()},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.shape);
    CalendarSet added;  // read only once all are added
    CalendarSet readEach;
    for (std::size_t i = 0; i < row.texts.size(); ++i) {
      const std::string name = "c" + std::to_string(i);
      ASSERT_TRUE(added.AddText(row.texts[i], name));
      ASSERT_TRUE(readEach.AddText(row.texts[i], name));
      (void)readEach.Events(agenda::LocalDate{}, 1);
    }
    EXPECT_EQ(added.EventCount(), readEach.EventCount());
    const std::string shown = Shown(readEach);
    EXPECT_NE(shown.find("dup "), std::string::npos);
    EXPECT_EQ(Shown(added), shown);

    // An edit right after the loads finds the event a sorted set finds.
    CalendarSet edited;
    for (std::size_t i = 0; i < row.texts.size(); ++i)
      ASSERT_TRUE(edited.AddText(row.texts[i], "c" + std::to_string(i)));
    const agenda::LocalTime nine{
        agenda::LocalDate{std::chrono::sys_days{std::chrono::year{2026} / std::chrono::January / 9}
                              .time_since_epoch()} +
        std::chrono::hours{9}};
    edited.MoveEvent("dup", nine, nine + std::chrono::hours{1}, false, EditScope::AllOccurrences,
                     "UTC");
    readEach.MoveEvent("dup", nine, nine + std::chrono::hours{1}, false, EditScope::AllOccurrences,
                       "UTC");
    EXPECT_EQ(Shown(edited), Shown(readEach));
  }
}

TEST(Parse, SeveralCalendarsInOneFileAreOneSource) {
  CalendarSet set;
  EXPECT_TRUE(set.AddText(
      "BEGIN:VCALENDAR\r\nX-WR-CALNAME:First\r\nBEGIN:VEVENT\r\nDTSTART:20260105T090000Z\r\n"
      "END:VEVENT\r\nEND:VCALENDAR\r\nBEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:someday\r\n"
      "END:VEVENT\r\nEND:VCALENDAR\r\n",
      "two"));
  ASSERT_EQ(set.Sources().size(), 1u);
  EXPECT_EQ(set.Sources()[0].Name, "First");
  // libical's complaint and the event left out, both at the second calendar's event.
  ASSERT_EQ(set.Problems().size(), 2u);
  EXPECT_EQ(set.Problems()[0].Line, 8);
  EXPECT_THAT(set.Problems()[0].Message, HasSubstr("someday"));
  EXPECT_EQ(set.Problems()[1].Text(), "two:8: VEVENT has no DTSTART; left out");
}

}  // namespace
}  // namespace hebdora::ical::testing
