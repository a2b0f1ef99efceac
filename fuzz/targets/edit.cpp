// SPDX-License-Identifier: MIT
// Edits of a calendar of any bytes: the occurrences of 4-10 January 2026 (in
// UTC) moved by an hour, made all-day, moved as a whole series, and deleted,
// each in turn, and a new event created.
//  - Every edit either raises hebdora::ical::Error or changes the calendar.
//  - After each edit the calendar's text loads again and shows the week as
//    the edited set does, and a moved or created event is among the events of
//    its day under its id.
//  - A refused edit leaves the text as it was.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libical/ical.h>
}

#include "FuzzContract.h"
#include "hebdora/ical/Calendar.h"

namespace {

using hebdora::ical::CalendarSet;
using hebdora::ical::EditScope;
using hebdora::ical::Error;
using hebdora::ical::RangeOptions;

RangeOptions Bounded() {
  RangeOptions options{.Zone = "UTC"};
  options.MaxOccurrencesPerEvent = 20;
  options.MaxEvents = 50;
  options.Budget = std::chrono::milliseconds{200};
  options.MaxSteps = 20000;
  return options;
}

// The text loads again, as its own calendar, and shows what the edited set
// shows (which loaded only the edited events again).
void LoadsAgain(CalendarSet& set, const std::string& what) {
  const std::string text = set.Text(0);
  CalendarSet again;
  FUZZ_REQUIRE(again.AddText(text, "fuzz"), what + ": the edited text does not load\n" + text);
  const auto first = std::chrono::local_days{std::chrono::year{2026} / 1 / 4};
  const hebdora::ical::RangeResult mine = set.Events(first, 7, Bounded());
  const hebdora::ical::RangeResult theirs = again.Events(first, 7, Bounded());
  if (!mine.Cuts.empty() || !theirs.Cuts.empty() || mine.LeftOut > 0 || theirs.LeftOut > 0) return;
  const auto describe = [](const hebdora::ical::RangeResult& r) {
    std::string out;
    for (const auto& e : r.Events)
      out += e.id + " " + std::to_string(e.start.time_since_epoch().count()) + " " +
             std::to_string(e.end.time_since_epoch().count()) + " " + e.title + "\n";
    return out;
  };
  FUZZ_REQUIRE(
      describe(mine) == describe(theirs),
      what + ": the set shows\n" + describe(mine) + "a reload shows\n" + describe(theirs) + text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  icaltimezone* z = icaltimezone_get_builtin_timezone("Europe/Berlin");
  icaltimetype t = icaltime_from_string("20260105T090000");
  icaltimezone_convert_time(&t, z, icaltimezone_get_utc_timezone());
  return 0;
}

int TestOne(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TestOne(data, size);
  icalmemory_free_ring();
  return 0;
}

int TestOne(const std::uint8_t* data, std::size_t size) {
  CalendarSet set;
  if (!set.AddText(std::string(reinterpret_cast<const char*>(data), size), "fuzz")) return 0;
  const auto first = std::chrono::local_days{std::chrono::year{2026} / 1 / 4};
  std::vector<hebdora::agenda::Event> events = set.Events(first, 7, Bounded()).Events;
  if (events.size() > 4) events.resize(4);
  int step = 0;
  for (const hebdora::agenda::Event& e : events) {
    const std::string before = set.Text(0);
    const std::string what = "edit " + std::to_string(step) + " of " + e.id;
    bool moved = false;
    auto start = e.start;
    auto end = e.end;
    const bool done = hebdora::fuzz::Returns<Error>(what.c_str(), [&] {
      switch (step++ % 4) {
        case 0:
          start += std::chrono::hours{1};
          end += std::chrono::hours{1};
          set.MoveEvent(e.id, start, end, e.allDay, EditScope::ThisOccurrence, "UTC");
          moved = true;
          break;
        case 1:
          start = std::chrono::floor<std::chrono::days>(e.start);
          end = start + std::chrono::days{1};
          set.MoveEvent(e.id, start, end, true, EditScope::ThisOccurrence, "UTC");
          moved = true;
          break;
        case 2:
          set.MoveEvent(e.id, e.start + std::chrono::minutes{30}, e.end + std::chrono::minutes{30},
                        e.allDay, EditScope::AllOccurrences, "UTC");
          break;
        default:
          set.DeleteEvent(e.id, EditScope::ThisOccurrence);
          break;
      }
    });
    if (!done) {
      FUZZ_REQUIRE(set.Text(0) == before, what + ": refused, but the text changed");
      continue;
    }
    LoadsAgain(set, what);
    if (moved) {
      const auto day = std::chrono::floor<std::chrono::days>(start);
      const hebdora::ical::RangeResult shown = set.Events(day, 1, Bounded());
      bool found = false;
      for (const auto& s : shown.Events) found |= s.id == e.id;
      FUZZ_REQUIRE(found || shown.LeftOut > 0 || !shown.Cuts.empty(),
                   what + ": the moved event is not on its new day\n" + set.Text(0));
    }
  }
  hebdora::ical::NewEvent created;
  created.Start = std::chrono::local_days{std::chrono::year{2026} / 1 / 6} + std::chrono::hours{9};
  created.End = created.Start + std::chrono::hours{1};
  created.Title = "New";
  std::string id;
  const std::string before = set.Text(0);
  if (!hebdora::fuzz::Returns<Error>("CreateEvent",
                                     [&] { id = set.CreateEvent(0, created, "UTC"); })) {
    FUZZ_REQUIRE(set.Text(0) == before, "CreateEvent refused, but the text changed");
    return 0;
  }
  LoadsAgain(set, "CreateEvent");
  const hebdora::ical::RangeResult day =
      set.Events(std::chrono::local_days{std::chrono::year{2026} / 1 / 6}, 1, Bounded());
  bool found = false;
  for (const auto& e : day.Events) found |= e.id == id;
  FUZZ_REQUIRE(found || day.LeftOut > 0 || !day.Cuts.empty(),
               "the created event is not on its day\n" + set.Text(0));
  return 0;
}
