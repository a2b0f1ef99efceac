// SPDX-License-Identifier: MIT
// The painter driver: the canvas primitives on any QPainter keep the raster
// driver's rules (the same pixels on an image), stay shapes and text on an
// SVG generator, and the recording bitmaps replay what a paint drew.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDomDocument>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "hebdora/Hebdora.h"
#include "hebdora/qt/driver/QtImageHost.h"
#include "hebdora/qt/driver/QtPainterDevice.h"
#include "hebdora/qt/driver/QtRasterDevice.h"
#include "support/RecordingCanvas.h"
#include "vcl50/SysUtils.h"

namespace {

using vcl::TBrushStyle;
using vcl::TPenMode;
using vcl::TPenStyle;

constexpr int kWidth = 64;
constexpr int kHeight = 40;
using Script = std::function<void(vcl::TCanvas&)>;

// The canvas every script starts from: distinct pen, brush and font colours.
void Prepare(vcl::TCanvas& c) {
  c.Pen().Color = 0x302010;
  c.Brush().Color = 0x4080C0;
  c.Font().Color = vcl::clBlack;
}

QImage OnRaster(const Script& script, int w = kWidth, int h = kHeight) {
  vclqt::QtRasterDevice device(w, h);
  vcl::TCanvas canvas(&device);
  Prepare(canvas);
  script(canvas);
  return device.Image().copy();
}

QImage OnPainter(const Script& script, int w = kWidth, int h = kHeight) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  {
    vclqt::QtPainterDevice device(painter, w, h);
    vcl::TCanvas canvas(&device);
    Prepare(canvas);
    script(canvas);
  }
  painter.end();
  return image;
}

// The script drawn into a recording bitmap and copied onto a painter.
QImage ThroughPicture(const Script& script, int w = kWidth, int h = kHeight) {
  vclqt::QtPictureDevice picture;
  picture.SetSize(w, h);
  vcl::TCanvas canvas(&picture);
  Prepare(canvas);
  script(canvas);
  return OnPainter(
      [&](vcl::TCanvas& screen) { vcl::BitBlt(screen, 0, 0, w, h, canvas, 0, 0, vcl::SRCCOPY); }, w,
      h);
}

int Differences(const QImage& a, const QImage& b, std::string& where) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if ((a.pixel(x, y) | 0xFF000000u) != (b.pixel(x, y) | 0xFF000000u) && n++ == 0) {
        where = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    }
  }
  return n;
}

struct Case {
  const char* name;
  Script script;
};

const std::vector<Case>& PrimitiveCases() {
  static const std::vector<Case> cases = {
      {"filled rectangle", [](vcl::TCanvas& c) { c.Rectangle(3, 4, 20, 17); }},
      {"clear brush",
       [](vcl::TCanvas& c) {
         c.Brush().Style = TBrushStyle::bsClear;
         c.Rectangle(3, 4, 20, 17);
       }},
      {"clear pen",
       [](vcl::TCanvas& c) {
         c.Pen().Style = TPenStyle::psClear;
         c.Rectangle(3, 4, 20, 17);
       }},
      {"wide pen thicker than half",
       [](vcl::TCanvas& c) {
         c.Pen().Width = 4;
         c.Rectangle(2, 2, 30, 9);
         c.Rectangle(40, 2, 45, 30);
       }},
      {"tiny and degenerate",
       [](vcl::TCanvas& c) {
         c.Rectangle(1, 1, 2, 2);
         c.Rectangle(5, 1, 7, 3);
         c.Rectangle(10, 10, 10, 20);
         c.Rectangle(20, 20, 15, 25);
       }},
      {"far outside and across the edges",
       [](vcl::TCanvas& c) {
         c.Rectangle(-2147483647, -5, 2147483647, 12);
         c.Rectangle(50, 30, 80, 60);
         c.Rectangle(-100000, -100000, -99990, -99990);
       }},
      {"inverting pen",
       [](vcl::TCanvas& c) {
         c.Rectangle(2, 2, 30, 30);
         c.Pen().Mode = TPenMode::pmNot;
         c.Rectangle(10, 10, 50, 20);
         c.Pen().Mode = TPenMode::pmXor;
         c.Pen().Color = vcl::clWhite;
         c.MoveTo(0, 25);
         c.LineTo(60, 25);
       }},
      {"lines in every direction",
       [](vcl::TCanvas& c) {
         c.MoveTo(0, 14);
         c.LineTo(64, 14);
         c.MoveTo(5, 39);
         c.LineTo(60, 2);
         c.MoveTo(60, 30);
         c.LineTo(3, 33);
         c.MoveTo(30, 0);
         c.LineTo(30, 40);
         c.Pen().Width = 3;
         c.MoveTo(10, 35);
         c.LineTo(2, 20);
       }},
      {"dashed and dotted lines",
       [](vcl::TCanvas& c) {
         c.Pen().Style = TPenStyle::psDash;
         c.MoveTo(0, 5);
         c.LineTo(64, 5);
         c.Pen().Style = TPenStyle::psDot;
         c.MoveTo(0, 9);
         c.LineTo(64, 30);
       }},
      {"lines with far ends",
       [](vcl::TCanvas& c) {
         c.MoveTo(-2147483647, 20);
         c.LineTo(2147483647, 21);
         c.MoveTo(10, -2147483647);
         c.LineTo(12, 2147483647);
       }},
  };
  return cases;
}

const std::vector<Case>& TextCases() {
  static const std::vector<Case> cases = {
      {"text on the brush", [](vcl::TCanvas& c) { c.TextOut(4, 3, "Sun   2/27/2000"); }},
      {"text on a clear brush in 7 pt",
       [](vcl::TCanvas& c) {
         c.Brush().Style = TBrushStyle::bsClear;
         c.Font().Size = 7;
         c.TextOut(2, 20, "10:00-11:30");
       }},
      {"text past the edges",
       [](vcl::TCanvas& c) {
         c.TextOut(40, -4, "Budget");
         c.TextOut(-10, 30, "Planning");
       }},
      {"text clipped to its rect",
       [](vcl::TCanvas& c) {
         c.Font().Size = 12;
         c.TextRect(vcl::Rect(5, 4, 30, 14), 2, 0, "WWWWWWWWWWWW");
         c.TextRect(vcl::Rect(35, 20, 60, 39), 36, 21, "ok");
         c.TextRect(vcl::Rect(35, 20, 30, 39), 36, 21, "never");
       }},
  };
  return cases;
}

// On an image the painter device gives exactly the raster device's pixels,
// drawing directly and through a recording bitmap.
TEST(PainterDevice, OnAnImageDrawsTheRasterDevicesPixels) {
  for (const auto* cases : {&PrimitiveCases(), &TextCases()}) {
    for (const Case& c : *cases) {
      const QImage raster = OnRaster(c.script);
      std::string where;
      EXPECT_EQ(Differences(OnPainter(c.script), raster, where), 0)
          << c.name << ", first at " << where;
      EXPECT_EQ(Differences(ThroughPicture(c.script), raster, where), 0)
          << c.name << " through a picture, first at " << where;
    }
  }
}

// Random sequences of calls, with every pen, brush and font setting, near,
// across and far beyond the edges, give the same pixels on both devices and
// through a recording bitmap. A failure names the sequence.
TEST(PainterDevice, RandomSequencesDrawTheRasterDevicesPixels) {
  // A text longer than the raster device keeps is put off when drawn over
  // its fill (see PendingTexts.h), so later calls cover, read or blend it.
  std::string longText;
  while (longText.size() <= 1100) longText += "Planning ";
  const std::string kTexts[] = {"Sun   2/27/2000",
                                "10:00-11:30",
                                "fjord (Wf)",
                                "WWWW",
                                "\xC3\x84rger \xE6\x97\xA5\xE6\x9C\xAC",
                                "j",
                                longText};
  std::mt19937 random(20261225);
  const auto pick = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  const auto coordinate = [&](int size) {
    switch (pick(0, 9)) {
      case 0:
        return pick(0, 1) == 0 ? -2147483647 : 2147483647;
      case 1:
        return pick(-100000, 100000);
      default:
        return pick(-12, size + 12);
    }
  };
  for (int round = 0; round < 1000; ++round) {
    std::ostringstream told;
    std::vector<std::function<void(vcl::TCanvas&)>> calls;
    std::vector<std::tuple<int, int, int, int, vcl::TColor>> places;
    for (int n = pick(1, 8), i = 0; i < n; ++i) {
      const int kind = pick(0, 3);
      const auto pen = static_cast<TPenStyle>(pick(0, 3));  // solid, dash, dot, clear
      const int width = pick(0, 3) == 0 ? pick(2, 5) : 1;
      const auto mode = pick(0, 5) == 0 ? static_cast<TPenMode>(pick(1, 2)) : TPenMode::pmCopy;
      const auto brush = pick(0, 3) == 0 ? TBrushStyle::bsClear : TBrushStyle::bsSolid;
      const vcl::TColor penColor = pick(0, 0xFFFFFF);
      const vcl::TColor ink = pick(0, 0xFFFFFF);
      const int size = pick(6, 16);
      const auto style = static_cast<vcl::TFontStyles>(pick(0, 15));
      const std::string text = kTexts[pick(0, 6)];
      int a = coordinate(kWidth), b = coordinate(kHeight), c = coordinate(kWidth),
          d = coordinate(kHeight);
      vcl::TColor brushColor = pick(0, 0xFFFFFF);
      if (i > 0 && pick(0, 2) == 0) {
        // The place and brush of an earlier call: a refill, a cover, a text over it.
        std::tie(a, b, c, d, brushColor) = places[static_cast<std::size_t>(pick(0, i - 1))];
      }
      places.emplace_back(a, b, c, d, brushColor);
      const int x = pick(-20, kWidth + 4), y = pick(-20, kHeight + 4);
      told << " " << kind << ":pen" << static_cast<int>(pen) << "w" << width << "m"
           << static_cast<int>(mode) << (brush == TBrushStyle::bsClear ? "clear" : "solid") << "("
           << a << "," << b << "," << c << "," << d << ")";
      told << std::hex << "pen" << penColor << "brush" << brushColor << std::dec;
      if (kind >= 2) {
        told << "@" << x << "," << y << "size" << size << "style" << int{style} << "ink" << std::hex
             << ink << std::dec << "'" << text.substr(0, 20) << "'";
      }
      calls.push_back([=](vcl::TCanvas& canvas) {
        canvas.Pen().Style = pen;
        canvas.Pen().Width = width;
        canvas.Pen().Mode = mode;
        canvas.Pen().Color = penColor;
        canvas.Brush().Style = brush;
        canvas.Brush().Color = brushColor;
        canvas.Font().Size = size;
        canvas.Font().Style = style;
        canvas.Font().Color = ink;
        switch (kind) {
          case 0:
            canvas.Rectangle(a, b, c, d);
            break;
          case 1:
            canvas.MoveTo(a, b);
            canvas.LineTo(c, d);
            break;
          case 2:
            canvas.TextOut(x, y, text);
            break;
          default:
            canvas.TextRect(vcl::Rect(a, b, c, d), x, y, text);
            break;
        }
      });
    }
    // The first `count` calls of the sequence.
    const auto prefix = [&](std::size_t count) -> Script {
      return [&calls, count](vcl::TCanvas& canvas) {
        for (std::size_t i = 0; i < count; ++i) calls[i](canvas);
      };
    };
    for (const auto& [how, draw] :
         {std::pair{"", &OnPainter}, std::pair{" through a picture", &ThroughPicture}}) {
      std::string where;
      if (Differences(draw(prefix(calls.size()), kWidth, kHeight), OnRaster(prefix(calls.size())),
                      where) == 0) {
        continue;
      }
      // The call after which the pictures first differ.
      std::size_t first = 1;
      while (Differences(draw(prefix(first), kWidth, kHeight), OnRaster(prefix(first)), where) ==
             0) {
        ++first;
      }
      FAIL() << "round " << round << how << ":" << told.str() << "; they differ from call " << first
             << " on, first at " << where;
    }
  }
}

// The area of the device moves and scales with the painter, so a page can
// take the picture at any size: at scale 2 each pixel becomes 2 x 2.
TEST(PainterDevice, FollowsThePaintersTransform) {
  for (const Case& c : PrimitiveCases()) {
    const QImage raster = OnRaster(c.script);
    QImage image(2 * kWidth + 10, 2 * kHeight + 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    {
      QPainter painter(&image);
      painter.translate(10, 6);
      painter.scale(2, 2);
      vclqt::QtPainterDevice device(painter, kWidth, kHeight);
      vcl::TCanvas canvas(&device);
      // The device starts on what the painter shows: white like a new bitmap.
      canvas.Brush().Color = vcl::clWhite;
      canvas.Pen().Style = TPenStyle::psClear;
      canvas.Rectangle(0, 0, kWidth, kHeight);
      Prepare(canvas);
      canvas.Pen().Style = TPenStyle::psSolid;
      c.script(canvas);
    }
    if (std::string(c.name) == "inverting pen") continue;  // inverts the red margin too
    const QImage scaled = raster.scaled(2 * kWidth, 2 * kHeight);
    std::string where;
    EXPECT_EQ(Differences(image.copy(10, 6, 2 * kWidth, 2 * kHeight), scaled, where), 0)
        << c.name << ", first at " << where;
    EXPECT_EQ(image.pixel(9, 5) | 0xFF000000u, qRgb(255, 0, 0))
        << c.name << ": drew outside its area";
  }
}

// ---- SVG ---------------------------------------------------------------------

struct Svg {
  std::vector<QRectF> rects;
  std::vector<QString> texts;
  int paths = 0;
};

void Collect(const QDomElement& e, Svg& svg) {
  for (QDomElement child = e.firstChildElement(); !child.isNull();
       child = child.nextSiblingElement()) {
    if (child.tagName() == QLatin1String("rect")) {
      svg.rects.emplace_back(child.attribute("x").toDouble(), child.attribute("y").toDouble(),
                             child.attribute("width").toDouble(),
                             child.attribute("height").toDouble());
    } else if (child.tagName() == QLatin1String("text")) {
      svg.texts.push_back(child.text());
    } else if (child.tagName() == QLatin1String("path")) {
      ++svg.paths;
    }
    Collect(child, svg);
  }
}

Svg ToSvg(const Script& script) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(QSize(kWidth, kHeight));
  generator.setViewBox(QRect(0, 0, kWidth, kHeight));
  {
    QPainter painter(&generator);
    vclqt::QtPainterDevice device(painter, kWidth, kHeight);
    vcl::TCanvas canvas(&device);
    Prepare(canvas);
    script(canvas);
  }
  QDomDocument document;
  EXPECT_TRUE(document.setContent(buffer.data()));
  Svg svg;
  Collect(document.documentElement(), svg);
  return svg;
}

// The SVG generator ignores clipping: the device cuts shapes itself, keeps
// whole texts as text and sends the visible part of a cut text as an outline.
TEST(PainterDevice, SvgGetsShapesCutToTheAreaAndTextsAsText) {
  const Svg svg = ToSvg([](vcl::TCanvas& c) {
    c.Pen().Style = TPenStyle::psClear;
    c.Rectangle(-10, 30, 100, 60);  // cut to (0, 30)-(64, 40)
    c.Pen().Style = TPenStyle::psSolid;
    c.Pen().Width = 1;
    c.Brush().Style = TBrushStyle::bsClear;
    c.Rectangle(2, 3, 12, 8);  // an outline: four bands
    c.Brush().Style = TBrushStyle::bsSolid;
    c.TextOut(2, 10, "Review");
    c.TextRect(vcl::Rect(40, 12, 50, 20), 41, 12, "Workshop");  // cut at x = 50
  });
  const auto has = [&](QRectF r) {
    return std::find(svg.rects.begin(), svg.rects.end(), r) != svg.rects.end();
  };
  EXPECT_TRUE(has(QRectF(0, 30, 64, 10)));
  EXPECT_TRUE(has(QRectF(2, 3, 10, 1)));    // top band
  EXPECT_TRUE(has(QRectF(2, 7, 10, 1)));    // bottom band
  EXPECT_TRUE(has(QRectF(2, 4, 1, 3)));     // left band
  EXPECT_TRUE(has(QRectF(11, 4, 1, 3)));    // right band
  EXPECT_TRUE(has(QRectF(40, 12, 10, 8)));  // the text rect's fill
  for (const QRectF& r : svg.rects) {
    EXPECT_TRUE(QRectF(0, 0, kWidth, kHeight).contains(r)) << "a rect outside the area";
  }
  EXPECT_EQ(svg.texts, std::vector<QString>{QStringLiteral("Review")});
  EXPECT_EQ(svg.paths, 1) << "the cut text as one outline";
}

// ---- Recording bitmaps ------------------------------------------------------

TEST(PictureDevice, CopiesBetweenPicturesKeepTheirClipsAndOffsets) {
  // A picture copied into another (offset and cut), and a picture onto
  // itself, then onto a painter, gives what the raster device gives.
  const Script script = [](vcl::TCanvas& c) {
    c.Rectangle(2, 2, 30, 20);
    c.TextOut(4, 4, "Call");
    c.MoveTo(0, 25);
    c.LineTo(64, 35);
  };
  const auto copies = [&](auto& make) {
    auto a = make();
    auto b = make();
    vcl::TCanvas ca(a.get()), cb(b.get());
    Prepare(ca);
    script(ca);
    vcl::BitBlt(cb, 10, 5, 30, 20, ca, 0, 0, vcl::SRCCOPY);
    vcl::BitBlt(cb, 40, 20, 30, 30, cb, 5, 0, vcl::SRCCOPY);  // onto itself, past its edge
    return b;
  };
  auto makeRaster = [] { return std::make_unique<vclqt::QtRasterDevice>(kWidth, kHeight); };
  auto makePicture = [] {
    auto p = std::make_unique<vclqt::QtPictureDevice>();
    p->SetSize(kWidth, kHeight);
    return p;
  };
  auto raster = copies(makeRaster);
  auto picture = copies(makePicture);
  const QImage viaPicture = OnPainter([&](vcl::TCanvas& screen) {
    vcl::TCanvas source(picture.get());
    vcl::BitBlt(screen, 0, 0, kWidth, kHeight, source, 0, 0, vcl::SRCCOPY);
  });
  std::string where;
  EXPECT_EQ(Differences(viaPicture, raster->Image(), where), 0) << "first at " << where;
}

// Only a picture or a raster surface can be copied from: a picture takes
// nothing from a raster surface, and neither device anything from a surface
// of another driver.
TEST(PictureDevice, CopiesNothingFromAnotherKindOfSurface) {
  hebdora::testing::RecordingDriver recording;
  const auto foreign = recording.NewDevice();
  vclqt::QtRasterDevice raster(kWidth, kHeight);
  raster.Fill(Qt::red);

  vclqt::QtPictureDevice picture;
  picture.SetSize(kWidth, kHeight);
  picture.CopyRect(0, 0, kWidth, kHeight, raster, 0, 0);
  picture.CopyRect(0, 0, kWidth, kHeight, *foreign, 0, 0);
  EXPECT_EQ(picture.Operations(), 0u);

  const QImage image = OnPainter([&](vcl::TCanvas& screen) {
    screen.Handle()->CopyRect(0, 0, kWidth, kHeight, *foreign, 0, 0);
  });
  EXPECT_EQ(image, OnPainter([](vcl::TCanvas&) {}));
}

// A control painting again and again into the same recording bitmap: what an
// earlier paint drew is let go once a later paint has covered it.
TEST(PictureDevice, RepeatedPaintsHoldAboutOnePaint) {
  auto previous = vcl::SetGraphicsDriver(std::make_shared<vclqt::QtPainterDriver>());
  {
    hebdora::THebdora week(nullptr);
    week.SetBounds(0, 0, 700, 400);
    week.SetWeekDate(vcl::EncodeDate(2026, 12, 23));
    for (int i = 0; i < 50; ++i) week.SetTime(i % 7, "9:00", "10:00", "Meeting", "ann", "");
    auto* picture = dynamic_cast<vclqt::QtPictureDevice*>(week.Buffer().Device());
    ASSERT_NE(picture, nullptr);
    week.PaintControl();
    const std::size_t once = picture->Operations();
    for (int i = 0; i < 20; ++i) week.PaintControl();
    EXPECT_LE(picture->Operations(), 2 * once);
    week.Buffer().SetWidth(600);  // a new size drops everything
    EXPECT_EQ(picture->Operations(), 0u);
  }
  vcl::SetGraphicsDriver(previous);
}

// A whole week through the painter driver equals the raster driver's week.
TEST(PictureDevice, AWeekPaintedThroughAPictureEqualsTheRasterWeek) {
  const auto paint = [](std::shared_ptr<vcl::TGraphicsDriver> driver, auto&& bind) {
    auto previous = vcl::SetGraphicsDriver(std::move(driver));
    auto week = std::make_unique<hebdora::THebdora>(nullptr);
    vcl::SetGraphicsDriver(previous);
    week->SetBounds(0, 0, 700, 400);
    week->SetWeekDate(vcl::EncodeDate(2026, 12, 23));
    week->SetUserColor("ann", 0x90EE90);
    bind(*week);
    week->SetTime(2, "9:00", "10:30", "Review", "ann", "");
    week->SetTime(2, "10:00", "12:00", "Budget", "bob", "");
    week->SetTime(4, "7:30", "9:00", "Early run", "carla", "");
    week->SetTime(5, "16:00", "18:00", "Release", "bob", "");
    week->SetTime(6, "9:00", "9:10", "Standup", "ann", "");
    return week;
  };
  vclqt::QtImageHost rasterHost;
  auto rasterWeek = paint(std::make_shared<vclqt::QtGraphicsDriver>(),
                          [&](vcl::TControl& c) { rasterHost.bind(c); });
  const QImage expected = rasterHost.image().copy();

  QImage image(700, 400, QImage::Format_RGB32);
  image.fill(Qt::red);
  QPainter painter(&image);
  struct PainterHost : vcl::TControlHost {
    explicit PainterHost(QPainter& p) : screen(p, 700, 400) {}
    vcl::TCanvasDevice* ScreenDevice() override { return &screen; }
    void Invalidate() override {}
    void Changed(vcl::TControl&) override {}
    vclqt::QtPainterDevice screen;
  };
  {
    PainterHost host(painter);
    auto week =
        paint(std::make_shared<vclqt::QtPainterDriver>(), [&](vcl::TControl& c) { c.Bind(&host); });
    week.reset();
  }
  painter.end();
  std::string where;
  EXPECT_EQ(Differences(image, expected, where), 0) << "first at " << where;
}

}  // namespace
