// SPDX-License-Identifier: MIT
// Edits of a calendar and their saving: each edit changes exactly the lines it
// means to, everything else of the file is kept byte for byte, and the saved
// file reads back, through our loader and libical alike.
extern "C" {
#include <libical/ical.h>
}

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ICalTestSupport.h"
#include "hebdora/ical/Calendar.h"

namespace hebdora::ical {
namespace {

namespace fs = std::filesystem;
using testing::Fixture;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

agenda::LocalTime At(int y, int m, int d, int h = 0, int min = 0) {
  using namespace std::chrono;
  return agenda::LocalTime{local_days{year{y} / month(static_cast<unsigned>(m)) /
                                      day(static_cast<unsigned>(d))}} +
         hours{h} + minutes{min};
}

// A folder of its own per test and process (the normal and sanitizer builds
// may run at once), removed afterwards.
class Folder {
 public:
  Folder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    Path = fs::temp_directory_path() / ("hebdora-edit-" + std::to_string(::getpid()) + "-" +
                                        info->test_suite_name() + "-" + info->name());
    fs::remove_all(Path);
    fs::create_directories(Path);
  }
  ~Folder() { fs::remove_all(Path); }
  fs::path Copy(const std::string& fixture) const {
    const fs::path to = Path / fixture;
    fs::copy_file(Fixture(fixture), to);
    return to;
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Path)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path Path;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The lines that a change took out and put in (a longest common subsequence
// of the two texts is kept), each sorted; the stamps of now read "<now>".
struct Changes {
  std::vector<std::string> Removed;
  std::vector<std::string> Added;
  bool operator==(const Changes&) const = default;
};

void PrintTo(const Changes& c, std::ostream* os) {
  for (const auto& l : c.Removed) *os << "\n- " << l;
  for (const auto& l : c.Added) *os << "\n+ " << l;
}

Changes Diff(const std::string& before, const std::string& after) {
  const auto a = Lines(before);
  const auto b = Lines(after);
  std::vector<std::vector<int>> lcs(a.size() + 1, std::vector<int>(b.size() + 1, 0));
  for (std::size_t i = a.size(); i-- > 0;) {
    for (std::size_t j = b.size(); j-- > 0;)
      lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
  }
  Changes c;
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (i < a.size() && j < b.size() && a[i] == b[j]) {
      ++i, ++j;
    } else if (j < b.size() && (i == a.size() || lcs[i][j + 1] >= lcs[i + 1][j])) {
      std::string line = b[j++];
      for (const char* stamp : {"DTSTAMP:", "LAST-MODIFIED:"}) {
        if (line.rfind(stamp, 0) == 0) line = std::string(stamp) + "<now>";
      }
      c.Added.push_back(line);
    } else {
      c.Removed.push_back(a[i++]);
    }
  }
  std::sort(c.Removed.begin(), c.Removed.end());
  std::sort(c.Added.begin(), c.Added.end());
  return c;
}

Changes Sorted(Changes c) {
  std::sort(c.Removed.begin(), c.Removed.end());
  std::sort(c.Added.begin(), c.Added.end());
  return c;
}

// libical finds no more errors in text than in the file it was made from
// (an empty DESCRIPTION, as some servers write, is one), and each VEVENT has
// the properties RFC 5545 (3.6.1) asks of it, each as often as it may.
// (libical's own icalrestriction_check checks nothing of a calendar without
// METHOD.)
void ExpectLibicalReads(const std::string& text, const std::string& from) {
  icalcomponent* original = icalparser_parse_string(from.c_str());
  ASSERT_NE(original, nullptr);
  const int errors = icalcomponent_count_errors(original);
  icalcomponent_free(original);
  icalcomponent* root = icalparser_parse_string(text.c_str());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(icalcomponent_count_errors(root), errors) << text;
  for (icalcomponent* e = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT);
       e != nullptr; e = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
    const auto count = [&](icalproperty_kind kind) {
      return icalcomponent_count_properties(e, kind);
    };
    const std::string uid = icalcomponent_get_uid(e) != nullptr ? icalcomponent_get_uid(e) : "";
    EXPECT_EQ(count(ICAL_UID_PROPERTY), 1) << uid;
    EXPECT_EQ(count(ICAL_DTSTAMP_PROPERTY), 1) << uid;
    EXPECT_EQ(count(ICAL_DTSTART_PROPERTY), 1) << uid;
    EXPECT_LE(count(ICAL_DTEND_PROPERTY) + count(ICAL_DURATION_PROPERTY), 1) << uid;
    for (icalproperty_kind once : {ICAL_SEQUENCE_PROPERTY, ICAL_LASTMODIFIED_PROPERTY,
                                   ICAL_RECURRENCEID_PROPERTY, ICAL_SUMMARY_PROPERTY})
      EXPECT_LE(count(once), 1) << uid;
  }
  icalcomponent_free(root);
}

const agenda::Event* Shown(const RangeResult& r, const std::string& id) {
  for (const auto& e : r.Events) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

RangeOptions In(const std::string& zone) {
  RangeOptions options;
  options.Zone = zone;
  return options;
}

constexpr const char* kBerlin = "Europe/Berlin";
const std::string kStandup = "standup@example.com";

struct EditCase {
  const char* Fixture;
  const char* Name;
  std::function<void(CalendarSet&)> Edit;
  Changes Expected;
};

TEST(Edit, EachEditChangesExactlyItsLinesAndTheSavedFileReadsBack) {
  const std::vector<EditCase> cases = {
      {"office.ics",
       "move an event, in another display zone: its own zone is kept",
       [](CalendarSet& set) {
         set.MoveEvent("review-2026@example.com", At(2026, 1, 13, 13), At(2026, 1, 13, 14, 30),
                       false, EditScope::ThisOccurrence, "UTC");
       },
       {{"DTEND;TZID=Europe/Berlin:20260112T113000", "DTSTAMP:20251201T080000Z",
         "DTSTART;TZID=Europe/Berlin:20260112T100000", "LAST-MODIFIED:20251201T080000Z",
         "SEQUENCE:2"},
        {"DTEND;TZID=Europe/Berlin:20260113T153000", "DTSTAMP:<now>",
         "DTSTART;TZID=Europe/Berlin:20260113T140000", "LAST-MODIFIED:<now>", "SEQUENCE:3"}}},
      {"office.ics",
       "resize an event",
       [](CalendarSet& set) {
         set.MoveEvent("review-2026@example.com", At(2026, 1, 12, 10), At(2026, 1, 12, 12), false,
                       EditScope::ThisOccurrence, kBerlin);
       },
       {{"DTEND;TZID=Europe/Berlin:20260112T113000", "DTSTAMP:20251201T080000Z",
         "LAST-MODIFIED:20251201T080000Z", "SEQUENCE:2"},
        {"DTEND;TZID=Europe/Berlin:20260112T120000", "DTSTAMP:<now>", "LAST-MODIFIED:<now>",
         "SEQUENCE:3"}}},
      {"office.ics",
       "move an occurrence: a new override, a copy of the series' event",
       [](CalendarSet& set) {
         set.MoveEvent(kStandup + "/20260109T081500Z", At(2026, 1, 9, 11), At(2026, 1, 9, 11, 15),
                       false, EditScope::ThisOccurrence, kBerlin);
       },
       {{},
        {"BEGIN:VEVENT", "DTSTAMP:<now>", "DTSTART;TZID=Europe/Berlin:20260109T110000",
         "DURATION:PT15M", "END:VEVENT", "LAST-MODIFIED:<now>",
         "RECURRENCE-ID;TZID=Europe/Berlin:20260109T091500", "SEQUENCE:1", "SUMMARY:Standup",
         "UID:standup@example.com", "X-EXAMPLE-TEAM:core"}}},
      {"office.ics",
       "lengthen an override: DURATION stays the form of its end",
       [](CalendarSet& set) {
         set.MoveEvent(kStandup + "/20260108T081500Z", At(2026, 1, 8, 10), At(2026, 1, 8, 10, 30),
                       false, EditScope::ThisOccurrence, kBerlin);
       },
       {{"DTSTAMP:20251201T080000Z", "DURATION:PT15M", "SEQUENCE:1"},
        {"DTSTAMP:<now>", "DURATION:PT30M", "LAST-MODIFIED:<now>", "SEQUENCE:2"}}},
      {"office.ics",
       "move the whole series: its exceptions move with it, the override keeps its time",
       [](CalendarSet& set) {
         set.MoveEvent(kStandup + "/20260107T081500Z", At(2026, 1, 7, 9, 45), At(2026, 1, 7, 10),
                       false, EditScope::AllOccurrences, kBerlin);
       },
       {{"DTSTAMP:20251201T080000Z", "DTSTAMP:20251201T080000Z",
         "DTSTART;TZID=Europe/Berlin:20260105T091500", "EXDATE;TZID=Europe/Berlin:20260106T091500",
         "RECURRENCE-ID;TZID=Europe/Berlin:20260108T091500", "SEQUENCE:0", "SEQUENCE:1"},
        {"DTSTAMP:<now>", "DTSTAMP:<now>", "DTSTART;TZID=Europe/Berlin:20260105T094500",
         "EXDATE;TZID=Europe/Berlin:20260106T094500", "LAST-MODIFIED:<now>", "LAST-MODIFIED:<now>",
         "RECURRENCE-ID;TZID=Europe/Berlin:20260108T094500", "SEQUENCE:1", "SEQUENCE:2"}}},
      {"office.ics",
       "delete an occurrence: an EXDATE",
       [](CalendarSet& set) { set.DeleteEvent(kStandup + "/20260107T081500Z"); },
       {{"DTSTAMP:20251201T080000Z", "SEQUENCE:0"},
        {"DTSTAMP:<now>", "EXDATE;TZID=Europe/Berlin:20260107T091500", "LAST-MODIFIED:<now>",
         "SEQUENCE:1"}}},
      {"office.ics",
       "delete an overridden occurrence: the override goes, an EXDATE comes",
       [](CalendarSet& set) { set.DeleteEvent(kStandup + "/20260108T081500Z"); },
       {{"BEGIN:VEVENT", "DTSTAMP:20251201T080000Z", "DTSTAMP:20251201T080000Z",
         "DTSTART;TZID=Europe/Berlin:20260108T100000", "DURATION:PT15M", "END:VEVENT",
         "RECURRENCE-ID;TZID=Europe/Berlin:20260108T091500", "SEQUENCE:0", "SEQUENCE:1",
         "SUMMARY:Standup (late)", "UID:standup@example.com"},
        {"DTSTAMP:<now>", "EXDATE;TZID=Europe/Berlin:20260108T091500", "LAST-MODIFIED:<now>",
         "SEQUENCE:1"}}},
      {"office.ics",
       "extend an all-day event by a day",
       [](CalendarSet& set) {
         set.MoveEvent("trip@example.com", At(2026, 1, 14), At(2026, 1, 18), true,
                       EditScope::ThisOccurrence, kBerlin);
       },
       {{"DTEND;VALUE=DATE:20260117", "DTSTAMP:20251201T080000Z"},
        {"DTEND;VALUE=DATE:20260118", "DTSTAMP:<now>", "LAST-MODIFIED:<now>", "SEQUENCE:1"}}},
      {"office.ics",
       "delete an event",
       [](CalendarSet& set) { set.DeleteEvent("trip@example.com"); },
       {{"BEGIN:VEVENT", "DTEND;VALUE=DATE:20260117", "DTSTAMP:20251201T080000Z",
         "DTSTART;VALUE=DATE:20260114", "END:VEVENT", "SUMMARY:Trip to Lyon", "TRANSP:TRANSPARENT",
         "UID:trip@example.com"},
        {}}},
      // Lines that libical writes otherwise (folded elsewhere, a rule
      // without its WKST, an empty DESCRIPTION dropped) stay as written.
      {"google.ics",
       "move an event whose empty texts libical would drop",
       [](CalendarSet& set) {
         set.MoveEvent("0a1b2c3d4e5f@google.com", At(2026, 1, 7, 12, 30), At(2026, 1, 7, 13, 30),
                       false, EditScope::ThisOccurrence, kBerlin);
       },
       {{"DTEND;TZID=Europe/Berlin:20260107T130000", "DTSTAMP:20251215T101500Z",
         "DTSTART;TZID=Europe/Berlin:20260107T120000", "LAST-MODIFIED:20251215T101500Z",
         "SEQUENCE:0"},
        {"DTEND;TZID=Europe/Berlin:20260107T133000", "DTSTAMP:<now>",
         "DTSTART;TZID=Europe/Berlin:20260107T123000", "LAST-MODIFIED:<now>", "SEQUENCE:1"}}},
      {"google.ics",
       "move a series within its day: its rule and attendees as written",
       [](CalendarSet& set) {
         set.MoveEvent("7kukuqrfedlm2f9t0vrqpfdd1k@google.com/20260112T130000Z",
                       At(2026, 1, 12, 15), At(2026, 1, 12, 16), false, EditScope::AllOccurrences,
                       kBerlin);
       },
       {{"DTEND;TZID=Europe/Berlin:20260105T150000", "DTSTAMP:20251215T101500Z",
         "DTSTART;TZID=Europe/Berlin:20260105T140000", "LAST-MODIFIED:20251215T101500Z",
         "SEQUENCE:0"},
        {"DTEND;TZID=Europe/Berlin:20260105T160000", "DTSTAMP:<now>",
         "DTSTART;TZID=Europe/Berlin:20260105T150000", "LAST-MODIFIED:<now>", "SEQUENCE:1"}}},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Folder folder;
    const fs::path file = folder.Copy(c.Fixture);
    const std::string original = ReadText(file);
    CalendarSet set;
    ASSERT_TRUE(set.AddFile(file.string()));
    const std::size_t problems = set.Problems().size();
    c.Edit(set);
    EXPECT_TRUE(set.Sources()[0].Modified);
    EXPECT_EQ(ReadText(file), original) << "nothing reaches the file before Save";
    const SaveResult saved = set.Save(0);
    ASSERT_TRUE(saved.Saved()) << saved.Message;
    EXPECT_FALSE(set.Sources()[0].Modified);
    const std::string text = ReadText(file);
    EXPECT_EQ(Diff(original, text), Sorted(c.Expected));
    EXPECT_EQ(text, set.Text(0));
    ExpectLibicalReads(text, original);
    // Read back, the file shows what the set showed after the edit.
    CalendarSet back;
    ASSERT_TRUE(back.AddFile(file.string()));
    EXPECT_EQ(back.Problems().size(), problems);
    const auto ids = [](const RangeResult& r) {
      std::vector<std::string> out;
      for (const auto& e : r.Events)
        out.push_back(e.id + " " + std::to_string(e.start.time_since_epoch().count()) + "-" +
                      std::to_string(e.end.time_since_epoch().count()));
      return out;
    };
    const auto weeks = std::chrono::floor<std::chrono::days>(At(2026, 1, 4));
    EXPECT_EQ(ids(back.Events(weeks, 28, In(kBerlin))), ids(set.Events(weeks, 28, In(kBerlin))));
  }
}

TEST(Edit, EventsShowAnEditAtOnce) {
  Folder folder;
  CalendarSet set;
  ASSERT_TRUE(set.AddFile(folder.Copy("office.ics").string()));
  const auto week = std::chrono::floor<std::chrono::days>(At(2026, 1, 5));
  set.MoveEvent(kStandup + "/20260109T081500Z", At(2026, 1, 9, 11), At(2026, 1, 9, 11, 20), false,
                EditScope::ThisOccurrence, kBerlin);
  const RangeResult r = set.Events(week, 7, In(kBerlin));
  const agenda::Event* moved = Shown(r, kStandup + "/20260109T081500Z");
  ASSERT_NE(moved, nullptr) << "an override keeps the occurrence's id";
  EXPECT_EQ(moved->start, At(2026, 1, 9, 11));
  EXPECT_EQ(moved->end, At(2026, 1, 9, 11, 20));
  // A deleted occurrence is gone; the other days keep theirs.
  set.DeleteEvent(kStandup + "/20260107T081500Z");
  const RangeResult after = set.Events(week, 7, In(kBerlin));
  EXPECT_EQ(Shown(after, kStandup + "/20260107T081500Z"), nullptr);
  EXPECT_NE(Shown(after, kStandup + "/20260105T081500Z"), nullptr);
  // A timed event made all-day and back.
  set.MoveEvent("review-2026@example.com", At(2026, 1, 12), At(2026, 1, 13), true,
                EditScope::ThisOccurrence, kBerlin);
  const RangeResult asAllDay = set.Events(week, 14, In(kBerlin));
  const agenda::Event* allDay = Shown(asAllDay, "review-2026@example.com");
  ASSERT_NE(allDay, nullptr);
  EXPECT_TRUE(allDay->allDay);
  EXPECT_NE(set.Text(0).find("DTSTART;VALUE=DATE:20260112\r\n"), std::string::npos);
  set.MoveEvent("review-2026@example.com", At(2026, 1, 12, 9), At(2026, 1, 12, 10), false,
                EditScope::ThisOccurrence, kBerlin);
  const RangeResult asTimed = set.Events(week, 14, In(kBerlin));
  const agenda::Event* timed = Shown(asTimed, "review-2026@example.com");
  ASSERT_NE(timed, nullptr);
  EXPECT_FALSE(timed->allDay);
  EXPECT_EQ(timed->start, At(2026, 1, 12, 9));
  EXPECT_NE(set.Text(0).find("DTSTART:20260112T080000Z\r\n"), std::string::npos);
}

TEST(Edit, ACreatedEventIsNewAndItsOwn) {
  Folder folder;
  const fs::path file = folder.Copy("office.ics");
  const std::string original = ReadText(file);
  CalendarSet set;
  ASSERT_TRUE(set.AddFile(file.string()));
  NewEvent event;
  event.Start = At(2026, 1, 15, 14);
  event.End = At(2026, 1, 15, 15);
  event.Title = "Call with Lyon";
  const std::string id = set.CreateEvent(0, event, kBerlin);
  const std::string other = set.CreateEvent(0, event, kBerlin);
  EXPECT_NE(id, other);
  const RangeResult day =
      set.Events(std::chrono::floor<std::chrono::days>(At(2026, 1, 15)), 1, In(kBerlin));
  const agenda::Event* shown = Shown(day, id);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->title, "Call with Lyon");
  EXPECT_EQ(shown->start, At(2026, 1, 15, 14));
  set.DeleteEvent(other);
  ASSERT_TRUE(set.Save(0).Saved());
  Changes c = Diff(original, ReadText(file));
  EXPECT_TRUE(c.Removed.empty());
  for (std::string& line : c.Added) {
    if (line.rfind("UID:", 0) == 0) line = "UID:" + std::string(line == "UID:" + id ? "<id>" : "?");
  }
  EXPECT_EQ(c, Sorted({{},
                       {"BEGIN:VEVENT", "DTEND:20260115T140000Z", "DTSTAMP:<now>",
                        "DTSTART:20260115T130000Z", "END:VEVENT", "LAST-MODIFIED:<now>",
                        "SEQUENCE:0", "SUMMARY:Call with Lyon", "UID:<id>"}}));
  // It goes just before the calendar's end.
  const std::string text = ReadText(file);
  const std::size_t end = original.size() - std::string_view("END:VCALENDAR\r\n").size();
  EXPECT_EQ(text.substr(0, end), original.substr(0, end));
  EXPECT_EQ(text.substr(text.size() - 27), "END:VEVENT\r\nEND:VCALENDAR\r\n");
  ExpectLibicalReads(text, original);
}

TEST(Edit, RefusedEditsChangeNothing) {
  const std::string weekly =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\n"
      "BEGIN:VEVENT\r\nUID:weekly\r\nDTSTAMP:20260101T000000Z\r\n"
      "DTSTART:20260105T090000Z\r\nDTEND:20260105T100000Z\r\n"
      "RRULE:FREQ=WEEKLY;BYDAY=MO\r\nSUMMARY:Weekly\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:single\r\nDTSTAMP:20260101T000000Z\r\n"
      "DTSTART:20260106T090000Z\r\nDTEND:20260106T100000Z\r\nSUMMARY:Single\r\nEND:VEVENT\r\n"
      "END:VCALENDAR\r\n";
  struct Refused {
    const char* Name;
    std::function<void(CalendarSet&)> Edit;
  };
  const std::vector<Refused> cases = {
      {"unknown id",
       [](CalendarSet& s) { s.MoveEvent("nobody", At(2026, 1, 6, 9), At(2026, 1, 6, 10), false); }},
      {"an occurrence the series does not have",
       [](CalendarSet& s) {
         s.MoveEvent("weekly/20260106T090000Z", At(2026, 1, 6, 9), At(2026, 1, 6, 10), false);
       }},
      {"end before start",
       [](CalendarSet& s) {
         s.MoveEvent("single", At(2026, 1, 6, 10), At(2026, 1, 6, 9), false, {}, "UTC");
       }},
      {"an all-day event of no day",
       [](CalendarSet& s) {
         s.MoveEvent("single", At(2026, 1, 6), At(2026, 1, 6), true, {}, "UTC");
       }},
      {"unknown display zone",
       [](CalendarSet& s) {
         s.MoveEvent("single", At(2026, 1, 6, 9), At(2026, 1, 6, 10), false, {}, "Nowhere/City");
       }},
      {"a series whose rule names its days, moved to another day",
       [](CalendarSet& s) {
         s.MoveEvent("weekly/20260112T090000Z", At(2026, 1, 13, 9), At(2026, 1, 13, 10), false,
                     EditScope::AllOccurrences, "UTC");
       }},
      {"a calendar index out of range",
       [](CalendarSet& s) {
         s.CreateEvent(3, NewEvent{At(2026, 1, 6), At(2026, 1, 7), true, "x", ""});
       }},
      {"a read-only calendar",
       [](CalendarSet& s) {
         s.SetReadOnly(0, true);
         s.DeleteEvent("single");
       }},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.Name);
    CalendarSet set;
    ASSERT_TRUE(set.AddText(weekly, "t"));
    EXPECT_THROW(c.Edit(set), Error);
    EXPECT_EQ(set.Text(0), weekly);
    EXPECT_FALSE(set.Sources()[0].Modified);
    EXPECT_EQ(set.Events(std::chrono::floor<std::chrono::days>(At(2026, 1, 5)), 14, In("UTC"))
                  .Events.size(),
              3u);
  }
  // Moved within its day, the same series may move.
  CalendarSet set;
  ASSERT_TRUE(set.AddText(weekly, "t"));
  set.MoveEvent("weekly/20260112T090000Z", At(2026, 1, 12, 8), At(2026, 1, 12, 9), false,
                EditScope::AllOccurrences, "UTC");
  EXPECT_NE(set.Text(0).find("DTSTART:20260105T080000Z\r\nDTEND:20260105T090000Z\r\n"),
            std::string::npos);
}

// A series' overrides and exceptions are written on its own clock, so that
// they keep naming the occurrence they stand for.
TEST(Edit, OverridesAndExceptionsTakeTheSeriesClock) {
  struct Clock {
    const char* Name;
    const char* Start;  // the series' DTSTART line, daily
    const char* Id;     // the second occurrence
    const char* RecurrenceId;
    agenda::LocalTime From, To;  // where it moves, in UTC
    bool AllDay;
  } clocks[] = {
      {"UTC", "DTSTART:20260105T090000Z", "s/20260106T090000Z", "RECURRENCE-ID:20260106T090000Z",
       At(2026, 1, 6, 10), At(2026, 1, 6, 11), false},
      {"a zone", "DTSTART;TZID=America/New_York:20260105T090000", "s/20260106T140000Z",
       "RECURRENCE-ID;TZID=America/New_York:20260106T090000", At(2026, 1, 6, 15),
       At(2026, 1, 6, 16), false},
      {"floating", "DTSTART:20260105T090000", "s/20260106T090000", "RECURRENCE-ID:20260106T090000",
       At(2026, 1, 6, 10), At(2026, 1, 6, 11), false},
      {"dates", "DTSTART;VALUE=DATE:20260105", "s/20260106", "RECURRENCE-ID;VALUE=DATE:20260106",
       At(2026, 1, 7), At(2026, 1, 8), true},
  };
  for (const Clock& c : clocks) {
    SCOPED_TRACE(c.Name);
    const std::string text = std::string(
                                 "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\n"
                                 "BEGIN:VEVENT\r\nUID:s\r\nDTSTAMP:20260101T000000Z\r\n") +
                             c.Start + "\r\nRRULE:FREQ=DAILY;COUNT=4\r\nSUMMARY:S\r\n" +
                             "END:VEVENT\r\nEND:VCALENDAR\r\n";
    const auto days = std::chrono::floor<std::chrono::days>(At(2026, 1, 4));
    CalendarSet set;
    ASSERT_TRUE(set.AddText(text, "t"));
    set.MoveEvent(c.Id, c.From, c.To, c.AllDay, EditScope::ThisOccurrence, "UTC");
    EXPECT_NE(set.Text(0).find(std::string("\r\n") + c.RecurrenceId + "\r\n"), std::string::npos)
        << set.Text(0);
    RangeResult r = set.Events(days, 7, In("UTC"));
    ASSERT_EQ(r.Events.size(), 4u) << "the override stands in for its occurrence";
    const agenda::Event* moved = Shown(r, c.Id);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->start, c.From);
    // Deleted, the occurrence becomes an EXDATE of the same form.
    set.DeleteEvent(c.Id);
    std::string exdate = c.RecurrenceId;
    exdate.replace(0, std::string_view("RECURRENCE-ID").size(), "EXDATE");
    EXPECT_NE(set.Text(0).find(std::string("\r\n") + exdate + "\r\n"), std::string::npos)
        << set.Text(0);
    r = set.Events(days, 7, In("UTC"));
    EXPECT_EQ(r.Events.size(), 3u);
    EXPECT_EQ(Shown(r, c.Id), nullptr);
  }
}

// A file cut off inside its calendar loads what is whole; an event in it can
// be edited, but nothing can be added, since nothing marks the calendar's end.
TEST(Edit, ACalendarCutOffTakesEditsButNoNewEvents) {
  const std::string cut =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\n"
      "BEGIN:VEVENT\r\nUID:a\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260106T090000Z\r\n"
      "SUMMARY:A\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:b\r\nDTSTART:2026";
  CalendarSet set;
  ASSERT_TRUE(set.AddText(cut, "t"));
  EXPECT_THROW(set.CreateEvent(0, NewEvent{At(2026, 1, 6), At(2026, 1, 7), true, "x", ""}), Error);
  EXPECT_EQ(set.Text(0), cut);
  set.MoveEvent("a", At(2026, 1, 6, 10), At(2026, 1, 6, 10), false, {}, "UTC");
  const std::string edited = set.Text(0);
  EXPECT_NE(edited.find("DTSTART:20260106T100000Z\r\n"), std::string::npos);
  EXPECT_EQ(edited.substr(edited.size() - 35), cut.substr(cut.size() - 35)) << "the rest as it was";
}

TEST(Edit, TheFileKeepsItsLineEndsItsMarkAndItsEventsWithoutUid) {
  // A file of LF line ends with a byte-order mark, and an event without UID.
  const std::string text =
      "\xEF\xBB\xBF"
      "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//t//t//EN\n"
      "BEGIN:VEVENT\nDTSTAMP:20260101T000000Z\nDTSTART:20260106T090000\n"
      "DTEND:20260106T100000\nSUMMARY:Floating\nEND:VEVENT\nEND:VCALENDAR\n";
  CalendarSet set;
  ASSERT_TRUE(set.AddText(text, "t"));
  const RangeResult r =
      set.Events(std::chrono::floor<std::chrono::days>(At(2026, 1, 6)), 1, In("America/New_York"));
  ASSERT_EQ(r.Events.size(), 1u);
  EXPECT_EQ(r.Events[0].id, "t:4");
  // A floating event keeps its wall clock, whatever the display zone.
  set.MoveEvent("t:4", At(2026, 1, 6, 11), At(2026, 1, 6, 12), false, EditScope::ThisOccurrence,
                "America/New_York");
  const std::string edited = set.Text(0);
  EXPECT_EQ(edited.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(edited.find('\r'), std::string::npos);
  EXPECT_NE(edited.find("\nDTSTART:20260106T110000\nDTEND:20260106T120000\n"), std::string::npos);
}

TEST(Save, AnUneditedCalendarIsWrittenByteForByte) {
  Folder folder;
  const fs::path file = folder.Copy("office.ics");
  const std::string original = ReadText(file);
  CalendarSet set;
  ASSERT_TRUE(set.AddFile(file.string()));
  ASSERT_TRUE(set.Save(0).Saved());
  EXPECT_EQ(ReadText(file), original);
  // An edit undone by the opposite edit leaves only the stamps changed.
  set.MoveEvent("trip@example.com", At(2026, 1, 15), At(2026, 1, 18), true);
  set.MoveEvent("trip@example.com", At(2026, 1, 14), At(2026, 1, 17), true);
  ASSERT_TRUE(set.Save(0).Saved());
  EXPECT_EQ(Diff(original, ReadText(file)),
            Sorted({{"DTSTAMP:20251201T080000Z"},
                    {"DTSTAMP:<now>", "LAST-MODIFIED:<now>", "SEQUENCE:2"}}));
}

TEST(Save, AFileChangedOnDiskIsNotOverwritten) {
  Folder folder;
  const fs::path file = folder.Copy("office.ics");
  CalendarSet set;
  ASSERT_TRUE(set.AddFile(file.string()));
  set.DeleteEvent("trip@example.com");
  const std::string theirs = ReadText(file) + "\r\n";  // another program's save
  WriteText(file, theirs);
  SaveResult result = set.Save(0);
  EXPECT_EQ(result.Outcome, SaveResult::Status::Conflict);
  EXPECT_EQ(result.File, file.string());
  EXPECT_EQ(result.Message, "it was changed on disk since it was read");
  EXPECT_EQ(ReadText(file), theirs);
  EXPECT_TRUE(set.Sources()[0].Modified) << "the edit is kept for the host to decide";
  // Saved elsewhere, the edit is not lost.
  const fs::path mine = folder.Path / "mine.ics";
  ASSERT_TRUE(set.Save(0, mine.string()).Saved());
  EXPECT_EQ(ReadText(mine), set.Text(0));
  // The file is not held once loaded: an edit after another program's save
  // is refused, since it would be made to a text the user no longer has.
  CalendarSet late;
  ASSERT_TRUE(late.AddFile(file.string()));
  WriteText(file, theirs + "\r\n");
  EXPECT_THROW(late.DeleteEvent("trip@example.com"), Error);
  EXPECT_FALSE(late.Sources()[0].Modified);
  EXPECT_EQ(late.Save(0).Outcome, SaveResult::Status::Conflict);
  // A file removed since it was read is a conflict too.
  CalendarSet other;
  ASSERT_TRUE(other.AddFile(file.string()));
  fs::remove(file);
  result = other.Save(0);
  EXPECT_EQ(result.Outcome, SaveResult::Status::Conflict);
  EXPECT_FALSE(fs::exists(file));
  // A calendar read from a text has no file of its own.
  CalendarSet text;
  ASSERT_TRUE(text.AddText(ReadText(mine), "text"));
  EXPECT_EQ(text.Save(0).Outcome, SaveResult::Status::Failed);
}

TEST(Save, PermissionsAndLinksAreKept) {
  Folder folder;
  const fs::path file = folder.Copy("office.ics");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const fs::path link = folder.Path / "link.ics";
  fs::create_symlink(file, link);
  CalendarSet set;
  ASSERT_TRUE(set.AddFile(link.string()));
  set.DeleteEvent("trip@example.com");
  ASSERT_TRUE(set.Save(0).Saved());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::status(file).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(ReadText(file), set.Text(0));
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"link.ics", "office.ics"}));
}

TEST(Save, AFileThatCannotBeWrittenIsReadOnly) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  Folder folder;
  const fs::path file = folder.Copy("office.ics");
  fs::permissions(file, fs::perms::owner_read);
  CalendarSet set;
  ASSERT_TRUE(set.AddFile(file.string()));
  EXPECT_TRUE(set.Sources()[0].ReadOnly);
  EXPECT_THROW(set.DeleteEvent("trip@example.com"), Error);
}

// A save cut off between the write and the rename: by a failing write, and
// by the process being killed in the middle of it. The file size limit makes
// the write of the new file fail (or, with SIGXFSZ not ignored, kills the
// process) once the first bytes are written.
TEST(Save, AnInterruptedSaveLeavesTheOldFileIntact) {
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "write fails");
    Folder folder;
    const fs::path file = folder.Copy("office.ics");
    const std::string original = ReadText(file);
    CalendarSet set;
    ASSERT_TRUE(set.AddFile(file.string()));
    set.DeleteEvent(kStandup + "/20260107T081500Z");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
      const rlimit limit{512, 512};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      const SaveResult result = set.Save(0);
      ::_exit(result.Outcome == SaveResult::Status::Failed &&
                      result.Message.find("cannot be written") != std::string::npos
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (killed) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0) << "reported as a failure";
    }
    EXPECT_EQ(ReadText(file), original);
    // A killed save leaves its new file beside the old one; a failed one removes it.
    EXPECT_EQ(folder.Entries().size(), killed ? 2u : 1u);
    // The set can still save.
    ASSERT_TRUE(set.Save(0).Saved());
    EXPECT_NE(ReadText(file), original);
  }
}

}  // namespace
}  // namespace hebdora::ical
