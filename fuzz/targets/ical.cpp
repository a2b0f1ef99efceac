// SPDX-License-Identifier: MIT
// The iCalendar loader on any bytes, then the week of 4-10 January 2026 in two
// zones, the same days as dated events, and the export of what the control
// shows.
//  - AddText raises nothing; each problem names the source, a line within the
//    text and says what happened; the skipped list agrees with its counts.
//  - FillWeek paints once and gives the control only texts it can paint, each
//    box ending no earlier than it starts. Every fill ends within its budget
//    (a number of expansion steps, so that runs do not depend on the
//    machine, and a time), and names each series it cuts short.
//  - Events gives the same occurrences as FillWeek, each ending no earlier
//    than it starts.
//  - The export of the control's week loads again without a problem and fills
//    the same boxes (read with UserFrom::Categories).
//  - Whatever the bytes, every problem, every box's text and user and the
//    export are well-formed UTF-8.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

extern "C" {
#include <libical/ical.h>
}

#include "ControlState.h"
#include "FuzzContract.h"
#include "hebdora/ical/Calendar.h"

namespace {

using hebdora::THebdora;
using hebdora::ical::CalendarSet;
using hebdora::ical::FillOptions;

// Bounded fills: a few thousand expansion steps and few occurrences keep a
// run short whatever the rules; the time allowed is far above what they need.
constexpr std::uint64_t kSteps = 20000;
constexpr std::chrono::milliseconds kBudget{200};
// A fill ends within its budget, with the boxes and the paint on top (the
// thread's processor time, whatever else runs on the machine).
constexpr std::chrono::milliseconds kWithin{1000};

FillOptions Bounded(const char* zone) {
  FillOptions options{.Zone = zone};
  options.MaxOccurrencesPerEvent = 20;
  options.MaxAppointments = 100;
  options.Budget = kBudget;
  options.MaxSteps = kSteps;
  return options;
}

template <typename Fill>
auto Timed(const char* what, Fill&& fill) {
  const auto start = hebdora::fuzz::ThreadCpuTime();
  auto result = fill();
  const auto took = hebdora::fuzz::ThreadCpuTime() - start;
  FUZZ_REQUIRE(
      took < kWithin,
      std::string(what) + " took " +
          std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) +
          " ms");
  FUZZ_REQUIRE(result.CutSeries == result.Cuts.size(), std::string(what) + ": cuts miscounted");
  return result;
}

using Box = std::tuple<std::string, std::string, std::string, std::string, std::string>;

int Minutes(const std::string& text) {
  const auto colon = text.find(':');
  FUZZ_REQUIRE(colon != std::string::npos && colon >= 1 && colon <= 2 && text.size() == colon + 3,
               "not a time text: " + text);
  const int hours = std::stoi(text.substr(0, colon));
  const int minutes = std::stoi(text.substr(colon + 1));
  FUZZ_REQUIRE(hours < 24 && minutes < 60, "not a time of day: " + text);
  return hours * 60 + minutes;
}

// Whether text is well-formed UTF-8: each sequence decoded, and refused when
// it is cut short, overlong, a surrogate or beyond U+10FFFF.
bool WellFormed(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80         ? 1
                       : lead >> 5 == 0x6  ? 2
                       : lead >> 4 == 0xE  ? 3
                       : lead >> 3 == 0x1E ? 4
                                           : 0;
    if (length == 0 || i + length > text.size()) return false;
    std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      if (b >> 6 != 0x2) return false;
      code = code << 6 | (b & 0x3F);
    }
    constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += static_cast<std::size_t>(length);
  }
  return true;
}

std::vector<Box> Boxes(const THebdora& control) {
  std::vector<Box> boxes;
  for (const auto& entry : control.Times()->Entries()) {
    const auto* r = dynamic_cast<const hebdora::TApptTimes*>(entry.Object.get());
    FUZZ_REQUIRE(r != nullptr, "an entry without its record");
    FUZZ_REQUIRE(entry.Text.size() == 1 && entry.Text[0] >= '0' && entry.Text[0] <= '6',
                 "day key " + entry.Text);
    FUZZ_REQUIRE(Minutes(r->sStart) <= Minutes(r->sEnd), r->sStart + "-" + r->sEnd);
    FUZZ_REQUIRE(WellFormed(r->sText) && WellFormed(r->sUser), "a box's text is not UTF-8");
    boxes.emplace_back(entry.Text, r->sStart, r->sEnd, r->sText, r->sUser);
  }
  std::sort(boxes.begin(), boxes.end());
  return boxes;
}

void CheckLoad(const CalendarSet& set, std::size_t lines) {
  for (const auto& problem : set.Problems()) {
    FUZZ_REQUIRE(problem.File == "fuzz", problem.Text());
    FUZZ_REQUIRE(problem.Line >= 0 && static_cast<std::size_t>(problem.Line) <= lines,
                 problem.Text());
    FUZZ_REQUIRE(!problem.Message.empty(), "a problem without a message");
    FUZZ_REQUIRE(WellFormed(problem.Message), "a problem is not UTF-8");
  }
  FUZZ_REQUIRE(set.Skipped().size() == set.SkippedCount().Total(),
               std::to_string(set.Skipped().size()) + " listed, " +
                   std::to_string(set.SkippedCount().Total()) + " counted");
}

std::string Describe(const std::vector<Box>& boxes) {
  std::string text;
  for (const auto& [day, start, end, summary, user] : boxes)
    text += day + " " + start + "-" + end + " '" + summary + "' '" + user + "'\n";
  return text;
}

}  // namespace

// libical keeps the texts it hands out in a ring of buffers that it frees only
// as the ring turns, and the zones it reads from the system once loaded: both
// would look like leaks of a run to libFuzzer and make it scan the heap after
// every run. The zones are loaded here, the ring is emptied after each run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (const char* zone : {"America/New_York", "Europe/Berlin"}) {
    icaltimezone* z = icaltimezone_get_builtin_timezone(zone);
    icaltimetype t = icaltime_from_string("20260105T090000");
    icaltimezone_convert_time(&t, z, icaltimezone_get_utc_timezone());
  }
  return 0;
}

int TestOne(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TestOne(data, size);
  icalmemory_free_ring();
  return 0;
}

int TestOne(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CalendarSet set;
  bool loaded = false;
  FUZZ_REQUIRE(hebdora::fuzz::Returns<>("AddText", [&] { loaded = set.AddText(text, "fuzz"); }),
               "AddText raised");
  CheckLoad(set, static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  if (!loaded) {
    FUZZ_REQUIRE(set.Sources().empty() && !set.Problems().empty(), "refused without a reason");
    return 0;
  }

  // The days of the week as dated events, in a zone with clock changes and
  // in UTC; then the week in UTC on the control, which paints (most of a
  // run's time, so it is done once), with as many occurrences as the events
  // of UTC unless a bound ended one of the two at another place.
  const auto range = [](const char* zone) {
    const FillOptions fill = Bounded(zone);
    hebdora::ical::RangeOptions options{.Zone = zone};
    options.MaxOccurrencesPerEvent = fill.MaxOccurrencesPerEvent;
    options.MaxEvents = fill.MaxAppointments;
    options.Budget = fill.Budget;
    options.MaxSteps = fill.MaxSteps;
    return options;
  };
  const auto firstDay = std::chrono::local_days{std::chrono::year{2026} / 1 / 4};
  hebdora::ical::RangeResult events;
  for (const char* zone : {"America/New_York", "UTC"}) {
    events = Timed("Events", [&] { return set.Events(firstDay, 7, range(zone)); });
    for (const auto& e : events.Events)
      FUZZ_REQUIRE(e.start <= e.end, "an event ends before it starts");
  }

  hebdora::fuzz::FuzzedControl control;
  const vcl::TDateTime week = vcl::EncodeDate(2026, 1, 7);
  hebdora::ical::FillResult filled;
  FUZZ_REQUIRE(control.Painting("FillWeek",
                                [&] {
                                  filled = Timed("FillWeek", [&] {
                                    return set.FillWeek(control.Control(), week, Bounded("UTC"));
                                  });
                                }),
               "UTC");
  const std::vector<Box> shown = Boxes(control.Control());
  const auto budgetCut = [](const std::vector<hebdora::ical::SeriesCut>& cuts) {
    return std::any_of(cuts.begin(), cuts.end(), [](const auto& c) {
      return c.Reason == hebdora::ical::SeriesCut::Why::Budget;
    });
  };
  if (!budgetCut(filled.Cuts) && !budgetCut(events.Cuts) && filled.LeftOut == 0 &&
      events.LeftOut == 0) {
    FUZZ_REQUIRE(events.Events.size() == filled.Occurrences,
                 std::to_string(events.Events.size()) + " events, " +
                     std::to_string(filled.Occurrences) + " occurrences");
  }

  const auto exported = hebdora::ical::ExportWeek(control.Control(), week);
  FUZZ_REQUIRE(exported.Skipped.empty(), exported.Skipped.front());
  FUZZ_REQUIRE(WellFormed(exported.Text), "the export is not UTF-8");
  CalendarSet again;
  FUZZ_REQUIRE(again.AddText(exported.Text, "export"), exported.Text);
  FUZZ_REQUIRE(again.Problems().empty(), again.Problems().front().Text() + "\n" + exported.Text);
  hebdora::fuzz::FuzzedControl second;
  FillOptions back = Bounded("UTC");
  back.User = FillOptions::UserFrom::Categories;
  FUZZ_REQUIRE(second.Painting("FillWeek",
                               [&] {
                                 Timed("FillWeek of the export", [&] {
                                   return again.FillWeek(second.Control(), week, back);
                                 });
                               }),
               "the export");
  // A box's user is its source, which the export writes as its category.
  const std::vector<Box> readBack = Boxes(second.Control());
  FUZZ_REQUIRE(readBack == shown,
               "shown:\n" + Describe(shown) + "read back:\n" + Describe(readBack) + exported.Text);
  return 0;
}
