// SPDX-License-Identifier: MIT
// The raster driver at device pixel ratios 1, 1.5, 2 and 3: the fills and
// lines of a whole week (the control's own calls, replayed) scale exactly at
// whole ratios and keep one width per rule at 1.5, text is rasterised anew at
// the ratio, and surfaces follow their driver's ratio.
#include <gtest/gtest.h>

#include <QImage>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "hebdora/Hebdora.h"
#include "hebdora/qt/driver/QtRasterDevice.h"
#include "support/RecordingCanvas.h"
#include "vcl50/SysUtils.h"

namespace {

using hebdora::testing::DrawCall;
using hebdora::testing::DrawLog;
using hebdora::testing::Op;

const QRgb kBlack = qRgb(0, 0, 0);

QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }

// The calls a 700 x 400 week with overlapping, cut-off and shadowed boxes
// makes on its bitmap, in order.
std::vector<DrawCall> WeekCalls() {
  hebdora::testing::ScopedRecordingDriver driver;
  hebdora::testing::RecordingHost host(*driver);
  hebdora::THebdora week(nullptr);
  week.SetBounds(0, 0, 700, 400);
  week.SetWeekDate(vcl::EncodeDate(2026, 12, 23));
  week.SetUserColor("ann", 0x90EE90);
  week.SetUserColor("bob", 0x7AA0FF);
  week.Bind(&host);
  week.SetTime(2, "9:00", "10:30", "Review", "ann", "");
  week.SetTime(2, "10:00", "12:00", "Budget", "bob", "");
  week.SetTime(4, "7:30", "9:00", "Early", "carla", "");
  week.SetTime(5, "16:00", "18:00", "Late", "ann", "");
  week.SetTime(6, "13:15", "13:25", "Short", "bob", "");
  driver->Log().clear();
  week.PaintControl();
  week.Bind(nullptr);
  std::vector<DrawCall> calls;
  for (const DrawCall& call : driver->Log()) {
    if (call.device != host.ScreenId()) calls.push_back(call);
  }
  return calls;
}

// Replays calls on a surface of the given ratio. Without texts, a TextRect
// keeps its fill and a TextOut is left out, so only fills and lines remain.
QImage Replay(const std::vector<DrawCall>& calls, qreal ratio, bool texts) {
  vclqt::QtRasterDevice device(700, 400);  // the bitmap's size since the first paint
  device.SetDevicePixelRatio(ratio);
  vcl::TCanvas canvas(&device);
  for (const DrawCall& call : calls) {
    canvas.SetFont(call.font);
    canvas.SetBrush(call.brush);
    canvas.SetPen(call.pen);
    switch (call.op) {
      case Op::SetSize:
        device.SetSize(call.rect.Right, call.rect.Bottom);
        break;
      case Op::Rectangle:
        device.Rectangle(canvas, call.rect.Left, call.rect.Top, call.rect.Right, call.rect.Bottom);
        break;
      case Op::Line:
        device.Line(canvas, {call.rect.Left, call.rect.Top}, {call.rect.Right, call.rect.Bottom});
        break;
      case Op::TextRect:
        device.TextRect(canvas, call.rect, call.at.X, call.at.Y, texts ? call.text : "");
        break;
      case Op::TextOut:
        if (texts) device.TextOut(canvas, call.at.X, call.at.Y, call.text);
        break;
      case Op::CopyRect:
        break;
    }
  }
  return device.Image();
}

// The device pixels of one row (or column) grouped into runs of pen-black.
std::vector<int> BlackRuns(const QImage& image, int fixed, bool alongRow) {
  std::vector<int> runs;
  int run = 0;
  const int length = alongRow ? image.width() : image.height();
  for (int i = 0; i <= length; ++i) {
    const bool black =
        i < length && At(image, alongRow ? i : fixed, alongRow ? fixed : i) == kBlack;
    if (black) {
      ++run;
    } else if (run > 0) {
      runs.push_back(run);
      run = 0;
    }
  }
  return runs;
}

TEST(RatioPicture, FillsAndLinesAtWholeRatiosAreTheOneTimesPictureScaledExactly) {
  const std::vector<DrawCall> calls = WeekCalls();
  ASSERT_FALSE(calls.empty());
  const QImage one = Replay(calls, 1, false);
  ASSERT_EQ(one.size(), QSize(700, 400));
  for (const int ratio : {2, 3}) {
    const QImage scaled = Replay(calls, ratio, false);
    ASSERT_EQ(scaled.size(), QSize(700 * ratio, 400 * ratio));
    EXPECT_EQ(scaled.devicePixelRatio(), ratio);
    int wrong = 0;
    for (int y = 0; y < scaled.height(); ++y) {
      for (int x = 0; x < scaled.width(); ++x) {
        if (At(scaled, x, y) != At(one, x / ratio, y / ratio) && ++wrong <= 5) {
          ADD_FAILURE() << "ratio " << ratio << ": device pixel (" << x << ", " << y
                        << ") differs from logical (" << x / ratio << ", " << y / ratio << ")";
        }
      }
    }
    EXPECT_EQ(wrong, 0) << "ratio " << ratio;
  }
}

TEST(RatioPicture, AtOneAndAHalfEveryRuleOfTheGridIsTwoDevicePixels) {
  // A week without boxes: column outlines, the rule under the headings, the
  // top and bottom edges, each one logical pixel.
  std::vector<DrawCall> calls;
  for (const DrawCall& call : WeekCalls()) {
    if (call.op != Op::TextRect && call.brush.Color != vcl::clBlack) calls.push_back(call);
  }
  const QImage image = Replay(calls, 1.5, false);
  ASSERT_EQ(image.size(), QSize(1050, 600));
  // Across a row below the headings: column 0's left edge, six pairs of a
  // right and a left edge where columns meet (two rules side by side), and
  // column 6's right edge.
  const std::vector<int> across = BlackRuns(image, 300, true);
  const std::vector<int> wantAcross = {2, 4, 4, 4, 4, 4, 4, 2};
  EXPECT_EQ(across, wantAcross);
  // Down a column: the top edge, the rule at y 14 and the bottom edge.
  for (const int x : {75, 412, 1000}) {
    const std::vector<int> down = BlackRuns(image, x, false);
    const std::vector<int> wantDown = {2, 2, 2};
    EXPECT_EQ(down, wantDown) << "at device x " << x;
  }
}

TEST(RatioPicture, AtOneAndAHalfLinesAndOutlinesKeepOneWidthAtEveryOffset) {
  // Rules at every offset modulo 2 (where 1.5 x e falls on a whole or a half
  // device pixel) and of both widths that occur, against rounding that would
  // make some 1 and others 2 pixels wide.
  vclqt::QtRasterDevice device(120, 120);
  device.SetDevicePixelRatio(1.5);
  vcl::TCanvas canvas(&device);
  canvas.Pen().Color = vcl::clBlack;
  canvas.Brush().Color = vcl::clWhite;
  for (int i = 0; i < 12; ++i) {
    canvas.MoveTo(3 + 7 * i, 0);
    canvas.LineTo(3 + 7 * i, 40);  // vertical, x = 3, 10, 17, ...
    canvas.MoveTo(0, 45 + 5 * i);
    canvas.LineTo(90, 45 + 5 * i);  // horizontal, y = 45, 50, 55, ...
  }
  const QImage& image = device.Image();
  EXPECT_EQ(BlackRuns(image, 30, true), std::vector<int>(12, 2));
  EXPECT_EQ(BlackRuns(image, 60, false), std::vector<int>(12, 2));

  for (const int offset : {0, 1}) {
    for (const int width : {1, 2}) {
      vclqt::QtRasterDevice boxes(40, 40);
      boxes.SetDevicePixelRatio(1.5);
      vcl::TCanvas boxCanvas(&boxes);
      boxCanvas.Brush().Color = vcl::clWhite;
      boxCanvas.Pen().Width = width;
      boxCanvas.Rectangle(3 + offset, 3 + offset, 16 + 2 * offset, 30);
      const int thickness = width == 1 ? 2 : 3;  // round(1.5 x width)
      EXPECT_EQ(BlackRuns(boxes.Image(), 30, true), std::vector<int>({thickness, thickness}))
          << "outline of width " << width << " at offset " << offset;
      EXPECT_EQ(BlackRuns(boxes.Image(), 15, false), std::vector<int>({thickness, thickness}))
          << "outline of width " << width << " at offset " << offset;
    }
  }
}

TEST(RatioPicture, TextIsRasterisedAnewAtTheRatioAtTheSameLogicalPlace) {
  const auto ink = [](const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (At(image, x, y) != qRgb(255, 255, 255)) box |= QRect(x, y, 1, 1);
      }
    }
    return box;
  };
  const auto draw = [](qreal ratio) {
    vclqt::QtRasterDevice device(120, 40);
    device.SetDevicePixelRatio(ratio);
    vcl::TCanvas canvas(&device);
    canvas.Font().Name = "DejaVu Sans";
    canvas.Font().Size = 9;
    canvas.Font().Color = vcl::clBlack;
    canvas.Brush().Style = vcl::TBrushStyle::bsClear;
    canvas.TextOut(10, 8, "Review 9:00");
    return device.Image();
  };
  const QImage one = draw(1);
  for (const int ratio : {2, 3}) {
    const QImage scaled = draw(ratio);
    ASSERT_EQ(scaled.size(), QSize(120 * ratio, 40 * ratio));
    // A scaled copy would consist of uniform ratio x ratio blocks.
    int mixedBlocks = 0;
    for (int y = 0; y + ratio <= scaled.height(); y += ratio) {
      for (int x = 0; x + ratio <= scaled.width(); x += ratio) {
        const QRgb first = At(scaled, x, y);
        bool mixed = false;
        for (int dy = 0; dy < ratio && !mixed; ++dy)
          for (int dx = 0; dx < ratio && !mixed; ++dx) mixed = At(scaled, x + dx, y + dy) != first;
        mixedBlocks += mixed ? 1 : 0;
      }
    }
    EXPECT_GT(mixedBlocks, 20) << "ratio " << ratio << ": the text looks like a scaled copy";
    // Same place and size in logical pixels, give or take a pixel of hinting.
    const QRect small = ink(one);
    const QRect big = ink(scaled);
    ASSERT_FALSE(small.isEmpty());
    EXPECT_NEAR(big.left() / double(ratio), small.left(), 1.0) << "ratio " << ratio;
    EXPECT_NEAR(big.top() / double(ratio), small.top(), 1.0) << "ratio " << ratio;
    EXPECT_NEAR(big.width() / double(ratio), small.width(), 2.0) << "ratio " << ratio;
    EXPECT_NEAR(big.height() / double(ratio), small.height(), 2.0) << "ratio " << ratio;
  }
}

TEST(RatioDriver, SurfacesMadeBeforeARatioChangeTakeItAtTheirNextDrawing) {
  vclqt::QtGraphicsDriver driver;
  EXPECT_EQ(driver.devicePixelRatio(), 1);
  std::unique_ptr<vcl::TCanvasDevice> bitmap = driver.CreateBitmapDevice();
  std::unique_ptr<vclqt::QtRasterDevice> screen = driver.createDevice();
  bitmap->SetSize(70, 40);
  screen->SetSize(70, 40);
  vcl::TCanvas canvas(bitmap.get());
  canvas.Brush().Color = vcl::clBlack;

  driver.setDevicePixelRatio(2);
  canvas.Rectangle(10, 10, 20, 20);
  auto& raster = static_cast<vclqt::QtRasterDevice&>(*bitmap);
  EXPECT_EQ(raster.DevicePixelRatio(), 2);
  EXPECT_EQ(raster.Image().size(), QSize(140, 80));
  // The copy to the screen is exact: both took the ratio.
  vcl::TCanvas screenCanvas(screen.get());
  vcl::BitBlt(screenCanvas, 0, 0, 70, 40, canvas, 0, 0, vcl::SRCCOPY);
  EXPECT_EQ(screen->Image().size(), QSize(140, 80));
  EXPECT_EQ(At(screen->Image(), 20, 20), kBlack);
  EXPECT_EQ(At(screen->Image(), 39, 39), kBlack);
  EXPECT_NE(At(screen->Image(), 40, 40), kBlack);
  // A surface made now starts at the driver's ratio.
  EXPECT_EQ(driver.createDevice()->DevicePixelRatio(), 2);

  EXPECT_THROW(driver.setDevicePixelRatio(0), vcl::Exception);
  EXPECT_THROW(driver.setDevicePixelRatio(100), vcl::Exception);
  EXPECT_EQ(driver.devicePixelRatio(), 2);
}

// A copy between surfaces of different ratios is scaled; a block that lies
// partly outside either surface copies the part inside both, from the same
// place, and one anywhere far out in the 32-bit range copies nothing.
TEST(RatioDriver, CopiesBetweenRatiosTakeThePartInsideBothSurfaces) {
  const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
  vclqt::QtRasterDevice source(20, 20);  // ratio 1: red left of x = 5, blue from there
  source.Fill(QColor(blue));
  vcl::TCanvas sourceCanvas(&source);
  sourceCanvas.Pen().Style = vcl::TPenStyle::psClear;
  sourceCanvas.Brush().Color = 0x0000FF;
  sourceCanvas.Rectangle(0, 0, 5, 20);
  ASSERT_EQ(At(source.Image(), 4, 0), red);
  ASSERT_EQ(At(source.Image(), 5, 0), blue);

  const vcl::Integer far = std::numeric_limits<vcl::Integer>::max() - 8;
  const vcl::Integer nearMin = std::numeric_limits<vcl::Integer>::min();
  const struct {
    vcl::Integer x, y, w, h, sx, sy;
    int blueUpTo;  // device pixels [0, blueUpTo)^2 of the target turn blue
  } cases[] = {
      {-5, -5, 10, 10, 0, 0, 10},  // the target's part: source from (5, 5), all blue
      {0, 0, 4, 4, 6, 6, 8},
      {far, far, 30, 30, 0, 0, 0},
      {0, 0, 30, 30, far, far, 0},
      {nearMin, nearMin, std::numeric_limits<vcl::Integer>::max(), 10, 0, 0, 0},
      {-far, 0, std::numeric_limits<vcl::Integer>::max(), 4, 0, 0, 0},
  };
  for (const auto& c : cases) {
    vclqt::QtRasterDevice target(20, 20);
    target.SetDevicePixelRatio(2);
    target.CopyRect(c.x, c.y, c.w, c.h, source, c.sx, c.sy);
    const QImage& image = target.Image();
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const bool inside = x < c.blueUpTo && y < c.blueUpTo;
        if (At(image, x, y) != (inside ? blue : white)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << "block at " << c.x << "," << c.y << " from " << c.sx << "," << c.sy;
  }
}

// A rectangle whose edges lie far outside the surface covers it wholly with
// its brush at every ratio: its outline stays outside, also below a ratio
// of 1, where a logical pixel may cover no device pixel.
TEST(RatioDriver, ARectangleBeyondTheSurfaceFillsItAtEveryRatio) {
  const QRgb green = qRgb(0, 200, 0);
  for (const qreal ratio : {0.25, 0.5, 0.75, 1.0, 1.5, 2.0}) {
    for (const auto style : {vcl::TPenStyle::psSolid, vcl::TPenStyle::psDash}) {
      for (const vcl::Integer width : {1, 3}) {
        vclqt::QtRasterDevice device(24, 24);
        device.SetDevicePixelRatio(ratio);
        vcl::TCanvas canvas(&device);
        canvas.Pen().Style = style;
        canvas.Pen().Width = width;
        canvas.Brush().Color = 0x00C800;
        canvas.Rectangle(-40, -40, 100, 100);
        const QImage& image = device.Image();
        int other = 0;
        for (int y = 0; y < image.height(); ++y) {
          for (int x = 0; x < image.width(); ++x) other += At(image, x, y) != green;
        }
        EXPECT_EQ(other, 0) << "ratio " << ratio << ", style " << static_cast<int>(style)
                            << ", width " << width;
      }
    }
  }
}

}  // namespace
