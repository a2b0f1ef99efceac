// SPDX-License-Identifier: MIT
// THebdora with no toolkit at all: a host and a graphics driver that print
// each primitive instead of drawing it, two appointments, and the pointer
// moved onto a box and off it again.
#include <cstdio>
#include <memory>

#include "hebdora/Hebdora.h"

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
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "null example: %s\n", e.what());
  return 1;
}
