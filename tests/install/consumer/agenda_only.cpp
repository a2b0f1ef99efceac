// SPDX-License-Identifier: MIT
// The layout from an installed Hebdora: two overlapping meetings side by side
// and a trip as one bar.
// Usage: agenda_only <prefix>
#include <chrono>
#include <cstdio>
#include <vector>

#include "hebdora/agenda/Layout.h"

int main(int argc, char**) {
  if (argc != 2) return 2;
  using namespace std::chrono;
  namespace agenda = hebdora::agenda;
  const agenda::DayRange week = agenda::weekOf(local_days{2026y / January / 8}, Monday);
  const agenda::LocalTime monday{week.first};
  std::vector<agenda::Event> events(3);
  events[0].id = "review";
  events[0].start = monday + 9h;
  events[0].end = monday + 10h;
  events[1].id = "call";
  events[1].start = monday + 9h + 30min;
  events[1].end = monday + 11h;
  events[2].id = "trip";
  events[2].allDay = true;
  events[2].start = monday + days{2};
  events[2].end = monday + days{5};
  const agenda::Layout layout = agenda::layoutRange(events, week);
  const bool ok = week.first == local_days{2026y / January / 5} && layout.pieces.size() == 2 &&
                  layout.pieces[0].columns == 2 && layout.pieces[1].column == 1 &&
                  layout.bars.size() == 1 && layout.bars[0].firstDay == 2 &&
                  layout.bars[0].lastDay == 4 && layout.lanes == 1;
  std::puts(ok ? "agenda: ok" : "agenda: failed");
  return ok ? 0 : 1;
}
