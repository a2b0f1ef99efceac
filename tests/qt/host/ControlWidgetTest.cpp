// SPDX-License-Identifier: MIT
// The window host through a real QWidget: pointer moves and buttons reach the
// control, paints reach the screen, base properties follow both ways, and
// nothing the control raises leaves the widget.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QTest>
#include <QToolTip>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "hebdora/qt/host/ControlWidget.h"
#include "qt/QtTesting.h"
#include "vcl50/SysUtils.h"

namespace {

using vcl::Integer;

// A graphic control that fills itself with one colour and records what reaches it.
class Probe : public vcl::TGraphicControl {
 public:
  struct Move {
    Integer x, y;
    vcl::WPARAM keys;
  };

  Probe() : TGraphicControl(nullptr) {}
  ~Probe() override {
    if (destroyed != nullptr) *destroyed = true;
  }

  vcl::TColor fill = vcl::clRed;
  bool failPaint = false;
  int paints = 0;
  std::vector<Move> moves;
  std::function<void()> onMove;
  bool* destroyed = nullptr;

  // What a writer of a control does: paint at once, outside any paint event.
  void PaintNow() { Paint(); }

 protected:
  void Paint() override {
    ++paints;
    if (failPaint) throw vcl::EConvertError("'x' is not a valid time");
    Canvas().Brush().Color = fill;
    Canvas().Pen().Color = fill;
    Canvas().Rectangle(0, 0, Width(), Height());
  }
  void WMMouseMove(vcl::TWMMouse& message) override {
    TGraphicControl::WMMouseMove(message);
    moves.push_back({message.XPos, message.YPos, message.Keys});
    if (onMove) onMove();
  }
};

using hebdora::qt_test::Move;
using hebdora::qt_test::PaintCounter;
using hebdora::qt_test::SendMouse;

QColor Pixel(vclqt::ControlWidget& w, int x, int y) { return w.screenImage().pixelColor(x, y); }

class ControlWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = vclqt::SetErrorHandler(
        [this](std::exception_ptr e) { errors.push_back(vclqt::DescribeError(e)); });
    widget = std::make_unique<vclqt::ControlWidget>(probe);
    widget->resize(210, 120);
  }
  void TearDown() override {
    widget.reset();
    vclqt::SetErrorHandler(previous_);
  }
  // Shows the widget and lets its first paints happen.
  void ShowAndSettle() {
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    QCoreApplication::processEvents();
  }

  Probe probe;
  std::unique_ptr<vclqt::ControlWidget> widget;
  std::vector<std::string> errors;

 private:
  vclqt::ErrorHandler previous_;
};

TEST_F(ControlWidgetTest, MouseMovesArriveAsWmMouseMoveInClientCoordinates) {
  struct Case {
    QPoint pos;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers mods;
    Integer x, y;
    vcl::WPARAM keys;
  };
  const Case cases[] = {
      {{10, 20}, Qt::NoButton, Qt::NoModifier, 10, 20, 0},
      {{0, 0}, Qt::LeftButton, Qt::ShiftModifier, 0, 0, vcl::MK_LBUTTON | vcl::MK_SHIFT},
      // Outside the client area while a button holds the pointer: signed positions.
      {{-5, 300},
       Qt::RightButton | Qt::MiddleButton,
       Qt::ControlModifier,
       -5,
       300,
       vcl::MK_RBUTTON | vcl::MK_MBUTTON | vcl::MK_CONTROL},
      // Beyond 16 bits: held at the ends of the range instead of wrapping round.
      {{40000, -40000}, Qt::LeftButton, Qt::NoModifier, 32767, -32768, vcl::MK_LBUTTON},
  };
  EXPECT_TRUE(widget->hasMouseTracking());
  for (const Case& c : cases) {
    probe.moves.clear();
    Move(*widget, c.pos, c.buttons, c.mods);
    ASSERT_EQ(probe.moves.size(), 1u) << c.pos.x();
    EXPECT_EQ(probe.moves[0].x, c.x);
    EXPECT_EQ(probe.moves[0].y, c.y);
    EXPECT_EQ(probe.moves[0].keys, c.keys);
  }
}

TEST_F(ControlWidgetTest, ErrorOfAMoveGoesToTheHandlerAndTheNextMoveWorks) {
  bool fail = true;
  probe.onMove = [&] {
    if (fail) throw vcl::EConvertError("'25:00' is not a valid time");
  };
  Move(*widget, {5, 5});
  ASSERT_EQ(errors, std::vector<std::string>{"EConvertError: '25:00' is not a valid time"});
  fail = false;
  Move(*widget, {6, 7});
  EXPECT_EQ(errors.size(), 1u);
  ASSERT_EQ(probe.moves.size(), 2u);
  EXPECT_EQ(probe.moves[1].x, 6);
}

TEST_F(ControlWidgetTest, PaintEventPaintsTheControlAndShowsTheScreen) {
  ShowAndSettle();
  probe.fill = vcl::clBlue;
  const int before = probe.paints;
  widget->repaint();
  EXPECT_EQ(probe.paints, before + 1);
  EXPECT_EQ(Pixel(*widget, 100, 60), QColor(0, 0, 255));
  EXPECT_EQ(widget->grab().toImage().pixelColor(100, 60), QColor(0, 0, 255));
}

TEST_F(ControlWidgetTest, DirectPaintReachesTheScreenAndAsksForOneRepaint) {
  ShowAndSettle();
  PaintCounter counter(*widget);
  probe.fill = vcl::clLime;
  probe.PaintNow();
  EXPECT_EQ(Pixel(*widget, 100, 60), QColor(0, 255, 0)) << "the screen image has it at once";
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.count, 1);
  // The paint inside that paint event drew on the screen again; that must not
  // schedule yet another repaint (Qt would deliver it a little later).
  QTest::qWait(50);
  EXPECT_EQ(counter.count, 1);
}

TEST_F(ControlWidgetTest, InvalidateAndColourChangeBecomeOneDeferredRepaint) {
  ShowAndSettle();
  PaintCounter counter(*widget);
  const int before = probe.paints;
  probe.Perform(vcl::CM_COLORCHANGED, 0, 0);
  probe.Invalidate();
  EXPECT_EQ(probe.paints, before) << "deferred";
  QTest::qWait(50);
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(probe.paints, before + 1);
}

TEST_F(ControlWidgetTest, FailingPaintIsReportedKeepsThePictureAndTheNextPaintWorks) {
  ShowAndSettle();
  probe.fill = vcl::clBlue;
  widget->repaint();
  probe.failPaint = true;
  probe.fill = vcl::clLime;
  widget->repaint();
  EXPECT_EQ(errors, std::vector<std::string>{"EConvertError: 'x' is not a valid time"});
  EXPECT_EQ(Pixel(*widget, 100, 60), QColor(0, 0, 255));
  probe.failPaint = false;
  widget->repaint();
  EXPECT_EQ(Pixel(*widget, 100, 60), QColor(0, 255, 0));
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(ControlWidgetTest, SizeFollowsBothWaysWithinTheConstraints) {
  ShowAndSettle();
  EXPECT_EQ(probe.Width(), 210);
  EXPECT_EQ(probe.Height(), 120);

  widget->resize(300, 200);
  EXPECT_EQ(probe.Width(), 300);
  EXPECT_EQ(probe.Height(), 200);
  EXPECT_EQ(widget->screenImage().size(), QSize(300, 200));

  probe.SetBounds(0, 0, 250, 150);
  EXPECT_EQ(widget->size(), QSize(250, 150));

  // Constraints that hold the control to another size hold the widget too.
  probe.SetConstraints({100, 80, 400, 0});
  widget->resize(600, 50);
  EXPECT_EQ(probe.Width(), 400);
  EXPECT_EQ(probe.Height(), 80);
  EXPECT_EQ(widget->size(), QSize(400, 80));
  EXPECT_EQ(widget->minimumSize(), QSize(100, 80));
  EXPECT_EQ(widget->maximumWidth(), 400);
  EXPECT_EQ(widget->maximumHeight(), QWIDGETSIZE_MAX);
  probe.SetConstraints({0, 0, 200, 0});
  EXPECT_EQ(widget->size(), QSize(200, 80));
  EXPECT_EQ(widget->maximumWidth(), 200);
  EXPECT_EQ(widget->minimumSize(), QSize(0, 0));
}

TEST_F(ControlWidgetTest, EnabledVisibleAndHintFollowTheControl) {
  ShowAndSettle();
  probe.SetEnabled(false);
  EXPECT_FALSE(widget->isEnabled());
  widget->setEnabled(true);
  EXPECT_TRUE(probe.Enabled());

  probe.SetVisible(false);
  EXPECT_TRUE(widget->isHidden());
  probe.SetVisible(true);
  EXPECT_TRUE(widget->isVisible());
  widget->hide();
  EXPECT_FALSE(probe.Visible());
  widget->show();
  EXPECT_TRUE(probe.Visible());

  probe.SetHint("Open All Day!");
  EXPECT_EQ(widget->toolTip(), QString()) << "ShowHint is off";
  probe.SetShowHint(true);
  EXPECT_EQ(widget->toolTip(), QStringLiteral("Open All Day!"));
}

TEST_F(ControlWidgetTest, DisabledParentLeavesTheControlEnabled) {
  Probe inner;
  QWidget parent;
  vclqt::ControlWidget child(inner, &parent);
  parent.setEnabled(false);
  EXPECT_FALSE(child.isEnabled());
  EXPECT_TRUE(inner.Enabled());
}

TEST_F(ControlWidgetTest, ToolTipShowsTheHintOnlyWhileShowHintIsOn) {
  ShowAndSettle();
  probe.SetHint("Appointments Today!");
  const QPoint pos(20, 20);
  auto askForToolTip = [&] {
    QHelpEvent help(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QCoreApplication::sendEvent(widget.get(), &help);
    return help.isAccepted();
  };

  QToolTip::hideText();
  EXPECT_FALSE(askForToolTip());
  EXPECT_TRUE(QToolTip::text().isEmpty());

  probe.SetShowHint(true);
  EXPECT_TRUE(askForToolTip());
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Appointments Today!"));

  // While the tooltip is open it follows the hint the move sets.
  probe.onMove = [&] { probe.SetHint("Open All Day!"); };
  Move(*widget, {30, 20});
  ASSERT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Open All Day!"));
  QToolTip::hideText();
}

TEST_F(ControlWidgetTest, ButtonsBecomeMouseDownClickMouseUpAndDblClick) {
  std::vector<std::string> log;
  auto name = [](vcl::TMouseButton b) {
    return b == vcl::TMouseButton::mbLeft ? "L" : b == vcl::TMouseButton::mbRight ? "R" : "M";
  };
  probe.OnMouseDown = [&](vcl::TObject*, vcl::TMouseButton b, vcl::TShiftState s, Integer x,
                          Integer y) {
    log.push_back(std::string("down ") + name(b) + (s & vcl::ssDouble ? " double" : "") + " " +
                  std::to_string(x) + "," + std::to_string(y));
  };
  probe.OnMouseUp = [&](vcl::TObject*, vcl::TMouseButton b, vcl::TShiftState, Integer, Integer) {
    log.push_back(std::string("up ") + name(b));
  };
  probe.OnClick = [&](vcl::TObject*) { log.push_back("click"); };
  probe.OnDblClick = [&](vcl::TObject*) { log.push_back("dblclick"); };

  const QPoint p(40, 30);
  SendMouse(*widget, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
  SendMouse(*widget, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
  SendMouse(*widget, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
  SendMouse(*widget, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(log, (std::vector<std::string>{"down L 40,30", "click", "up L", "dblclick",
                                           "down L double 40,30", "up L"}));

  log.clear();
  SendMouse(*widget, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
  SendMouse(*widget, QEvent::MouseButtonRelease, {500, 30}, Qt::LeftButton, Qt::NoButton);
  SendMouse(*widget, QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
  SendMouse(*widget, QEvent::MouseButtonRelease, p, Qt::RightButton, Qt::NoButton);
  EXPECT_EQ(log, (std::vector<std::string>{"down L 40,30", "up L", "down R 40,30", "up R"}))
      << "released outside, or another button: no click";
}

TEST_F(ControlWidgetTest, ThrowingClickHandlerIsReported) {
  probe.OnClick = [](vcl::TObject*) { throw std::runtime_error("boom"); };
  SendMouse(*widget, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
  SendMouse(*widget, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(errors, std::vector<std::string>{"std::runtime_error: boom"});
}

TEST_F(ControlWidgetTest, BindingLifetime) {
  // A control has one host at a time.
  EXPECT_THROW(vclqt::ControlWidget other(probe), vcl::Exception);
  EXPECT_EQ(probe.Host(), widget.get());
  widget.reset();
  EXPECT_EQ(probe.Host(), nullptr);
  EXPECT_EQ(probe.Canvas().Handle(), nullptr);

  // An owned control goes with its widget; attach(nullptr) releases it early.
  bool destroyed = false;
  auto owned = std::make_unique<Probe>();
  owned->destroyed = &destroyed;
  vclqt::ControlWidget host(std::move(owned));
  host.attach(nullptr);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(host.hostedControl(), nullptr);
}

// A borrowed control destroyed before its widget leaves the widget empty
// instead of dangling: painting and moving afterwards touch nothing.
TEST(ControlWidgetLifetime, ControlDestroyedFirstLeavesTheWidgetEmpty) {
  auto control = std::make_unique<Probe>();
  vclqt::ControlWidget host(*control);
  host.resize(50, 40);
  control.reset();
  EXPECT_EQ(host.hostedControl(), nullptr);
  QPaintEvent paint(QRect(0, 0, 50, 40));
  QCoreApplication::sendEvent(&host, &paint);
  Move(host, {10, 10});
}

}  // namespace
