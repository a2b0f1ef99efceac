// SPDX-License-Identifier: MIT
// The sample week in the widget under a light and a dark palette, measured
// from its pixels: rules against the column background reach a contrast of
// 3:1 and box texts against their box 4.5:1 (WCAG), and the pen the widget
// gives the control is the one a host set, if any.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "Palette.h"
#include "SampleWeek.h"
#include "hebdora/qt/THebdoraWidget.h"
#include "vcl50/SysUtils.h"

namespace {

double Luminance(QRgb c) {
  const auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double Contrast(QRgb a, QRgb b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Scheme {
  const char* name;
  QPalette palette;
};

class PaletteContrast : public ::testing::TestWithParam<int> {
 protected:
  static Scheme SchemeAt(int i) {
    if (i == 0) {
      std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
      return {"light", fusion->standardPalette()};
    }
    return {"dark", hebdora::apps::DarkPalette()};
  }

  void SetUp() override {
    const Scheme scheme = SchemeAt(GetParam());
    widget = std::make_unique<hebdora::THebdoraWidget>();
    widget->setPalette(scheme.palette);
    hebdora::THebdora& week = widget->control();
    week.SetWeekDate(vcl::EncodeDate(2026, 12, 23));
    hebdora::apps::LoadSampleWeek(week, hebdora::apps::IsDarkPalette(widget->palette()));
    widget->resize(700, 400);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    QCoreApplication::processEvents();
    picture = widget->screenImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QSize(700, 400));
  }

  QRgb At(int x, int y) const { return picture.pixel(x, y) | 0xFF000000u; }

  std::unique_ptr<hebdora::THebdoraWidget> widget;
  QImage picture;
};

TEST_P(PaletteContrast, RulesStandOutFromTheColumnBackground) {
  const QRgb background = At(2, 250);  // left of the hour labels and the boxes
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(At(100 * i + 2, 250), background) << "column " << i;
    EXPECT_GE(Contrast(At(100 * i, 250), background), 3.0) << "left edge of column " << i;
    EXPECT_GE(Contrast(At(100 * i + 99, 250), background), 3.0) << "right edge of column " << i;
    EXPECT_GE(Contrast(At(100 * i + 97, 14), background), 3.0) << "rule in column " << i;
  }
}

TEST_P(PaletteContrast, BoxTextsAreReadableOnTheirBoxes) {
  const auto& entries = widget->control().Times()->Entries();
  struct Box {
    int left, top, bottom;
  };
  std::vector<Box> boxes;
  for (const auto& entry : entries) {
    const auto* r = dynamic_cast<const hebdora::TApptTimes*>(entry.Object.get());
    ASSERT_NE(r, nullptr);
    boxes.push_back({100 * std::stoi(entry.Text) + 5, r->iTop, r->iBottom});
  }
  int measured = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const Box& b = boxes[i];
    // Both text lines, where no later box covers them and the box shows them.
    const QRect text(b.left + 1, b.top + 1, 55, 21);
    if (b.top < 15 || b.bottom > 400 || b.bottom - b.top < 22) continue;
    bool covered = false;
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      covered |= QRect(boxes[j].left, boxes[j].top, 92, boxes[j].bottom - boxes[j].top + 2)
                     .intersects(text);
    }
    if (covered) continue;
    const QRgb fill = At(b.left + 85, b.top + 5);  // right of the time text
    double best = 1;
    for (int y = text.top(); y <= text.bottom(); ++y)
      for (int x = text.left(); x <= text.right(); ++x)
        best = std::max(best, Contrast(At(x, y), fill));
    EXPECT_GE(best, 4.5) << "box " << i << " of " << SchemeAt(GetParam()).name << ": text "
                         << "reaches a contrast of " << best << " on its fill";
    ++measured;
  }
  EXPECT_GE(measured, 6) << "too few boxes measured";
}

INSTANTIATE_TEST_SUITE_P(Schemes, PaletteContrast, ::testing::Range(0, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == 0 ? "Light" : "Dark");
                         });

TEST(WidgetPen, DefaultPenTakesThePalettesTextColourAHostPenIsKept) {
  hebdora::THebdoraWidget calendar;
  EXPECT_EQ(calendar.control().Canvas().Pen().Color, vcl::clWindowText);

  hebdora::THebdora own(nullptr);
  own.Canvas().Pen().Color = vcl::clRed;
  own.Canvas().Pen().Width = 2;
  {
    vclqt::ControlWidget host(own);
    EXPECT_EQ(own.Canvas().Pen().Color, vcl::clRed);
    EXPECT_EQ(own.Canvas().Pen().Width, 2);
    host.attach(nullptr);
  }
  // A pen set after binding stays the host's through a palette change.
  calendar.control().Canvas().Pen().Color = vcl::clBlue;
  calendar.setPalette(hebdora::apps::DarkPalette());
  calendar.resize(140, 80);
  calendar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&calendar));
  QCoreApplication::processEvents();
  EXPECT_EQ(calendar.control().Canvas().Pen().Color, vcl::clBlue);
  EXPECT_EQ(calendar.screenImage().pixel(0, 50) | 0xFF000000u, qRgb(0, 0, 255));
}

}  // namespace
