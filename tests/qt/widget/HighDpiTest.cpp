// SPDX-License-Identifier: MIT
// THebdoraWidget on screens of device pixel ratio 1, 1.5, 2 and 3 (the
// offscreen platform with four screens side by side): the widget draws at
// the ratio of the screen it is on and follows it to another screen, while
// the control keeps its logical size, extents and pointer positions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QPalette>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "hebdora/qt/THebdoraWidget.h"
#include "qt/QtTesting.h"
#include "vcl50/SysUtils.h"

namespace {

constexpr qreal kRatios[] = {1, 1.5, 2, 3};
constexpr const char* kRatioNames[] = {"Ratio1", "Ratio1_5", "Ratio2", "Ratio3"};

// The application of this program, on screens of the ratios above.
class HighDpiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const QString config = dir_.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray screens;
    for (int i = 0; i < 4; ++i) {
      if (i > 0) screens += ',';
      screens += QStringLiteral(R"({"name":"s%1","x":%2,"y":0,"width":1200,"height":800,"dpr":%3})")
                     .arg(i)
                     .arg(i * 1200)
                     .arg(kRatios[i])
                     .toUtf8();
    }
    file.write("{\"screens\":[" + screens + "]}");
    file.close();
    const QByteArray platform = "offscreen:configfile=" + config.toUtf8();
    setenv("QT_QPA_PLATFORM", platform.constData(), 1);
    app_ = std::make_unique<QApplication>(argc_, argv_);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
  }
  void TearDown() override { app_.reset(); }

 private:
  QTemporaryDir dir_;
  int argc_ = 1;
  char name_[14] = "test_qt_hidpi";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new HighDpiEnvironment);

QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }
int Device(qreal ratio, int logical) { return static_cast<int>(std::floor(ratio * logical + 0.5)); }

class HighDpiTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::screens().size(), 4);
    widget = std::make_unique<hebdora::THebdoraWidget>();
    widget->control().SetWeekDate(vcl::EncodeDate(2026, 12, 23));
    widget->control().SetTime(2, "9:00", "10:30", "Review", "ann", "ref 17");
    showOn(GetParam());
  }
  void showOn(int screen) {
    QScreen* target = QGuiApplication::screens()[screen];
    widget->setScreen(target);
    widget->setGeometry(QRect(target->geometry().topLeft() + QPoint(50, 50), QSize(700, 400)));
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    QCoreApplication::processEvents();
    ASSERT_EQ(widget->devicePixelRatioF(), kRatios[screen]);
  }
  // The grid and the box at their device pixels: the rule under the headings,
  // the column edges at 100 and 199 and the box's fill and right shadow.
  void expectWeekAt(qreal ratio) {
    const QImage& image = widget->screenImage();
    ASSERT_EQ(image.size(), QSize(Device(ratio, 700), Device(ratio, 400))) << "ratio " << ratio;
    EXPECT_EQ(image.devicePixelRatio(), ratio);
    const QRgb black = qRgb(0, 0, 0);
    EXPECT_EQ(At(image, Device(ratio, 50), Device(ratio, 14)), black) << "rule, ratio " << ratio;
    EXPECT_EQ(At(image, Device(ratio, 100), Device(ratio, 300)), black) << "edge, ratio " << ratio;
    EXPECT_EQ(At(image, Device(ratio, 199), Device(ratio, 300)), black) << "edge, ratio " << ratio;
    EXPECT_EQ(At(image, Device(ratio, 250), Device(ratio, 110)), qRgb(0, 255, 255))
        << "box, ratio " << ratio;
    EXPECT_EQ(At(image, Device(ratio, 296), Device(ratio, 100)), black)
        << "shadow, ratio " << ratio;
  }

  std::unique_ptr<hebdora::THebdoraWidget> widget;
};

TEST_P(HighDpiTest, DrawsAtTheScreensRatioInTheControlsOwnCoordinates) {
  const qreal ratio = kRatios[GetParam()];
  expectWeekAt(ratio);
  // The control is as at ratio 1: its size, the extents it recorded and the
  // pointer positions it is given.
  EXPECT_EQ(widget->control().Width(), 700);
  EXPECT_EQ(widget->control().Height(), 400);
  const auto* review = dynamic_cast<const hebdora::TApptTimes*>(
      widget->control().Times()->Entries()[0].Object.get());
  ASSERT_NE(review, nullptr);
  EXPECT_EQ(review->iTop, 59);
  EXPECT_EQ(review->iBottom, 126);
  QSignalSpy over(widget.get(), &hebdora::THebdoraWidget::overAppt);
  hebdora::qt_test::Move(*widget, {250, 100});
  ASSERT_EQ(over.count(), 1);
  EXPECT_EQ(over[0][0].toInt(), 200);
  EXPECT_EQ(over[0][1].toInt(), 59);
  // What the widget shows is that picture unscaled, device pixel for pixel
  // (without focus, which the widget marks over the picture).
  widget->clearFocus();
  const QImage shown = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown.devicePixelRatio(), ratio);
  EXPECT_TRUE(shown == widget->screenImage().convertToFormat(QImage::Format_RGB32));
}

// The focus indication: frames two device-independent pixels wide in the
// palette's highlight, whole device pixels at every ratio. Tuesday's column
// starts at x 200; its 9:00 box at x 205, framed from x 202 with one pixel
// of gap.
TEST_P(HighDpiTest, TheFocusFramesAreTwoPixelsWideInTheHighlightAtEveryRatio) {
  const qreal ratio = kRatios[GetParam()];
  const QColor highlight(255, 0, 128);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Highlight, highlight);
  widget->setPalette(palette);
  widget->activateWindow();
  widget->setFocus(Qt::OtherFocusReason);
  QCoreApplication::processEvents();
  ASSERT_TRUE(widget->hasFocus());
  const auto shown = [&] {
    QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(image.devicePixelRatio(), ratio);
    return image;
  };
  const auto isHighlight = [&](const QImage& image, int x, int y) {
    return At(image, Device(ratio, x), Device(ratio, y)) == highlight.rgb();
  };
  // The run of highlight device pixels from logical (x, y) rightwards, or
  // downwards.
  const auto run = [&](const QImage& image, int x, int y, bool down = false) {
    int n = 0;
    const QPoint from(Device(ratio, x), Device(ratio, y));
    while (At(image, from.x() + (down ? 0 : n), from.y() + (down ? n : 0)) == highlight.rgb()) ++n;
    return n;
  };

  widget->setCurrent(2);  // the day alone: its column is framed
  const QImage day = shown();
  EXPECT_EQ(run(day, 200, 250), Device(ratio, 2)) << "ratio " << ratio;
  EXPECT_FALSE(isHighlight(day, 202, 250));
  EXPECT_TRUE(isHighlight(day, 250, 0) && isHighlight(day, 250, 1));
  EXPECT_FALSE(isHighlight(day, 250, 2)) << "the heading stays clear";
  EXPECT_TRUE(isHighlight(day, 299, 250) && isHighlight(day, 298, 250));
  EXPECT_FALSE(isHighlight(day, 297, 250));
  EXPECT_FALSE(isHighlight(day, 199, 250)) << "Monday's column is not framed";

  widget->setCurrent(2, 0);  // and the appointment inside it
  const QImage box = shown();
  EXPECT_EQ(run(box, 202, 90), Device(ratio, 2)) << "ratio " << ratio;
  EXPECT_FALSE(isHighlight(box, 204, 90)) << "a pixel of gap before the box";
  EXPECT_EQ(At(box, Device(ratio, 206), Device(ratio, 90)), qRgb(0, 255, 255));
  EXPECT_EQ(run(box, 250, 56, true), Device(ratio, 2)) << "above the box from y 59";
}

TEST_P(HighDpiTest, FollowsTheWidgetToAScreenOfAnotherRatio) {
  const int next = (GetParam() + 1) % 4;
  widget->hide();
  showOn(next);
  expectWeekAt(kRatios[next]);
  // Moved while shown, too: the screen change alone repaints at the new ratio.
  const int back = GetParam();
  widget->windowHandle()->setScreen(QGuiApplication::screens()[back]);
  QCoreApplication::processEvents();
  ASSERT_EQ(widget->devicePixelRatioF(), kRatios[back]);
  expectWeekAt(kRatios[back]);
}

INSTANTIATE_TEST_SUITE_P(Screens, HighDpiTest, ::testing::Range(0, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(kRatioNames[info.param]);
                         });

}  // namespace
