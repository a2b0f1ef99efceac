// SPDX-License-Identifier: MIT
// Pixel rules of the Qt raster driver: what each canvas primitive puts on a
// QImage, exactly, for everything but the glyphs themselves.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hebdora/qt/driver/QtImageHost.h"
#include "hebdora/qt/driver/QtPainterDevice.h"
#include "hebdora/qt/driver/QtRasterDevice.h"
#include "support/RecordingCanvas.h"

namespace {

using vcl::TBrushStyle;
using vcl::TPenStyle;

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kPen = qRgb(0x10, 0x20, 0x30);
const QRgb kBrush = qRgb(0xC0, 0x80, 0x40);
constexpr vcl::TColor kPenColor = 0x302010;    // 0x00BBGGRR of kPen
constexpr vcl::TColor kBrushColor = 0x4080C0;  // of kBrush

// A small white surface with a canvas whose pen and brush have distinct colours.
class RasterTest : public ::testing::Test {
 protected:
  RasterTest() : device(24, 20), canvas(&device) {
    canvas.Pen().Color = kPenColor;
    canvas.Brush().Color = kBrushColor;
    canvas.Font().Color = vcl::clBlack;
  }

  QRgb At(int x, int y) { return device.Image().pixel(x, y) | 0xFF000000u; }

  // Every pixel of the image, checked against expected(x, y).
  template <typename F>
  void ExpectImage(F expected, const std::string& what) {
    const QImage& image = device.Image();
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QRgb want = expected(x, y);
        const QRgb got = image.pixel(x, y) | 0xFF000000u;
        if (got != want && ++wrong <= 5) {
          ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << std::hex << got
                        << ", expected " << want;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << what;
  }

  // Bounding box of the pixels that differ from white; empty when none.
  QRect Ink() {
    const QImage& image = device.Image();
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if ((image.pixel(x, y) | 0xFF000000u) != kWhite) box |= QRect(x, y, 1, 1);
      }
    }
    return box;
  }

  vclqt::QtRasterDevice device;
  vcl::TCanvas canvas;
};

// ---- Rectangle ------------------------------------------------------------------

TEST_F(RasterTest, RectangleCoversLeftToRightMinusOneWithOutlineOnOutermostPixels) {
  struct Case {
    TPenStyle pen;
    TBrushStyle brush;
  } cases[] = {{TPenStyle::psSolid, TBrushStyle::bsSolid},
               {TPenStyle::psClear, TBrushStyle::bsSolid},
               {TPenStyle::psSolid, TBrushStyle::bsClear},
               {TPenStyle::psClear, TBrushStyle::bsClear}};
  for (const Case& c : cases) {
    device.Fill(Qt::white);
    canvas.Pen().Style = c.pen;
    canvas.Brush().Style = c.brush;
    canvas.Rectangle(3, 4, 11, 9);  // pixels 3..10 x 4..8
    ExpectImage(
        [&](int x, int y) {
          if (x < 3 || x > 10 || y < 4 || y > 8) return kWhite;
          const bool edge = x == 3 || x == 10 || y == 4 || y == 8;
          if (edge && c.pen == TPenStyle::psSolid) return kPen;
          return c.brush == TBrushStyle::bsSolid ? kBrush : kWhite;
        },
        "pen " + std::to_string(int(c.pen)) + " brush " + std::to_string(int(c.brush)));
  }
}

TEST_F(RasterTest, TinyRectanglesAreAllOutline) {
  canvas.Rectangle(2, 2, 3, 3);   // one pixel
  canvas.Rectangle(5, 5, 7, 7);   // two by two
  canvas.Rectangle(9, 2, 10, 8);  // one pixel wide
  ExpectImage(
      [](int x, int y) {
        const bool in = (x == 2 && y == 2) || (x >= 5 && x <= 6 && y >= 5 && y <= 6) ||
                        (x == 9 && y >= 2 && y <= 7);
        return in ? kPen : kWhite;
      },
      "tiny rectangles");
}

TEST_F(RasterTest, DegenerateRectanglesDrawNothing) {
  const vcl::TRect cases[] = {
      {5, 5, 5, 9}, {5, 5, 9, 5}, {9, 5, 5, 9}, {5, 9, 9, 5}, {INT_MAX, 0, INT_MIN, 10},
      {0, 0, 0, 0}};
  bool changed = false;
  device.SetChangedCallback([&](const QRect&) { changed = true; });
  for (const vcl::TRect& r : cases) {
    canvas.Rectangle(r);
    vcl::TRect rect = r;
    canvas.TextRect(rect, r.Left, r.Top, "W");
  }
  EXPECT_TRUE(Ink().isEmpty());
  EXPECT_FALSE(changed);
}

TEST_F(RasterTest, RectanglesFarOutsideTheImageAreClippedWithoutOverflow) {
  // The outline of the huge rectangle lies outside the image; only the fill shows.
  canvas.Rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  ExpectImage([](int, int) { return kBrush; }, "huge rectangle");
  device.Fill(Qt::white);
  canvas.Rectangle(-100, 2, 6, INT_MAX);  // right edge at x = 5 visible
  ExpectImage(
      [](int x, int y) {
        if (x > 5 || y < 2) return kWhite;
        return (x == 5 || y == 2) ? kPen : kBrush;
      },
      "half outside");
}

TEST_F(RasterTest, RectangleReportsTheChangedAreaClippedToTheImage) {
  std::vector<QRect> changes;
  device.SetChangedCallback([&](const QRect& r) { changes.push_back(r); });
  canvas.Rectangle(3, 4, 11, 9);
  canvas.Rectangle(20, 15, 40, 40);
  canvas.Rectangle(100, 100, 120, 120);  // entirely outside: no report
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0], QRect(3, 4, 8, 5));
  EXPECT_EQ(changes[1], QRect(20, 15, 4, 5));
}

TEST_F(RasterTest, PenWidthAndModeApplyToRectangles) {
  canvas.Pen().Width = 2;
  canvas.Rectangle(2, 2, 10, 9);  // 2-pixel outline inside 2..9 x 2..8
  ExpectImage(
      [](int x, int y) {
        if (x < 2 || x > 9 || y < 2 || y > 8) return kWhite;
        return (x < 4 || x > 7 || y < 4 || y > 6) ? kPen : kBrush;
      },
      "width 2");

  canvas.Pen().Width = 1;
  device.Fill(Qt::white);
  canvas.Pen().Mode = vcl::TPenMode::pmNot;  // inverts whatever is there
  canvas.Rectangle(2, 2, 6, 6);
  EXPECT_EQ(At(2, 2), qRgb(0, 0, 0));
  EXPECT_EQ(At(3, 3), qRgb(0, 0, 0));
  canvas.Rectangle(2, 2, 6, 6);  // twice: back to white
  EXPECT_EQ(At(3, 3), kWhite);
  canvas.Pen().Mode = vcl::TPenMode::pmXor;
  canvas.Rectangle(2, 2, 6, 6);
  EXPECT_EQ(At(2, 2), (kWhite ^ kPen) | 0xFF000000u);
  EXPECT_EQ(At(3, 3), (kWhite ^ kBrush) | 0xFF000000u);
  canvas.Pen().Mode = vcl::TPenMode::pmCopy;
  canvas.Rectangle(12, 2, 16, 6);  // the mode does not stick to later drawing
  EXPECT_EQ(At(13, 3), kBrush);
}

TEST_F(RasterTest, InvertingRectanglesTouchEachPixelOnce) {
  // pmNot turns every pixel of the area black on white; a pixel reached by two
  // parts of the outline would be inverted back to white.
  struct Case {
    vcl::TRect r;
    vcl::Integer penWidth;
  } cases[] = {
      {{2, 2, 3, 3}, 1},    // one pixel
      {{9, 2, 10, 8}, 1},   // one pixel wide
      {{2, 12, 9, 13}, 1},  // one pixel high
      {{2, 2, 5, 5}, 2},    // 3 x 3, outline of 2
      {{8, 2, 11, 9}, 2},   // 3 x 7, outline of 2
      {{12, 2, 22, 7}, 3},  // 10 x 5, outline of 3
  };
  canvas.Pen().Mode = vcl::TPenMode::pmNot;
  for (const Case& c : cases) {
    device.Fill(Qt::white);
    canvas.Pen().Width = c.penWidth;
    canvas.Rectangle(c.r);
    ExpectImage(
        [&](int x, int y) {
          const bool in = x >= c.r.Left && x < c.r.Right && y >= c.r.Top && y < c.r.Bottom;
          return in ? qRgb(0, 0, 0) : kWhite;
        },
        "rectangle " + std::to_string(c.r.Left) + "," + std::to_string(c.r.Top) + " pen " +
            std::to_string(c.penWidth));
  }
}

// ---- Lines ------------------------------------------------------------------------

TEST_F(RasterTest, LineDrawsFromTheStartAndLeavesOutTheEndPoint) {
  struct Case {
    vcl::TPoint from, to;
  } cases[] = {
      {{2, 5}, {12, 5}}, {{12, 7}, {2, 7}},  {{4, 1}, {4, 15}},
      {{6, 15}, {6, 1}}, {{1, 1}, {11, 11}}, {{11, 11}, {1, 1}},
      {{1, 2}, {15, 7}}, {{15, 12}, {3, 3}}, {{20, 2}, {14, 17}},
  };
  for (const Case& c : cases) {
    device.Fill(Qt::white);
    canvas.MoveTo(c.from.X, c.from.Y);
    canvas.LineTo(c.to.X, c.to.Y);
    const std::string what = "line (" + std::to_string(c.from.X) + "," + std::to_string(c.from.Y) +
                             ") to (" + std::to_string(c.to.X) + "," + std::to_string(c.to.Y) + ")";
    EXPECT_EQ(At(c.from.X, c.from.Y), kPen) << what << ": start";
    EXPECT_EQ(At(c.to.X, c.to.Y), kWhite) << what << ": end";
    int drawn = 0;
    const QImage& image = device.Image();
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if ((image.pixel(x, y) | 0xFF000000u) == kWhite) continue;
        EXPECT_EQ(image.pixel(x, y) | 0xFF000000u, kPen) << what << " at " << x << "," << y;
        ++drawn;
      }
    }
    // One pixel per step of the longer axis, the end point excluded.
    EXPECT_EQ(drawn, std::max(std::abs(c.to.X - c.from.X), std::abs(c.to.Y - c.from.Y))) << what;
    EXPECT_EQ(canvas.PenPos(), c.to);
  }
}

TEST_F(RasterTest, DashedAndDottedLinesFollowTheirPattern) {
  device.SetSize(60, 4);
  struct Case {
    TPenStyle style;
    int on, period;
  } cases[] = {{TPenStyle::psDash, 18, 24}, {TPenStyle::psDot, 3, 6}};
  for (const Case& c : cases) {
    device.Fill(Qt::white);
    canvas.Pen().Style = c.style;
    canvas.MoveTo(0, 1);
    canvas.LineTo(60, 1);
    for (int x = 0; x < 60; ++x) {
      EXPECT_EQ(At(x, 1), x % c.period < c.on ? kPen : kWhite) << int(c.style) << " at " << x;
    }
  }
}

// A dashed or dotted outline counts its pattern from its own corner along
// each edge, also when that corner lies far outside the image.
TEST_F(RasterTest, DottedOutlinesCountTheirPatternFromTheirOwnCorner) {
  device.SetSize(60, 10);
  canvas.Brush().Style = TBrushStyle::bsClear;
  struct Style {
    TPenStyle style;
    int on, period;
  } styles[] = {{TPenStyle::psDash, 18, 24}, {TPenStyle::psDot, 3, 6}};
  for (const Style& st : styles) {
    for (const int left : {-1000003, -2147483647, -7, -1, 0, 5}) {
      device.Fill(Qt::white);
      canvas.Pen().Style = st.style;
      canvas.Rectangle(left, 2, 50, 8);
      // The top edge runs from (left, 2) to (48, 2); the right edge from (49, 2) down.
      for (int x = std::max(left, 0); x < 49; ++x) {
        const long long step = static_cast<long long>(x) - left;
        EXPECT_EQ(At(x, 2), step % st.period < st.on ? kPen : kWhite)
            << int(st.style) << " from " << left << " at " << x;
      }
      for (int y = 2; y < 7; ++y) {
        EXPECT_EQ(At(49, y), (y - 2) % st.period < st.on ? kPen : kWhite)
            << int(st.style) << " from " << left << " at the right, y " << y;
      }
    }
  }
}

TEST_F(RasterTest, LinesWithClearPenOrFarAwayEndsAreSafe) {
  canvas.Pen().Style = TPenStyle::psClear;
  canvas.MoveTo(0, 5);
  canvas.LineTo(20, 5);
  EXPECT_TRUE(Ink().isEmpty());
  canvas.Pen().Style = TPenStyle::psSolid;
  canvas.MoveTo(INT_MIN, 3);
  canvas.LineTo(INT_MAX, 3);
  canvas.MoveTo(INT_MIN, INT_MIN);
  canvas.LineTo(INT_MAX, INT_MAX);
  EXPECT_EQ(At(0, 3), kPen);
  EXPECT_EQ(At(23, 3), kPen);
  EXPECT_EQ(At(10, 10), kPen);
}

// ---- Text -------------------------------------------------------------------------

TEST_F(RasterTest, TextOutPutsTheTopLeftOfItsCellAtTheGivenPointOnABrushBackground) {
  device.SetSize(120, 40);
  device.Fill(Qt::white);
  canvas.Font().Size = 12;
  const QFontMetrics fm(vclqt::ToQFont(canvas.Font()));
  const int w = fm.horizontalAdvance(QStringLiteral("Hx"));
  const int h = fm.height();
  const int x0 = 7, y0 = 5;
  canvas.TextOut(x0, y0, "Hx");
  const QRect cell(x0, y0, w, h);
  EXPECT_EQ(Ink(), cell);
  // Corners of the cell carry the brush; the ink of the text lies inside it,
  // the baseline of H at y + ascent.
  EXPECT_EQ(At(cell.left(), cell.top()), kBrush);
  EXPECT_EQ(At(cell.right(), cell.bottom()), kBrush);
  int lowestInk = -1;
  for (int y = cell.top(); y <= cell.bottom(); ++y) {
    for (int x = cell.left(); x < cell.left() + w / 2; ++x) {
      if (qGray(At(x, y)) < 60) lowestInk = y;
    }
  }
  EXPECT_EQ(lowestInk, y0 + fm.ascent() - 1);

  // A clear brush leaves the background alone.
  device.Fill(Qt::white);
  canvas.Brush().Style = TBrushStyle::bsClear;
  canvas.TextOut(x0, y0, "Hx");
  const QRect ink = Ink();
  EXPECT_TRUE(cell.contains(ink)) << "ink outside the cell";
  EXPECT_LT(ink.height(), h);
  EXPECT_EQ(At(cell.left(), cell.top()), kWhite);
}

TEST_F(RasterTest, TextOutDrawsInTheFontColourAndAcceptsUtf8) {
  device.SetSize(120, 40);
  device.Fill(Qt::white);
  canvas.Font().Size = 14;
  canvas.Font().Color = vcl::clRed;
  canvas.Brush().Style = TBrushStyle::bsClear;
  canvas.TextOut(2, 2, "\xC3\x84rger");  // "Ärger"
  // The ink spans the advance of the decoded text, not of its five bytes as Latin-1.
  const QFontMetrics fm(vclqt::ToQFont(canvas.Font()));
  EXPECT_NEAR(Ink().right(), 2 + fm.horizontalAdvance(QStringLiteral("\u00C4rger")), 2);
  bool red = false;
  const QImage& image = device.Image();
  for (int y = 0; y < image.height() && !red; ++y) {
    for (int x = 0; x < image.width() && !red; ++x) red = image.pixel(x, y) == qRgb(255, 0, 0);
  }
  EXPECT_TRUE(red);
}

// The driver keeps glyph layouts of texts it has drawn; whichever way a text
// is drawn, first time or again, decorated or not, its pixels are those of
// QPainter::drawText on the baseline at y + ascent.
TEST_F(RasterTest, TextPixelsEqualQPainterDrawTextFirstTimeAndAgain) {
  struct Case {
    vcl::Integer points;
    vcl::TFontStyles style;
    const char* text;
  } cases[] = {
      {7, 0, "10:00-11:30"},
      {8, 0, "Sun   2/27/2000"},
      {9, vcl::fsBold, "Review"},
      {12, vcl::fsItalic, "gjpqy WW"},
      {24, 0, "\xC3\x84rger"},
      {10, vcl::fsUnderline, "Under"},
      {10, vcl::fsStrikeOut, "Struck"},
      {10, 0, "tab\there"},
      // Letters of a fallback font, which a kept layout would place otherwise.
      {10, 0, "\xC3\x84rger \xE6\x97\xA5\xE6\x9C\xAC"},
      {9, vcl::fsBold | vcl::fsItalic, "\xE6\x97\xA5 ok"},
  };
  device.SetSize(160, 50);
  canvas.Brush().Style = TBrushStyle::bsClear;
  for (const Case& c : cases) {
    canvas.Font().Size = c.points;
    canvas.Font().Style = c.style;
    const QFont font = vclqt::ToQFont(canvas.Font());
    QImage expected(160, 50, QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
      QPainter p(&expected);
      p.setFont(font);
      p.setPen(Qt::black);
      p.drawText(QPoint(6, 4 + QFontMetrics(font).ascent()), QString::fromUtf8(c.text));
    }
    for (int round = 0; round < 2; ++round) {
      device.Fill(Qt::white);
      canvas.TextOut(6, 4, c.text);
      EXPECT_TRUE(device.Image() == expected)
          << c.text << " at " << c.points << " pt, round " << round;
      device.Fill(Qt::white);
      canvas.TextRect(vcl::Rect(0, 0, 160, 50), 6, 4, c.text);
      EXPECT_TRUE(device.Image() == expected) << c.text << " in TextRect, round " << round;
    }
  }
}

TEST_F(RasterTest, TextRectFillsTheRectAndClipsTheTextToIt) {
  device.SetSize(60, 30);
  device.Fill(Qt::white);
  canvas.Font().Size = 12;
  const vcl::TRect r{5, 4, 30, 14};
  // The text starts left of and above the rect and runs far beyond it.
  canvas.TextRect(r, 2, 0, "WWWWWWWWWWWW");
  EXPECT_EQ(Ink(), QRect(5, 4, 25, 10));
  bool dark = false;
  for (int y = 4; y < 14; ++y) {
    for (int x = 5; x < 30; ++x) dark = dark || qGray(At(x, y)) < 60;
  }
  EXPECT_TRUE(dark) << "no text inside the rect";

  // With a clear brush only the (clipped) text is drawn.
  device.Fill(Qt::white);
  canvas.Brush().Style = TBrushStyle::bsClear;
  canvas.TextRect(r, 2, 0, "WWWWWWWWWWWW");
  const QRect ink = Ink();
  EXPECT_FALSE(ink.isEmpty());
  EXPECT_TRUE(QRect(5, 4, 25, 10).contains(ink));
  EXPECT_NE(At(5, 4), kBrush);
}

TEST_F(RasterTest, FontSizeIsInPointsAt96Dpi) {
  struct Case {
    vcl::Integer points;
    int pixels;
  } cases[] = {{7, 9},   {8, 11},   {9, 12}, {10, 13},        {12, 16},
               {24, 32}, {-12, 16}, {0, 11}, {INT_MAX, 1000}, {INT_MIN, 1000}};
  for (const Case& c : cases) {
    EXPECT_EQ(vclqt::PixelSizeForPoints(c.points), c.pixels) << c.points << " pt";
  }
  vcl::TFont font;
  font.Size = 12;
  font.Style = vcl::fsBold | vcl::fsItalic | vcl::fsUnderline | vcl::fsStrikeOut;
  const QFont q = vclqt::ToQFont(font);
  EXPECT_EQ(q.pixelSize(), 16);
  EXPECT_EQ(q.family(), QStringLiteral("DejaVu Sans"));
  EXPECT_TRUE(q.bold() && q.italic() && q.underline() && q.strikeOut());

  // On the image, the capital H of a 24-point font is 32 px * 0.729 (DejaVu
  // Sans cap height) = 23 rows tall: the size reaches the pixels at 96 dpi.
  device.SetSize(80, 60);
  device.Fill(Qt::white);
  canvas.Brush().Style = TBrushStyle::bsClear;
  canvas.Font().Size = 24;
  canvas.TextOut(4, 4, "H");
  EXPECT_NEAR(Ink().height(), 23, 1);
}

// ---- Copy -------------------------------------------------------------------------

// Paints every pixel of the device a different colour, with 1 x 1 rectangles.
void PaintPattern(vclqt::QtRasterDevice& d, int seed) {
  vcl::TCanvas c(&d);
  for (int y = 0; y < d.Height(); ++y) {
    for (int x = 0; x < d.Width(); ++x) {
      c.Pen().Color =
          static_cast<vcl::TColor>((x * 0x0B0503 + y * 0x030B07 + seed * 0x112233) & 0xFFFFFF);
      c.Rectangle(x, y, x + 1, y + 1);
    }
  }
}

TEST_F(RasterTest, CopyRectCopiesPixelsUnchangedClippedToBothImages) {
  struct Case {
    int x, y, w, h, sx, sy;
  } cases[] = {
      {0, 0, 24, 20, 0, 0},                        // whole image
      {3, 2, 8, 5, 10, 9},                         // a block inside
      {-4, 3, 10, 6, 0, 0},                        // destination left of the image
      {18, 15, 20, 20, 0, 0},                      // destination past the right and bottom
      {2, 2, 10, 10, -5, -3},                      // source above and left of its image
      {2, 2, 30, 30, 20, 14},                      // source past its right and bottom
      {0, 0, INT_MAX, INT_MAX, INT_MIN, INT_MIN},  // no overflow
      {INT_MAX, 0, INT_MAX, 5, 0, 0},
  };
  vclqt::QtRasterDevice source(30, 25);
  PaintPattern(source, 1);
  const QImage src = source.Image();
  for (const Case& c : cases) {
    device.Fill(Qt::white);
    std::vector<QRect> changes;
    device.SetChangedCallback([&](const QRect& r) { changes.push_back(r); });
    canvas.Pen().Color = vcl::clRed;  // the copy takes nothing from the canvas
    vcl::TCanvas from(&source);
    vcl::BitBlt(canvas, c.x, c.y, c.w, c.h, from, c.sx, c.sy, vcl::SRCCOPY);
    const std::string what = "copy " + std::to_string(c.x) + "," + std::to_string(c.y) + " " +
                             std::to_string(c.w) + "x" + std::to_string(c.h) + " from " +
                             std::to_string(c.sx) + "," + std::to_string(c.sy);
    ExpectImage(
        [&](int x, int y) {
          const long long dx = x - static_cast<long long>(c.x);
          const long long dy = y - static_cast<long long>(c.y);
          if (dx < 0 || dy < 0 || dx >= c.w || dy >= c.h) return kWhite;
          const long long px = c.sx + dx, py = c.sy + dy;
          if (px < 0 || py < 0 || px >= src.width() || py >= src.height()) return kWhite;
          return src.pixel(static_cast<int>(px), static_cast<int>(py)) | 0xFF000000u;
        },
        what);
    if (!changes.empty()) {
      ASSERT_EQ(changes.size(), 1u) << what;
      EXPECT_TRUE(device.Image().rect().contains(changes[0])) << what;
    }
    device.SetChangedCallback({});
  }
}

TEST_F(RasterTest, CopyRectWithinOneImageHandlesOverlap) {
  PaintPattern(device, 2);
  const QImage before = device.Image().copy();
  device.CopyRect(3, 2, 15, 12, device, 0, 0);  // shifts right and down onto itself
  ExpectImage(
      [&](int x, int y) {
        if (x >= 3 && x < 18 && y >= 2 && y < 14) return before.pixel(x - 3, y - 2) | 0xFF000000u;
        return before.pixel(x, y) | 0xFF000000u;
      },
      "overlapping copy");
}

TEST_F(RasterTest, CopyRectFromAnotherKindOfSurfaceCopiesNothing) {
  hebdora::testing::RecordingDriver recording;
  auto other = recording.NewDevice();
  device.CopyRect(0, 0, 10, 10, *other, 0, 0);
  vclqt::QtRasterDevice empty;
  device.CopyRect(0, 0, 10, 10, empty, 0, 0);
  EXPECT_TRUE(Ink().isEmpty());
}

TEST_F(RasterTest, CopyFollowsPrimitivesDrawnBeforeIt) {
  // The source's pending painting must be finished before its pixels are read,
  // and the destination's before the copy lands on it.
  vclqt::QtRasterDevice source(24, 20);
  vcl::TCanvas from(&source);
  from.Brush().Color = kBrushColor;
  from.Rectangle(0, 0, 24, 20);
  canvas.Rectangle(0, 0, 24, 20);  // covered by the copy
  vcl::BitBlt(canvas, 0, 0, 24, 20, from, 0, 0, vcl::SRCCOPY);
  canvas.Brush().Color = vcl::clBlack;
  canvas.Pen().Style = TPenStyle::psClear;
  canvas.Rectangle(10, 10, 12, 12);    // drawn over the copy
  EXPECT_EQ(At(0, 0), qRgb(0, 0, 0));  // source outline (default pen: black)
  EXPECT_EQ(At(5, 5), kBrush);
  EXPECT_EQ(At(10, 10), qRgb(0, 0, 0));
}

// ---- Colours ----------------------------------------------------------------------

TEST_F(RasterTest, SystemColoursComeFromThePalette) {
  QPalette palette;
  struct Case {
    vcl::TColor color;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
  } cases[] = {
      {vcl::clWindow, QPalette::Active, QPalette::Base},
      {vcl::clWindowText, QPalette::Active, QPalette::Text},
      {vcl::clBtnFace, QPalette::Active, QPalette::Button},
      {vcl::clBtnText, QPalette::Active, QPalette::ButtonText},
      {vcl::clHighlight, QPalette::Active, QPalette::Highlight},
      {vcl::clHighlightText, QPalette::Active, QPalette::HighlightedText},
      {vcl::clInfoBk, QPalette::Active, QPalette::ToolTipBase},
      {vcl::clInfoText, QPalette::Active, QPalette::ToolTipText},
      {vcl::clGrayText, QPalette::Disabled, QPalette::Text},
  };
  int i = 0;
  for (const Case& c : cases) {
    palette.setColor(c.group, c.role, QColor(10 + i, 100 + 2 * i, 200 - 3 * i));
    ++i;
  }
  device.SetPalette(palette);
  canvas.Pen().Style = TPenStyle::psClear;
  for (const Case& c : cases) {
    canvas.Brush().Color = c.color;
    canvas.Rectangle(0, 0, 4, 4);
    EXPECT_EQ(At(1, 1), palette.color(c.group, c.role).rgb()) << std::hex << c.color;
    EXPECT_EQ(vclqt::ResolveColor(c.color, palette), palette.color(c.group, c.role));
  }

  // Without a palette of its own the device follows the application's, also
  // when that changes between paints.
  device.ClearPalette();
  const QPalette saved = QGuiApplication::palette();
  QPalette app = saved;
  app.setColor(QPalette::Base, QColor(1, 2, 3));
  QGuiApplication::setPalette(app);
  canvas.Brush().Color = vcl::clWindow;
  canvas.Rectangle(0, 0, 4, 4);
  EXPECT_EQ(At(1, 1), qRgb(1, 2, 3));
  app.setColor(QPalette::Base, QColor(4, 5, 6));
  QGuiApplication::setPalette(app);
  canvas.Rectangle(0, 0, 4, 4);
  EXPECT_EQ(At(1, 1), qRgb(4, 5, 6));
  QGuiApplication::setPalette(saved);
}

// Colours are opaque (the image has no alpha channel): a palette's
// translucent text colour is drawn as its opaque colour on every path of
// the text, the ready pixels of an opaque text included, and by the painter
// device.
TEST_F(RasterTest, TranslucentPaletteTextColoursAreDrawnOpaqueOnEveryPath) {
  const char* const text = "Review";
  const auto draw = [&](vcl::TCanvasDevice& surface, int path) {
    vcl::TCanvas c(&surface);
    c.Font().Color = vcl::clWindowText;
    c.Font().Size = 12;
    c.Pen().Style = TPenStyle::psClear;
    c.Brush().Color = kBrushColor;
    switch (path) {
      case 0:  // the background, then the text without a brush
        c.Rectangle(0, 0, 120, 30);
        c.Brush().Style = TBrushStyle::bsClear;
        c.TextOut(4, 6, text);
        break;
      case 1:  // on its brush
        c.Rectangle(0, 0, 120, 30);
        c.TextOut(4, 6, text);
        break;
      default:  // over its rectangle's fill
        c.TextRect(vcl::Rect(0, 0, 120, 30), 4, 6, text);
        break;
    }
  };
  QPalette opaque, translucent;
  opaque.setColor(QPalette::Active, QPalette::Text, QColor(200, 0, 0));
  translucent.setColor(QPalette::Active, QPalette::Text, QColor(200, 0, 0, 96));
  device.SetSize(120, 30);
  device.SetPalette(opaque);
  draw(device, 0);
  const QImage want = device.Image().copy();
  device.SetPalette(translucent);
  for (int path = 0; path < 3; ++path) {
    for (int round = 0; round < 2; ++round) {  // the second time from ready pixels
      device.Fill(Qt::white);
      draw(device, path);
      EXPECT_TRUE(device.Image() == want) << "path " << path << ", round " << round;
    }
    QImage image(120, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    {
      vclqt::QtPainterDevice surface(painter, 120, 30);
      surface.SetPalette(translucent);
      draw(surface, path);
    }
    painter.end();
    EXPECT_TRUE(image == want) << "path " << path << " on the painter device";
  }
}

// A fill of the last plain fill's colour inside it repaints only what was
// drawn there since (by anything but another plain fill, which becomes the
// last fill); whatever that drawing was, the refill leaves none of it.
TEST_F(RasterTest, ARefillOfTheLastFillsColourCoversWhateverWasDrawnInIt) {
  vclqt::QtRasterDevice other(24, 20);
  vcl::TCanvas otherCanvas(&other);
  otherCanvas.Brush().Color = vcl::clRed;
  otherCanvas.Rectangle(0, 0, 24, 20);
  std::string longText;
  while (longText.size() <= 1100) longText += "Planning ";
  struct Case {
    const char* name;
    std::function<void()> draw;
  } cases[] = {
      {"text on no brush",
       [&] {
         canvas.Brush().Style = TBrushStyle::bsClear;
         canvas.TextOut(3, 3, "Wg");
       }},
      {"text on its brush", [&] { canvas.TextOut(3, 3, "Wg"); }},
      {"text rect", [&] { canvas.TextRect(vcl::Rect(2, 2, 20, 16), 3, 3, "Wg"); }},
      {"put-off text, drawn when read",
       [&] {
         canvas.TextRect(vcl::Rect(2, 2, 20, 16), 3, 3, longText);
         device.Image();
       }},
      {"xor",
       [&] {
         canvas.Pen().Mode = vcl::TPenMode::pmXor;
         canvas.Rectangle(2, 2, 20, 16);
       }},
      {"copy from another surface", [&] { device.CopyRect(4, 4, 10, 10, other, 0, 0); }},
      {"copy within the surface",
       [&] {
         canvas.Pen().Mode = vcl::TPenMode::pmNot;
         canvas.Rectangle(0, 0, 3, 3);
         device.CopyRect(8, 8, 3, 3, device, 0, 0);
       }},
  };
  for (const Case& c : cases) {
    device.Fill(Qt::white);
    canvas.Pen().Style = TPenStyle::psClear;
    canvas.Brush().Style = TBrushStyle::bsSolid;
    canvas.Brush().Color = kBrushColor;
    canvas.Rectangle(0, 0, 24, 20);
    canvas.Pen().Style = TPenStyle::psSolid;
    c.draw();
    canvas.Pen().Style = TPenStyle::psClear;
    canvas.Pen().Mode = vcl::TPenMode::pmCopy;
    canvas.Brush().Style = TBrushStyle::bsSolid;
    canvas.Brush().Color = kBrushColor;
    canvas.Rectangle(0, 0, 24, 20);
    ExpectImage([](int, int) { return kBrush; }, c.name);
  }
}

TEST_F(RasterTest, PlainColoursAreBlueGreenRed) {
  EXPECT_EQ(vclqt::ResolveColor(0x00332211u), QColor(0x11, 0x22, 0x33));
  EXPECT_EQ(vclqt::ResolveColor(vcl::clRed), QColor(255, 0, 0));
  EXPECT_EQ(vclqt::ResolveColor(vcl::clNavy), QColor(0, 0, 128));
}

// ---- Surface ----------------------------------------------------------------------

TEST(RasterDeviceSize, ImageIsRgb32At96DpiAndResizes) {
  vclqt::QtRasterDevice d;
  EXPECT_TRUE(d.Image().isNull());
  d.SetSize(30, 10);
  EXPECT_EQ(d.Image().format(), QImage::Format_RGB32);
  EXPECT_EQ(d.Image().size(), QSize(30, 10));
  EXPECT_EQ(d.Image().dotsPerMeterX(), 3780);
  EXPECT_EQ(d.Image().dotsPerMeterY(), 3780);
  vcl::TCanvas c(&d);
  c.Rectangle(0, 0, 5, 5);
  d.SetSize(0, 0);
  EXPECT_EQ(d.Image().size(), QSize(0, 0));
  // Drawing on an empty surface goes nowhere.
  c.Rectangle(0, 0, 5, 5);
  c.TextOut(0, 0, "x");
  c.TextRect(vcl::Rect(0, 0, 5, 5), 0, 0, "x");
  c.MoveTo(0, 0);
  c.LineTo(5, 5);
  d.SetSize(-3, 7);
  EXPECT_EQ(d.Width(), 0);
  d.SetSize(8, 6);
  EXPECT_EQ(d.Image().size(), QSize(8, 6));
}

TEST(RasterDeviceSize, ImageHostScreenFollowsTheBoundControl) {
  vclqt::QtImageHost host;
  vcl::TPaintBox box(nullptr);
  box.SetBounds(0, 0, 50, 30);
  host.bind(box);
  EXPECT_EQ(host.image().size(), QSize(50, 30));
  EXPECT_EQ(box.Canvas().Handle(), &host.screen());
  box.SetBounds(5, 5, 80, 20);
  EXPECT_EQ(host.image().size(), QSize(80, 20));
  // What the control draws on its canvas lands on the screen.
  box.Canvas().Brush().Color = vcl::clRed;
  box.Canvas().Rectangle(0, 0, 80, 20);
  EXPECT_EQ(host.image().pixel(40, 10) | 0xFF000000u, qRgb(255, 0, 0));
  box.Bind(nullptr);
}

TEST(RasterDeviceSize, ImageHostAndControlMayGoInEitherOrder) {
  {
    vcl::TPaintBox box(nullptr);
    {
      vclqt::QtImageHost host;
      host.bind(box);
    }
    EXPECT_EQ(box.Host(), nullptr);  // the host unbound it
    EXPECT_EQ(box.Canvas().Handle(), nullptr);
  }
  vclqt::QtImageHost host;
  {
    vcl::TPaintBox box(nullptr);
    host.bind(box);
  }
  // The destroyed control left the host; nothing dangles when the host goes
  // (the sanitizer build checks).
}

TEST(RasterDeviceSize, BitmapsOfTheDriverAreQtSurfaces) {
  auto previous = vcl::SetGraphicsDriver(std::make_shared<vclqt::QtGraphicsDriver>());
  {
    vcl::TBitmap bitmap;
    bitmap.SetWidth(40);
    bitmap.SetHeight(30);
    auto* surface = dynamic_cast<vclqt::QtRasterDevice*>(bitmap.Device());
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->Image().size(), QSize(40, 30));
  }
  vcl::SetGraphicsDriver(previous);
}

}  // namespace
