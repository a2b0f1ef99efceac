// SPDX-License-Identifier: MIT
// The week as PDF and SVG: the texts read back (SVG text elements, the PDF
// through pdftotext), the rectangles stand where the PNG of the raster driver
// has them, and exporting leaves the control as it was; the widget printed
// on a page.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDomDocument>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hebdora/qt/THebdoraWidget.h"
#include "hebdora/qt/WeekExport.h"
#include "hebdora/qt/driver/QtImageHost.h"
#include "hebdora/qt/driver/QtRasterDevice.h"
#include "vcl50/SysUtils.h"

namespace {

struct Appointment {
  int day;
  const char* start;
  const char* end;
  const char* text;
  const char* user;
};

// Overlapping boxes, one above the day, one past its end, a very short one
// and one of a user without a colour.
const Appointment kWeek[] = {
    {0, "10:00", "11:30", "Brunch", "ann"},    {1, "9:00", "10:30", "Review", "ann"},
    {1, "10:00", "12:00", "Budget", "bob"},    {2, "7:30", "9:00", "Early run", "carla"},
    {3, "14:00", "16:30", "Workshop", "dave"}, {4, "15:00", "18:00", "Release", "bob"},
    {5, "9:00", "9:10", "Standup", "carla"},   {6, "10:00", "12:00", "Market", "carla"},
};

QRgb Rgb(vcl::TColor c) { return vclqt::ResolveColor(c).rgb(); }

class WeekExport : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = vcl::SetGraphicsDriver(std::make_shared<vclqt::QtGraphicsDriver>());
    week = std::make_unique<hebdora::THebdora>(nullptr);
    week->SetBounds(0, 0, 700, 400);
    week->SetWeekDate(vcl::EncodeDate(2026, 12, 23));
    week->SetUserColor("ann", 0x90EE90);
    week->SetUserColor("bob", 0x7AA0FF);
    week->SetUserColor("carla", 0xDDA0DD);
    for (const Appointment& a : kWeek) week->SetTime(a.day, a.start, a.end, a.text, a.user, "");
    host.bind(*week);
    week->PaintControl();
    png = host.image().copy();
  }
  void TearDown() override {
    week.reset();
    vcl::SetGraphicsDriver(previous);
  }

  // Each drawn box as the raster paint left it: (x + 5, iTop) to
  // (x + c - 5, iBottom), cut to the picture.
  std::vector<QRect> Boxes() const {
    std::vector<QRect> boxes;
    for (const auto& entry : week->Times()->Entries()) {
      const auto* r = dynamic_cast<const hebdora::TApptTimes*>(entry.Object.get());
      const int x = vcl::StrToInt(entry.Text) * 100;
      boxes.push_back(
          QRect(QPoint(x + 5, r->iTop), QPoint(x + 94, r->iBottom - 1)).intersected(png.rect()));
    }
    return boxes;
  }

  std::shared_ptr<vcl::TGraphicsDriver> previous;
  vclqt::QtImageHost host;
  std::unique_ptr<hebdora::THebdora> week;
  QImage png;
};

struct SvgContent {
  std::vector<QString> texts;
  std::vector<std::pair<QRectF, QString>> rects;  // with their group's fill
};

void Collect(const QDomElement& e, const QString& fill, SvgContent& out) {
  for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
    const QString f = c.hasAttribute("fill") ? c.attribute("fill") : fill;
    if (c.tagName() == QLatin1String("text")) out.texts.push_back(c.text());
    if (c.tagName() == QLatin1String("rect")) {
      out.rects.emplace_back(
          QRectF(c.attribute("x").toDouble(), c.attribute("y").toDouble(),
                 c.attribute("width").toDouble(), c.attribute("height").toDouble()),
          f);
    }
    Collect(c, f, out);
  }
}

bool Contains(const std::vector<QString>& texts, const QString& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(WeekExport, SvgKeepsTheTextsAndPutsTheBoxesWhereThePngHasThem) {
  const QByteArray svg = hebdora::WeekToSvg(*week, QPalette(), QStringLiteral("week"));
  QDomDocument document;
  ASSERT_TRUE(document.setContent(svg));
  SvgContent content;
  Collect(document.documentElement(), QString(), content);

  for (const char* text : {"Sun   12/20/2026", "Wed   12/23/2026", "Sat   12/26/2026", "8:00",
                           "4:00", "Review", "Budget", "10:00-12:00", "Workshop", "Market"}) {
    EXPECT_TRUE(Contains(content.texts, QString::fromUtf8(text))) << text;
  }
  for (const QRect& box : Boxes()) {
    const QColor colour = QColor::fromRgb(png.pixel(box.topLeft()));
    bool found = false;
    for (const auto& [rect, fill] : content.rects) {
      found = found || (rect == QRectF(box) && QColor(fill) == colour);
    }
    EXPECT_TRUE(found) << "no " << colour.name().toStdString() << " rect at (" << box.x() << ", "
                       << box.y() << ") " << box.width() << " x " << box.height();
  }
  // Shapes are cut to the picture; the box that starts above the day too.
  for (const auto& r : content.rects) {
    EXPECT_TRUE(QRectF(0, 0, 700, 400).contains(r.first)) << r.first.x() << ", " << r.first.y();
  }
}

// Runs a poppler tool; an empty result when it cannot run.
std::optional<QByteArray> RunTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    return std::nullopt;
  }
  return process.readAllStandardOutput();
}

TEST_F(WeekExport, PdfTextReadsBackAndItsPixelsStandWhereThePngsDo) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString pdf = dir.filePath("week.pdf");
  {
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(hebdora::WeekToPdf(*week, QPalette(), QStringLiteral("week")));
  }
  const auto text = RunTool("pdftotext", {"-layout", pdf, "-"});
  ASSERT_TRUE(text) << "pdftotext (poppler-utils) did not run";
  for (const char* word : {"12/20/2026", "12/26/2026", "Review", "Budget", "Workshop", "Release",
                           "9:00-10:30", "Market"}) {
    EXPECT_TRUE(QString::fromUtf8(*text).contains(QString::fromUtf8(word))) << word;
  }

  // At 96 dpi without smoothing the page has the PNG's size and, away from
  // the glyphs, its pixels.
  ASSERT_TRUE(RunTool("pdftoppm", {"-r", "96", "-aa", "no", "-aaVector", "no", "-png",
                                   "-singlefile", pdf, dir.filePath("page")}));
  const QImage page = QImage(dir.filePath("page.png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(page.size(), png.size());
  for (const QRect& box : Boxes()) {
    for (const QPoint p :
         {box.topLeft(), box.bottomRight(), QPoint(box.left(), box.bottom()),
          QPoint(box.right() + 1, box.bottom()), QPoint(box.right() + 2, box.bottom() + 2)}) {
      if (!png.rect().contains(p)) continue;
      EXPECT_EQ(page.pixel(p) | 0xFF000000u, png.pixel(p) | 0xFF000000u) << p.x() << ", " << p.y();
    }
  }
  for (int x : {0, 99, 100, 350, 699}) {
    EXPECT_EQ(page.pixel(x, 14) | 0xFF000000u, Rgb(vcl::clBlack)) << "the rule at x " << x;
    EXPECT_EQ(page.pixel(x, 399) | 0xFF000000u, png.pixel(x, 399) | 0xFF000000u) << x;
  }
  EXPECT_EQ(page.pixel(50, 200) | 0xFF000000u, png.pixel(50, 200) | 0xFF000000u);
}

// The export paints a copy: the control keeps its extents, its dates and its
// events untouched, and a later paint of its own gives the same picture.
TEST_F(WeekExport, LeavesTheControlAsItWas) {
  int paints = 0;
  week->SetOnPaint([&](vcl::TObject*) { ++paints; });
  const std::vector<QRect> before = Boxes();
  const auto days = week->PaintedDays();
  hebdora::WeekToSvg(*week, QPalette(), QString());
  hebdora::WeekToPdf(*week, QPalette(), QString());
  EXPECT_EQ(paints, 0);
  EXPECT_EQ(Boxes(), before);
  EXPECT_EQ(week->PaintedDays(), days);
  EXPECT_EQ(week->Times()->Count(), static_cast<int>(std::size(kWeek)));
  week->PaintControl();
  EXPECT_TRUE(host.image() == png);
}

// RenderWeek fits the picture into any target, keeping its proportions.
TEST_F(WeekExport, FitsTheTargetByOneScaleCentredAtTheTop) {
  QImage image(460, 220, QImage::Format_RGB32);
  image.fill(Qt::red);
  {
    QPainter painter(&image);
    hebdora::RenderWeek(*week, painter, QRectF(5, 10, 450, 200), QPalette());
  }
  // The height allows half the size, the width more: 350 x 200 from (55, 10).
  const QRgb red = qRgb(255, 0, 0);
  EXPECT_EQ(image.pixel(54, 100), red);
  EXPECT_EQ(image.pixel(405, 100), red);
  EXPECT_EQ(image.pixel(100, 9), red);
  EXPECT_EQ(image.pixel(100, 210), red);
  EXPECT_NE(image.pixel(55, 10), red);
  EXPECT_NE(image.pixel(404, 209), red);
  for (const QRect& box : Boxes()) {
    const QPoint inside = box.center() / 2;
    EXPECT_EQ(image.pixel(inside + QPoint(55, 10)), png.pixel(inside * 2))
        << inside.x() << ", " << inside.y();
  }
}

TEST_F(WeekExport, RefusesWhatItCannotDraw) {
  QImage image(100, 100, QImage::Format_RGB32);
  QPainter painter(&image);
  week->SetDayStart("8:7x");
  EXPECT_THROW(hebdora::RenderWeek(*week, painter, QRectF(0, 0, 100, 100), QPalette()),
               vcl::EConvertError);
  week->SetDayStart("8:00");
  week->SetBounds(0, 0, 0, 400);
  EXPECT_THROW(hebdora::RenderWeek(*week, painter, QRectF(0, 0, 100, 100), QPalette()),
               vcl::Exception);
  EXPECT_TRUE(painter.isActive());
}

// THebdoraWidget::print: the widget's week on one page, fitted to the
// paintable area by one scale, and nothing printed for what cannot be drawn.
TEST(WidgetPrint, PrintsTheWeekOnOnePageFittedToItsPaintableArea) {
  hebdora::THebdoraWidget calendar;  // never shown: the control's size is set directly
  calendar.control().SetBounds(0, 0, 700, 400);
  calendar.control().SetWeekDate(vcl::EncodeDate(2026, 12, 23));
  for (const Appointment& a : kWeek)
    calendar.control().SetTime(a.day, a.start, a.end, a.text, a.user, "");

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString pdf = dir.filePath("printed.pdf");
  QSizeF paintable;
  {
    QPdfWriter writer(pdf);
    writer.setResolution(96);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    paintable = QSizeF(writer.width(), writer.height());
    ASSERT_TRUE(calendar.print(&writer));
  }
  const auto text = RunTool("pdftotext", {"-layout", pdf, "-"});
  ASSERT_TRUE(text) << "pdftotext (poppler-utils) did not run";
  for (const char* word : {"12/20/2026", "12/26/2026", "Review", "Market", "9:00-10:30"}) {
    EXPECT_TRUE(QString::fromUtf8(*text).contains(QString::fromUtf8(word))) << word;
  }
  ASSERT_TRUE(RunTool("pdftoppm", {"-r", "96", "-aa", "no", "-aaVector", "no", "-png",
                                   "-singlefile", pdf, dir.filePath("page")}));
  const QImage page = QImage(dir.filePath("page.png")).convertToFormat(QImage::Format_RGB32);
  QRect drawn;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if ((page.pixel(x, y) | 0xFF000000u) != qRgb(255, 255, 255)) drawn |= QRect(x, y, 1, 1);
  // The width limits the scale on A4 landscape: the week spans the paintable
  // width from the left margin, and its height keeps the proportion 700:400.
  const double margin = 10 / 25.4 * 96;
  const double scale = std::min(paintable.width() / 700, paintable.height() / 400);
  EXPECT_NEAR(scale, paintable.width() / 700, 1e-9);
  EXPECT_NEAR(drawn.left(), margin, 2);
  EXPECT_NEAR(drawn.top(), margin, 2);
  EXPECT_NEAR(drawn.right() + 1, margin + 700 * scale, 2);
  EXPECT_NEAR(drawn.bottom() + 1, margin + 400 * scale, 2);
}

// A word as pdftotext -bbox reads it: its text and where it starts and ends
// across the page, in points.
struct PdfWord {
  QString text;
  double left;
  double right;
};

std::vector<PdfWord> WordsOf(const QByteArray& bbox) {
  std::vector<PdfWord> words;
  static const QRegularExpression word(QStringLiteral(
      R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re"));
  for (auto it = word.globalMatch(QString::fromUtf8(bbox)); it.hasNext();) {
    const auto m = it.next();
    words.push_back({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
  }
  return words;
}

// Printed, the headings and box titles stand where the screen has them and
// as wide, whatever the printer's resolution: each word, read back from the
// PDF, starts and ends where the screen's font metrics put it, and so lies
// whole inside its column or box as on the screen.
TEST(WidgetPrint, HeadingsAndTitlesArePrintedWholeWhereTheScreenHasThem) {
  hebdora::THebdoraWidget calendar;
  hebdora::THebdora& c = calendar.control();
  c.SetBounds(0, 0, 700, 400);
  c.SetWeekDate(vcl::EncodeDate(2026, 12, 23));
  for (const Appointment& a : kWeek) c.SetTime(a.day, a.start, a.end, a.text, a.user, "");

  // What the screen shows: each word, its start and end in the control's
  // pixels, and the right edge it must stay inside.
  struct Expected {
    QString text;
    double start;
    double end;
    int limit;
  };
  std::vector<Expected> expected;
  const auto lay = [&](const QFontMetricsF& metrics, const QString& line, int x, int limit) {
    int from = 0;
    for (const QString& w : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      from = static_cast<int>(line.indexOf(w, from));
      expected.push_back({w, x + metrics.horizontalAdvance(line.left(from)),
                          x + metrics.horizontalAdvance(line.left(from + w.size())), limit});
      from += static_cast<int>(w.size());
    }
  };
  vcl::TFont font = c.Font();
  const QFontMetricsF heading(vclqt::ToQFont(font));
  for (int day = 0; day < 7; ++day) {
    const QString date = QString::fromStdString(
        vcl::DateToStr(vcl::EncodeDate(2026, 12, 20) + static_cast<double>(day)));
    lay(heading,
        QString::fromStdString(hebdora::sdays[static_cast<std::size_t>(day)]) +
            QStringLiteral("   ") + date,
        day * 100 + 2, day == 6 ? 700 : day * 100 + 100);
  }
  font.Size = 7;
  const QFontMetricsF box(vclqt::ToQFont(font));
  for (const Appointment& a : kWeek) {
    const int x = a.day * 100 + 6;
    const int right = a.day * 100 + 95;
    lay(box,
        QString::fromStdString(hebdora::THebdora::ConvTime(a.start) + "-" +
                               hebdora::THebdora::ConvTime(a.end)),
        x, right);
    // The text stands 26 rows under the box's start: in a box of a quarter
    // hour or less it lies below the box and is not drawn.
    const int minutes =
        static_cast<int>(QTime::fromString(QString::fromUtf8(a.start), "H:mm")
                             .secsTo(QTime::fromString(QString::fromUtf8(a.end), "H:mm")) /
                         60);
    if (minutes > 15) lay(box, QString::fromUtf8(a.text), x, right);
  }
  for (const Expected& e : expected)
    ASSERT_LE(e.end, e.limit) << "whole on the screen: " << e.text.toStdString();

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Device {
    const char* what;
    std::function<std::unique_ptr<QPagedPaintDevice>(const QString& file)> make;
  };
  const Device devices[] = {
      {"a printer at its resolution, A4 portrait",
       [](const QString& file) {
         auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
         printer->setOutputFormat(QPrinter::PdfFormat);
         printer->setOutputFileName(file);
         printer->setPageSize(QPageSize(QPageSize::A4));
         return printer;
       }},
      {"a printer at the screen's resolution, A4 landscape",
       [](const QString& file) {
         auto printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
         printer->setOutputFormat(QPrinter::PdfFormat);
         printer->setOutputFileName(file);
         printer->setPageSize(QPageSize(QPageSize::A4));
         printer->setPageOrientation(QPageLayout::Landscape);
         return printer;
       }},
      {"a PDF writer at 300 dpi, A4 portrait",
       [](const QString& file) {
         auto writer = std::make_unique<QPdfWriter>(file);
         writer->setResolution(300);
         writer->setPageSize(QPageSize(QPageSize::A4));
         return writer;
       }},
  };
  for (const Device& device : devices) {
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
    QRectF paintable;  // in the device's pixels
    double pointsPerPixel = 0;
    QPointF topLeft;  // of the paintable area on the page, in points
    {
      std::unique_ptr<QPagedPaintDevice> target = device.make(pdf);
      paintable = QRectF(0, 0, target->width(), target->height());
      pointsPerPixel = 72.0 / target->logicalDpiX();
      topLeft = target->pageLayout().paintRectPoints().topLeft();
      ASSERT_TRUE(calendar.print(target.get())) << device.what;
    }
    const auto bbox = RunTool("pdftotext", {"-bbox", pdf, "-"});
    ASSERT_TRUE(bbox) << "pdftotext (poppler-utils) did not run";
    const std::vector<PdfWord> words = WordsOf(*bbox);
    // Points across the page to the control's pixels: one scale, centred
    // across the paintable area.
    const double scale = std::min(paintable.width() / 700, paintable.height() / 400);
    const double origin = topLeft.x() + (paintable.width() - 700 * scale) / 2 * pointsPerPixel;
    const auto pixels = [&](double points) { return (points - origin) / (scale * pointsPerPixel); };
    for (const Expected& e : expected) {
      // The printed word of that text nearest to where the screen has it.
      const PdfWord* found = nullptr;
      for (const PdfWord& w : words) {
        if (w.text == e.text && (found == nullptr || std::abs(pixels(w.left) - e.start) <
                                                         std::abs(pixels(found->left) - e.start)))
          found = &w;
      }
      ASSERT_NE(found, nullptr) << device.what << ": " << e.text.toStdString();
      // Glyphs start where the layout puts them; a word ends with its last
      // glyph's own width, which may differ from its advance by a fraction.
      EXPECT_NEAR(pixels(found->left), e.start, 0.25)
          << device.what << ": " << e.text.toStdString();
      EXPECT_NEAR(pixels(found->right), e.end, 0.75) << device.what << ": " << e.text.toStdString();
      EXPECT_LE(pixels(found->right), e.limit + 0.25)
          << device.what << ": " << e.text.toStdString();
    }
  }
}

TEST(WidgetPrint, NothingToPrintOnOrNothingToDrawIsAFailure) {
  std::vector<std::string> errors;
  const vclqt::ErrorHandler previous = vclqt::SetErrorHandler(
      [&](std::exception_ptr e) { errors.push_back(vclqt::DescribeError(e)); });
  hebdora::THebdoraWidget calendar;
  calendar.resize(700, 400);
  EXPECT_FALSE(calendar.print(nullptr));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  calendar.control().SetDayStart("8:7x");
  EXPECT_FALSE(calendar.print(&writer));
  vclqt::SetErrorHandler(previous);
  EXPECT_EQ(errors, std::vector<std::string>{"EConvertError: '8:7x' is not a valid time"});
}

}  // namespace
