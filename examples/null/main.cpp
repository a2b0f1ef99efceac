// SPDX-License-Identifier: MIT
// THebdora with no toolkit at all: a host and a graphics driver that print
// each primitive instead of drawing it, two appointments, and the pointer
// moved onto a box and off it again. Then the week view's layout, also with
// no toolkit: a week of dated events placed and printed as geometry.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "hebdora/Hebdora.h"
#include "hebdora/agenda/Layout.h"

using vcl::Integer, vcl::String, vcl::TCanvas;

struct PrintingDevice : vcl::TCanvasDevice {
  explicit PrintingDevice(const char* name) : name(name) {}
  void Rectangle(const TCanvas& c, Integer l, Integer t, Integer r, Integer b) override {
    std::printf("%s: box %d,%d-%d,%d filled %06X\n", name, l, t, r, b, c.Brush().Color);
  }
  void TextOut(const TCanvas&, Integer x, Integer y, const String& text) override {
    std::printf("%s: text %d,%d \"%s\"\n", name, x, y, text.c_str());
  }
  void TextRect(const TCanvas& c, const vcl::TRect& r, Integer x, Integer y,
                const String& text) override {
    std::printf("%s: box %d,%d-%d,%d filled %06X, text %d,%d \"%s\"\n", name, r.Left, r.Top,
                r.Right, r.Bottom, c.Brush().Color, x, y, text.c_str());
  }
  void Line(const TCanvas&, vcl::TPoint a, vcl::TPoint b) override {
    std::printf("%s: line %d,%d-%d,%d\n", name, a.X, a.Y, b.X, b.Y);
  }
  void CopyRect(Integer x, Integer y, Integer w, Integer h, TCanvasDevice&, Integer,
                Integer) override {
    std::printf("%s: copy of %dx%d to %d,%d\n", name, w, h, x, y);
  }
  const char* name;
};

struct PrintingDriver : vcl::TGraphicsDriver {
  std::unique_ptr<vcl::TCanvasDevice> CreateBitmapDevice() override {
    return std::make_unique<PrintingDevice>("bitmap");
  }
};

// The window. The control paints into an off-screen bitmap made by the host's
// driver and copies it to the host's screen in one go.
struct PrintingHost : vcl::TControlHost {
  vcl::TCanvasDevice* ScreenDevice() override { return &screen; }
  void Invalidate() override { std::puts("host: repaint asked for"); }
  void Changed(vcl::TControl&) override {}
  std::shared_ptr<vcl::TGraphicsDriver> BitmapDriver() override {
    return std::make_shared<PrintingDriver>();
  }
  PrintingDevice screen{"screen"};
};

namespace agenda = hebdora::agenda;

agenda::Event Dated(const char* title, agenda::LocalTime start, agenda::LocalTime end,
                    bool allDay = false) {
  agenda::Event event;
  event.id = std::string(title) + "@null.example";
  event.title = title;
  event.start = start;
  event.end = end;
  event.allDay = allDay;
  return event;
}

std::string Clock(int minute) {
  char text[24];
  std::snprintf(text, sizeof text, "%d:%02d", minute / 60, minute % 60);
  return text;
}

// A week of events laid out in days and minutes, then turned into pixels the
// way a view would: days 100 wide from x 50, an hour 40 high from y 0, lanes
// 20 high above the grid.
void PrintWeekLayout() {
  using namespace std::chrono;
  const agenda::DayRange week = agenda::weekOf(local_days{2000y / January / 4}, Monday);
  const auto at = [&week](int day, int hour, int minute = 0) {
    return agenda::LocalTime{week.first + days{day}} + hours{hour} + minutes{minute};
  };
  const std::vector<agenda::Event> events = {
      Dated("Review", at(1, 9), at(1, 11)),        Dated("Call", at(1, 9, 30), at(1, 10)),
      Dated("Coffee", at(1, 9, 30), at(1, 9, 40)), Dated("Lunch", at(1, 10), at(1, 11)),
      Dated("Reminder", at(1, 11), at(1, 11)),     Dated("Night shift", at(3, 22), at(4, 6)),
      Dated("Trip", at(2, 0), at(5, 0), true),     Dated("Visit", at(1, 0), at(3, 0), true),
      Dated("Conference", at(5, 9), at(7, 17)),
  };
  const agenda::Layout layout = agenda::layoutRange(events, week);
  const year_month_day first{week.first};
  std::printf("layout: week of %d-%02u-%02u, %d days, %zu pieces, %d lanes\n",
              static_cast<int>(first.year()), static_cast<unsigned>(first.month()),
              static_cast<unsigned>(first.day()), week.days, layout.pieces.size(), layout.lanes);
  constexpr int kLeft = 50, kDayWidth = 100, kHourHeight = 40, kLaneHeight = 20;
  for (const agenda::Bar& bar : layout.bars) {
    const int x = kLeft + bar.firstDay * kDayWidth;
    std::printf("layout: bar \"%s\" days %d-%d lane %d%s%s at %d,%d %dx%d\n",
                events[bar.event].title.c_str(), bar.firstDay, bar.lastDay, bar.lane,
                bar.continuesBefore ? ", from before" : "", bar.continuesAfter ? ", goes on" : "",
                x, bar.lane * kLaneHeight, (bar.lastDay - bar.firstDay + 1) * kDayWidth,
                kLaneHeight);
  }
  const int top = layout.lanes * kLaneHeight;
  for (const agenda::TimedPiece& piece : layout.pieces) {
    const int x = kLeft + piece.day * kDayWidth + piece.column * kDayWidth / piece.columns;
    const int width = piece.span * kDayWidth / piece.columns;
    const int y = top + piece.startMinute * kHourHeight / 60;
    const int room =
        std::max(piece.endMinute, piece.startMinute + agenda::LayoutOptions{}.minimumMinutes);
    const int height = (room - piece.startMinute) * kHourHeight / 60;
    std::printf("layout: \"%s\" day %d %s-%s column %d span %d of %d%s%s at %d,%d %dx%d\n",
                events[piece.event].title.c_str(), piece.day, Clock(piece.startMinute).c_str(),
                Clock(piece.endMinute).c_str(), piece.column, piece.span, piece.columns,
                piece.continuesBefore ? ", from before" : "",
                piece.continuesAfter ? ", goes on" : "", x, y, width, height);
  }
}

int main() try {
  PrintingHost host;  // declared first: it outlives the control bound to it
  hebdora::THebdora week(nullptr);
  week.Bind(&host);
  week.SetBounds(0, 0, 700, 400);
  week.SetWeekDate(vcl::EncodeDate(2000, 1, 4));
  week.SetShowAll(true);  // every user's boxes, not only ShowUser's; paints the empty week
  week.SetOnOverAppt([](vcl::TObject*, Integer& x, Integer& y, String misc) {
    std::printf("pointer over \"%s\", hint at %d,%d\n", misc.c_str(), x, y);
  });
  week.SetOnOffAppt([](vcl::TObject*) { std::puts("pointer off the appointment"); });
  week.SetUserColor("ann", vcl::clYellow);
  week.SetTime(2, "9:00", "10:30", "Review", "ann", "ref 17");  // Tuesday; each SetTime paints
  week.SetTime(4, "13:00", "14:00", "Lunch", "bob", "ref 18");  // Thursday

  week.Perform(vcl::WM_MOUSEMOVE, 0, vcl::MakeLParam(250, 100));  // onto Tuesday's box
  vcl::Word hour, min, sec, msec;
  vcl::DecodeTime(week.MousetoDateTime(250, 100), hour, min, sec, msec);
  std::printf("under the pointer: %s %d:%02d\n", vcl::DateToStr(week.DayDate()).c_str(), hour, min);
  week.Perform(vcl::WM_MOUSEMOVE, 0, vcl::MakeLParam(250, 300));  // below it

  PrintWeekLayout();
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "null example: %s\n", e.what());
  return 1;
}
