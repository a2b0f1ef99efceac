// SPDX-License-Identifier: MIT
// Whole pictures drawn through the Qt driver, compared pixel for pixel with
// reference images kept under tests/qt/data/reference. The references were
// made by the driver before its pixel-block caches existed, so these tests
// hold every cached path (text blocks, direct fills) to the pixels of plain
// QPainter drawing. Each scene is drawn three times on one device (first
// paint, cached repaint, repaint after a different picture) and every
// drawing must match.
//
// To write the references anew (only after a deliberate change of the
// pixels): HEBDORA_WRITE_REFERENCE=1 test_qt --gtest_filter='ReferencePicture*'
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "hebdora/Hebdora.h"
#include "hebdora/qt/driver/QtImageHost.h"
#include "hebdora/qt/driver/QtRasterDevice.h"
#include "vcl50/SysUtils.h"

namespace {

QString ReferencePath(const std::string& name) {
  return QStringLiteral(HEBDORA_TEST_SOURCE_DIR "/tests/qt/data/reference/") +
         QString::fromStdString(name) + QStringLiteral(".png");
}

// Compares with the stored picture, or stores it when asked to.
void ExpectReference(const QImage& got, const std::string& name, const std::string& pass) {
  if (std::getenv("HEBDORA_WRITE_REFERENCE") != nullptr) {
    QDir().mkpath(QStringLiteral(HEBDORA_TEST_SOURCE_DIR "/tests/qt/data/reference"));
    if (pass == "first") {
      ASSERT_TRUE(got.save(ReferencePath(name)));
    }
    return;
  }
  const QImage want = QImage(ReferencePath(name)).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(want.isNull()) << "no reference image " << name;
  ASSERT_EQ(got.size(), want.size()) << name << " (" << pass << ")";
  int wrong = 0;
  for (int y = 0; y < got.height(); ++y) {
    for (int x = 0; x < got.width(); ++x) {
      const QRgb a = got.pixel(x, y) | 0xFF000000u, b = want.pixel(x, y) | 0xFF000000u;
      if (a != b && ++wrong <= 3) {
        ADD_FAILURE() << name << " (" << pass << "): pixel (" << x << ", " << y << ") is "
                      << std::hex << a << ", reference " << b;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << name << " (" << pass << ")";
}

// N appointments over the days, hours and four users (three with a colour);
// many boxes overlap, some start before DayStart or end after DayEnd.
void AddAppointments(hebdora::THebdora& week, int count, int seed) {
  week.SetUserColor("ann", 0x90EE90);
  week.SetUserColor("bob", 0x7AA0FF);
  week.SetUserColor("carla", 0xDDA0DD);
  static const char* const users[] = {"ann", "bob", "carla", "dave"};
  auto text = [](int minutes) {
    return std::to_string(minutes / 60) + ":" + (minutes % 60 < 10 ? "0" : "") +
           std::to_string(minutes % 60);
  };
  // Given as one list (SetTime would paint after each), keeping those
  // already there, so that the first paint of a scene is the device's first.
  vcl::TStringList list;
  list.Assign(*week.Times());
  for (int i = 0; i < count; ++i) {
    const int start = 7 * 60 + (i * 37 + seed * 11) % (10 * 60);
    const int end = std::min(start + 10 + (i * 13) % 150, 23 * 60 + 59);
    auto record = std::make_shared<hebdora::TApptTimes>();
    record->sStart = text(start);
    record->sEnd = text(end);
    record->sText = "Appointment " + std::to_string(i);
    record->sUser = users[i % 4];
    list.AddObject(vcl::IntToStr((i + seed) % 7), std::move(record));
  }
  week.SetTimes(&list);
}

struct Scene {
  const char* name;
  int width, height;
  std::function<void(hebdora::THebdora&)> setUp;
  qreal ratio = 1;  // device pixels per logical pixel
};

const Scene kScenes[] = {
    {"week_700x400_empty", 700, 400, [](hebdora::THebdora&) {}},
    {"week_700x400_10", 700, 400, [](hebdora::THebdora& w) { AddAppointments(w, 10, 0); }},
    {"week_700x400_100", 700, 400, [](hebdora::THebdora& w) { AddAppointments(w, 100, 1); }},
    {"week_700x400_1000", 700, 400, [](hebdora::THebdora& w) { AddAppointments(w, 1000, 2); }},
    {"week_1920x1080_100", 1920, 1080, [](hebdora::THebdora& w) { AddAppointments(w, 100, 3); }},
    // Bold italic in a colour on a system-colour background, a late start
    // (labels above the rule), an odd width.
    {"week_703x300_styled", 703, 300,
     [](hebdora::THebdora& w) {
       w.Font().Style = vcl::fsBold | vcl::fsItalic;
       w.Font().Size = 10;
       w.Font().Color = vcl::clRed;
       w.SetColor(vcl::clBtnFace);
       w.SetDayStart("8:30");
       AddAppointments(w, 40, 4);
     }},
    // Underlined text, and texts with control characters and non-Latin letters.
    {"week_500x350_decorated", 500, 350,
     [](hebdora::THebdora& w) {
       w.Font().Style = vcl::fsUnderline;
       w.SetTime(1, "9:00", "11:00", "Tab\there", "ann", "");
       w.SetTime(3, "10:00", "12:30", "\xC3\x84rger \xE6\x97\xA5\xE6\x9C\xAC", "bob", "");
       AddAppointments(w, 12, 5);
     }},
    // More texts than the driver keeps for a font: most are drawn without
    // being kept, or never, being covered by later boxes.
    {"week_700x400_6000", 700, 400, [](hebdora::THebdora& w) { AddAppointments(w, 6000, 7); }},
    // At other device pixel ratios.
    {"week_700x400_100_r150", 700, 400, [](hebdora::THebdora& w) { AddAppointments(w, 100, 1); },
     1.5},
    {"week_700x400_1000_r200", 700, 400, [](hebdora::THebdora& w) { AddAppointments(w, 1000, 2); },
     2},
    {"week_700x400_6000_r125", 700, 400, [](hebdora::THebdora& w) { AddAppointments(w, 6000, 7); },
     1.25},
    {"week_703x300_styled_r300", 703, 300,
     [](hebdora::THebdora& w) {
       w.Font().Style = vcl::fsBold | vcl::fsItalic;
       w.Font().Size = 10;
       w.SetDayStart("8:30");
       AddAppointments(w, 40, 4);
     },
     3},
    // Narrow columns, boxes that run over the edges, a large font.
    {"week_150x120_tight", 150, 120,
     [](hebdora::THebdora& w) {
       w.Font().Size = 14;
       w.SetTime(0, "7:30", "9:00", "Early", "ann", "");
       w.SetTime(6, "16:00", "18:00", "Late", "bob", "");
       AddAppointments(w, 25, 6);
     }},
};

class ReferencePicture : public ::testing::TestWithParam<Scene> {};

TEST_P(ReferencePicture, EveryPaintMatchesTheReference) {
  const Scene& scene = GetParam();
  auto driver = std::make_shared<vclqt::QtGraphicsDriver>();
  driver->setDevicePixelRatio(scene.ratio);
  auto previous = vcl::SetGraphicsDriver(driver);
  {
    vclqt::QtImageHost host;
    host.screen().SetDevicePixelRatio(scene.ratio);
    hebdora::THebdora week(nullptr);
    week.SetBounds(0, 0, scene.width, scene.height);
    week.SetWeekDate(vcl::EncodeDate(2000, 3, 1));
    scene.setUp(week);
    host.bind(week);
    week.PaintControl();
    ExpectReference(host.image(), scene.name, "first");
    week.PaintControl();
    ExpectReference(host.image(), scene.name, "repaint");
    // Something else in between: other texts, other colours, then back.
    const vcl::TColor color = week.Color();
    week.SetColor(0x203040);
    week.SetWeekDate(vcl::EncodeDate(2001, 7, 4));
    week.PaintControl();
    week.SetColor(color);
    week.SetWeekDate(vcl::EncodeDate(2000, 3, 1));
    week.PaintControl();
    ExpectReference(host.image(), scene.name, "after another picture");
  }
  vcl::SetGraphicsDriver(previous);
}

INSTANTIATE_TEST_SUITE_P(Weeks, ReferencePicture, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<Scene>& info) {
                           return std::string(info.param.name);
                         });

// Single primitives at the places where a cached block must be cut exactly:
// text half outside the image, text left of or above its clip rectangle,
// clip rectangles outside the image, glyphs that overhang their cell, opaque
// text over other drawing, a transparent brush.
TEST(ReferencePrimitives, TextAtEdgesAndClipsMatchesTheReference) {
  vclqt::QtRasterDevice device(160, 120);
  vcl::TCanvas canvas(&device);
  auto draw = [&] {
    device.Fill(QColor(250, 250, 240));
    canvas.Brush().Style = vcl::TBrushStyle::bsSolid;
    canvas.Pen().Color = vcl::clBlack;
    canvas.Brush().Color = 0x40A0E0;
    canvas.Rectangle(20, 20, 140, 100);
    for (int round = 0; round < 2; ++round) {
      canvas.Font().Size = round == 0 ? 8 : 12;
      canvas.Font().Style = round == 0 ? 0 : vcl::fsItalic;
      canvas.Font().Color = round == 0 ? vcl::clBlack : vcl::clNavy;
      canvas.Brush().Color = round == 0 ? vcl::clWhite : vcl::clYellow;
      canvas.TextOut(-7, 3 + round * 50, "fjord ffi");   // cut at the left edge
      canvas.TextOut(120, -4 + round * 50, "Wavy jig");  // at the top and right
      canvas.TextOut(40, 112 - round * 3, "bottom yg");  // cut at the bottom
      canvas.TextOut(25, 30 + round * 30, "over fill");  // opaque over the rectangle
      canvas.TextRect(vcl::Rect(30, 45 + round * 30, 70, 52 + round * 30), 24, 42 + round * 30,
                      "clipped left");
      canvas.TextRect(vcl::Rect(-10, 90, 30, 130), 0, 100 + round, "out");
      canvas.TextRect(vcl::Rect(100, 60, 150, 100), 110, 95, "below");
      canvas.Brush().Style = vcl::TBrushStyle::bsClear;
      canvas.TextOut(60, 10 + round * 40, "clear");
      canvas.TextRect(vcl::Rect(60, 70, 90, 80), 58, 68, "clear rect");
      canvas.Brush().Style = vcl::TBrushStyle::bsSolid;
    }
  };
  draw();
  ExpectReference(device.Image(), "primitives_text", "first");
  draw();
  ExpectReference(device.Image(), "primitives_text", "repaint");
}

// Texts over their own fill that the device does not keep (their font holds
// as many as it may), followed by drawing that covers them in part, in many
// pieces or whole, inverts or xors them, lays a transparent text or a dashed
// outline over them, copies over and out of them, and reads the picture in
// between: at ratio 1 and 1.5.
TEST(ReferencePrimitives, TextsDrawnAfterTheirFillMatchTheReferenceWhateverFollows) {
  for (const qreal ratio : {1.0, 1.5}) {
    const std::string name = ratio == 1 ? "primitives_later" : "primitives_later_r150";
    vclqt::QtRasterDevice device(200, 150);
    device.SetDevicePixelRatio(ratio);
    vcl::TCanvas canvas(&device);
    canvas.Font().Size = 9;
    canvas.Brush().Style = vcl::TBrushStyle::bsSolid;
    canvas.Brush().Color = vcl::clWhite;
    for (int i = 0; i < 5000; ++i) {
      canvas.TextRect(vcl::Rect(0, 0, 1, 1), 0, 0, "filler " + std::to_string(i));
    }
    device.Fill(QColor(250, 250, 240));
    auto text = [&](int l, int t, int r, int b, vcl::TColor back, const char* s) {
      canvas.Brush().Style = vcl::TBrushStyle::bsSolid;
      canvas.Brush().Color = back;
      canvas.TextRect(vcl::Rect(l, t, r, b), l + 2, t + 1, s);
    };
    auto box = [&](int l, int t, int r, int b, vcl::TColor color) {
      canvas.Pen().Style = vcl::TPenStyle::psSolid;
      canvas.Pen().Mode = vcl::TPenMode::pmCopy;
      canvas.Brush().Style = vcl::TBrushStyle::bsSolid;
      canvas.Brush().Color = color;
      canvas.Rectangle(l, t, r, b);
    };
    text(10, 10, 110, 40, vcl::clYellow, "Cut in two, then more");
    box(60, 5, 70, 60, vcl::clBlue);  // a band through it
    box(20, 30, 40, 50, vcl::clRed);  // its lower left
    for (int i = 0; i < 10; ++i) {    // more pieces than are kept apart
      box(12 + i * 9, 12 + (i % 3) * 4, 15 + i * 9, 15 + (i % 3) * 4, 0x00FF00);
    }
    text(10, 45, 110, 70, vcl::clAqua, "Covered whole");
    box(5, 44, 120, 72, 0x808080);
    text(10, 80, 110, 100, vcl::clWhite, "Inverted in part");
    canvas.Pen().Mode = vcl::TPenMode::pmNot;
    canvas.Brush().Style = vcl::TBrushStyle::bsClear;
    canvas.Rectangle(40, 75, 60, 105);
    canvas.Pen().Mode = vcl::TPenMode::pmXor;
    canvas.Pen().Color = 0x00FFFF;
    canvas.MoveTo(10, 90);
    canvas.LineTo(110, 92);
    canvas.Pen().Mode = vcl::TPenMode::pmCopy;
    canvas.Pen().Color = vcl::clBlack;
    text(120, 10, 195, 40, vcl::clLime, "Under clear text");
    canvas.Brush().Style = vcl::TBrushStyle::bsClear;
    canvas.TextOut(125, 18, "over it");
    text(120, 45, 195, 70, vcl::clFuchsia, "Copied over");
    text(120, 75, 195, 100, vcl::clSilver, "Copied out");
    device.CopyRect(150, 50, 30, 10, device, 125, 80);
    const QImage middle = device.Image().copy();
    ExpectReference(middle, name + "_middle", "first");
    text(10, 110, 110, 140, vcl::clYellow, "Dashed round");
    canvas.Pen().Style = vcl::TPenStyle::psDash;
    canvas.Brush().Style = vcl::TBrushStyle::bsClear;
    canvas.Rectangle(30, 105, 90, 130);
    text(120, 110, 195, 140, vcl::clWhite, "Left as it is");
    ExpectReference(device.Image(), name, "first");
  }
}

}  // namespace
