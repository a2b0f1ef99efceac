// SPDX-License-Identifier: MIT
// The iCalendar library from an installed Hebdora: a calendar text into a
// week of the control and back out as iCalendar.
// Usage: ical_only <prefix>
#include <cstdio>
#include <string>

#include "hebdora/Hebdora.h"
#include "hebdora/ical/Calendar.h"
#include "vcl50/SysUtils.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  int failures = 0;
  auto check = [&failures](bool ok, const char* what) {
    if (!ok) {
      std::fprintf(stderr, "FAILED: %s\n", what);
      ++failures;
    }
  };
  try {
    hebdora::ical::CalendarSet set;
    check(set.AddText("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//consumer//EN\r\n"
                      "X-WR-CALNAME:Work\r\nBEGIN:VEVENT\r\nUID:standup\r\n"
                      "DTSTART;TZID=Europe/Berlin:20260105T090000\r\nDURATION:PT15M\r\n"
                      "RRULE:FREQ=DAILY;COUNT=5\r\nSUMMARY:Stand-up\r\nEND:VEVENT\r\n"
                      "END:VCALENDAR\r\n",
                      "work"),
          "AddText");
    hebdora::THebdora week(nullptr);
    const auto filled = set.FillWeek(week, vcl::EncodeDate(2026, 1, 7), {.Zone = "UTC"});
    check(filled.Appointments == 5 && week.Times()->Count() == 5, "five stand-ups");
    const auto exported = hebdora::ical::ExportWeek(week, vcl::EncodeDate(2026, 1, 7));
    check(exported.Written == 5 && exported.Text.find("SUMMARY:Stand-up") != std::string::npos,
          "export");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "FAILED: %s\n", e.what());
    return 1;
  }
  std::puts(failures == 0 ? "ical: ok" : "ical: failed");
  return failures == 0 ? 0 : 1;
}
