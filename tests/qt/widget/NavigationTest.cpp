// SPDX-License-Identifier: MIT
// THebdoraWidget's week slots and weekChanged, the keyboard walk with its
// focus indication, the pointer signals and the appointment tooltips.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "hebdora/qt/THebdoraWidget.h"
#include "qt/QtTesting.h"
#include "vcl50/SysUtils.h"

namespace {

using hebdora::THebdoraWidget;

// A shown 700 x 400 calendar on the week of Tuesday 4 January 2000, 13:30,
// with errors collected.
class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = vclqt::SetErrorHandler(
        [this](std::exception_ptr e) { errors.push_back(vclqt::DescribeError(e)); });
    widget = std::make_unique<THebdoraWidget>();
    widget->setWeekDate(QDateTime(QDate(2000, 1, 4), QTime(13, 30)));
    widget->resize(700, 400);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    widget.reset();
    vclqt::SetErrorHandler(previous_);
  }
  // The first date the control's last paint showed.
  QDate Painted() const { return hebdora::ToQDateTime(widget->control().PaintedDays()[0]).date(); }

  std::unique_ptr<THebdoraWidget> widget;
  std::vector<std::string> errors;

 private:
  vclqt::ErrorHandler previous_;
};

TEST_F(NavigationTest, WeekSlotsMoveWeekDateRaiseWeekChangedAndShowTheWeek) {
  ASSERT_EQ(widget->week(), QDate(2000, 1, 2));
  QSignalSpy changed(widget.get(), &THebdoraWidget::weekChanged);

  widget->showNextWeek();
  EXPECT_EQ(widget->weekDate(), QDateTime(QDate(2000, 1, 11), QTime(13, 30)));
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].toDate(), QDate(2000, 1, 9));
  QTest::qWait(30);
  EXPECT_EQ(Painted(), QDate(2000, 1, 9)) << "the slot asks for the paint that shows the week";

  widget->showPreviousWeek();
  widget->showPreviousWeek();
  EXPECT_EQ(widget->weekDate(), QDateTime(QDate(1999, 12, 28), QTime(13, 30)));
  ASSERT_EQ(changed.count(), 3);
  EXPECT_EQ(changed[2][0].toDate(), QDate(1999, 12, 26));

  widget->setWeek(QDate(2026, 12, 23));
  EXPECT_EQ(widget->weekDate(), QDateTime(QDate(2026, 12, 23), QTime(0, 0)));
  EXPECT_EQ(widget->week(), QDate(2026, 12, 20));
  widget->setWeek(QDate(2026, 12, 26));  // the same week: no signal
  widget->setWeekDate(QDateTime(QDate(2026, 12, 20), QTime(8, 0)));
  EXPECT_EQ(changed.count(), 4);
  widget->setProperty("WeekDate", QDateTime(QDate(2026, 12, 27), QTime(8, 0)));
  ASSERT_EQ(changed.count(), 5);
  EXPECT_EQ(changed[4][0].toDate(), QDate(2026, 12, 27));

  widget->showToday();
  const QDate today = QDate::currentDate();
  EXPECT_EQ(widget->week(), today.addDays(-(today.dayOfWeek() % 7)));
  EXPECT_EQ(widget->currentDay(), today.dayOfWeek() % 7) << "the keyboard starts on today";
  QTest::qWait(30);
  EXPECT_EQ(Painted(), widget->week());
  EXPECT_TRUE(errors.empty());
}

TEST_F(NavigationTest, WeeksBefore1899KeepTheirDateAndTimeOfDay) {
  // Before 30 December 1899 the time of day is subtracted from the day
  // count, so adding 7 to the TDateTime would land on the wrong day.
  widget->setWeekDate(QDateTime(QDate(1900, 1, 2), QTime(6, 0)));
  widget->showPreviousWeek();
  EXPECT_EQ(widget->weekDate(), QDateTime(QDate(1899, 12, 26), QTime(6, 0)));
  EXPECT_EQ(widget->week(), QDate(1899, 12, 24));
  widget->showNextWeek();
  EXPECT_EQ(widget->weekDate(), QDateTime(QDate(1900, 1, 2), QTime(6, 0)));
}

TEST_F(NavigationTest, WeeksOutsideTheYearsAreRefusedAndChangeNothing) {
  QSignalSpy changed(widget.get(), &THebdoraWidget::weekChanged);
  struct Case {
    const char* name;
    QDateTime from;
    void (THebdoraWidget::*move)();
  };
  const Case cases[] = {
      {"after the last whole week", QDateTime(QDate(9999, 12, 20), QTime(0, 0)),
       &THebdoraWidget::showNextWeek},
      {"before the first whole week", QDateTime(QDate(1, 1, 9), QTime(0, 0)),
       &THebdoraWidget::showPreviousWeek},
  };
  for (const Case& k : cases) {
    widget->setWeekDate(k.from);
    changed.clear();
    (widget.get()->*k.move)();
    EXPECT_EQ(widget->weekDate(), k.from) << k.name;
    EXPECT_EQ(changed.count(), 0) << k.name;
  }
  const QDateTime before = widget->weekDate();
  widget->setWeek(QDate());
  EXPECT_EQ(widget->weekDate(), before);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_TRUE(errors.empty());
}

// A week that runs past the years 1 to 9999 cannot be painted: setWeek and the
// WeekDate property refuse a date in it, with a warning, rather than leave
// every later paint failing. The whole weeks at both ends are taken.
TEST_F(NavigationTest, SetWeekAndWeekDateRefuseADateWhoseWeekRunsPastTheYears) {
  struct Case {
    QDate date;
    bool taken;
  };
  const Case cases[] = {
      {QDate(9999, 12, 31), false}, {QDate(9999, 12, 26), false}, {QDate(1, 1, 1), false},
      {QDate(1, 1, 6), false},      {QDate(9999, 12, 25), true},  {QDate(1, 1, 7), true},
  };
  for (const Case& k : cases) {
    for (const bool property : {false, true}) {
      const std::string what = k.date.toString(Qt::ISODate).toStdString() +
                               (property ? " through WeekDate" : " through setWeek");
      widget->setWeek(QDate(2000, 1, 4));
      QCoreApplication::processEvents();
      errors.clear();
      hebdora::qt_test::WarningLog log;
      if (property) {
        widget->setProperty("WeekDate", QDateTime(k.date, QTime(12, 0)));
      } else {
        widget->setWeek(k.date);
      }
      widget->repaint();
      EXPECT_TRUE(errors.empty()) << what << ": " << (errors.empty() ? "" : errors[0]);
      EXPECT_EQ(widget->weekDate().date() == k.date, k.taken) << what;
      EXPECT_EQ(log.warnings.size(), k.taken ? 0 : 1) << what;
      if (!k.taken) {
        EXPECT_EQ(widget->week(), QDate(2000, 1, 2)) << what;
      }
    }
  }
}

TEST_F(NavigationTest, ADirectWriteOnTheControlIsReportedAfterItsPaint) {
  QSignalSpy changed(widget.get(), &THebdoraWidget::weekChanged);
  int changedDuringPaint = 0;
  QObject::connect(widget.get(), &THebdoraWidget::painted, widget.get(),
                   [&] { changedDuringPaint += static_cast<int>(changed.count()); });
  widget->control().SetWeekDate(vcl::EncodeDate(2000, 1, 20));
  EXPECT_EQ(changed.count(), 0) << "a bare store shows nothing yet";
  widget->repaintControl();
  QTest::qWait(30);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].toDate(), QDate(2000, 1, 16));
  EXPECT_EQ(changedDuringPaint, 0) << "no handler of weekChanged runs inside the paint";
  widget->repaintControl();
  QTest::qWait(30);
  EXPECT_EQ(changed.count(), 1);
}

// The calendar of NavigationTest with Tuesday's two appointments listed out
// of time order and one on Wednesday; the Tuesday 9:00 box is y 59 to 126 in
// the column from x 200.
class WalkTest : public NavigationTest {
 protected:
  void SetUp() override {
    NavigationTest::SetUp();
    hebdora::THebdora& c = widget->control();
    c.SetTime(2, "9:00", "10:30", "Review", "ann", "ref 17");  // 0
    c.SetTime(2, "8:00", "8:30", "Standup", "bob", "");        // 1
    c.SetTime(3, "11:00", "12:00", "Lunch", "bob", "");        // 2
    QCoreApplication::processEvents();
    widget->activateWindow();
    widget->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    ASSERT_TRUE(widget->hasFocus());
  }
  void Click(QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    hebdora::qt_test::Move(*widget, pos);
    QTest::mouseClick(widget.get(), button, Qt::NoModifier, pos);
  }
};

TEST_F(WalkTest, KeysWalkDaysAppointmentsInTimeOrderAndSlotsOfEmptyDays) {
  QSignalSpy changed(widget.get(), &THebdoraWidget::currentChanged);
  const QTime none;
  struct Step {
    Qt::Key key;
    int day;
    int index;
    QTime slot;
    bool signal;  // currentChanged raised
  };
  const Step steps[] = {
      {Qt::Key_Left, 0, -1, none, false},  // the first day stays
      {Qt::Key_Right, 1, -1, none, true},
      {Qt::Key_Right, 2, -1, none, true},
      {Qt::Key_Down, 2, 1, none, true},  // 8:00 Standup comes first
      {Qt::Key_Down, 2, 0, none, true},
      {Qt::Key_Down, 2, 0, none, false},
      {Qt::Key_Up, 2, 1, none, true},
      {Qt::Key_Right, 3, -1, none, true},
      {Qt::Key_Up, 3, 2, none, true},  // from nothing, Up takes the last
      {Qt::Key_Right, 4, -1, none, true},
      {Qt::Key_Down, 4, -1, QTime(8, 0), true},  // no appointments: DayStart's quarter
      {Qt::Key_Down, 4, -1, QTime(8, 15), true},
      {Qt::Key_Up, 4, -1, QTime(8, 0), true},
      {Qt::Key_Up, 4, -1, QTime(8, 0), false},
      {Qt::Key_End, 6, -1, none, true},
      {Qt::Key_Up, 6, -1, QTime(16, 45), true},  // the last quarter before DayEnd
      {Qt::Key_Home, 0, -1, none, true},
  };
  for (const Step& k : steps) {
    const auto before = changed.count();
    QTest::keyClick(widget.get(), k.key);
    const std::unique_ptr<char[]> keyName(QTest::toString(k.key));  // QTest's to free
    const std::string name = keyName.get();
    EXPECT_EQ(widget->currentDay(), k.day) << name;
    EXPECT_EQ(widget->currentAppointment(), k.index) << name;
    EXPECT_EQ(widget->currentSlot(), k.slot) << name;
    ASSERT_EQ(changed.count() - before, k.signal ? 1 : 0) << name;
    if (k.signal) {
      EXPECT_EQ(changed.last()[0].toInt(), k.day) << name;
      EXPECT_EQ(changed.last()[1].toInt(), k.index) << name;
    }
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(WalkTest, EnterAndSpaceActivateTheAppointmentOrTheSlot) {
  QSignalSpy activated(widget.get(), &THebdoraWidget::appointmentActivated);
  QSignalSpy timeActivated(widget.get(), &THebdoraWidget::timeActivated);
  QTest::keyClick(widget.get(), Qt::Key_Return);  // nothing current yet
  EXPECT_EQ(activated.count() + timeActivated.count(), 0);

  widget->setCurrent(2, 0);
  QTest::keyClick(widget.get(), Qt::Key_Return);
  QTest::keyClick(widget.get(), Qt::Key_Space);
  QTest::keyClick(widget.get(), Qt::Key_Enter, Qt::KeypadModifier);
  ASSERT_EQ(activated.count(), 3);
  EXPECT_EQ(activated[2][0].toInt(), 0);

  QTest::keyClick(widget.get(), Qt::Key_End);
  QTest::keyClick(widget.get(), Qt::Key_Up);
  QTest::keyClick(widget.get(), Qt::Key_Space);
  ASSERT_EQ(timeActivated.count(), 1);
  EXPECT_EQ(timeActivated[0][0].toDateTime(), QDateTime(QDate(2000, 1, 8), QTime(16, 45)));
  EXPECT_EQ(activated.count(), 3);
}

TEST_F(WalkTest, PageKeysChangeTheWeekAndDropTheOldWeeksAppointment) {
  QSignalSpy week(widget.get(), &THebdoraWidget::weekChanged);
  widget->setCurrent(2, 0);
  QTest::keyClick(widget.get(), Qt::Key_PageDown);
  EXPECT_EQ(widget->week(), QDate(2000, 1, 9));
  EXPECT_EQ(widget->currentDay(), 2);
  EXPECT_EQ(widget->currentAppointment(), -1);
  QTest::keyClick(widget.get(), Qt::Key_PageUp);
  QTest::keyClick(widget.get(), Qt::Key_PageUp);
  EXPECT_EQ(widget->week(), QDate(1999, 12, 26));
  EXPECT_EQ(week.count(), 3);

  // Keys with Ctrl or Alt are not the walk's.
  QTest::keyClick(widget.get(), Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(widget->currentDay(), 2);
}

TEST_F(WalkTest, SetCurrentRefusesWhatIsNotShownThere) {
  QSignalSpy changed(widget.get(), &THebdoraWidget::currentChanged);
  widget->setCurrent(7);
  widget->setCurrent(3, 0);  // appointment 0 is Tuesday's
  widget->setCurrent(2, 3);
  EXPECT_EQ(changed.count(), 0);
  widget->setShowUser(QStringLiteral("bob"));
  widget->setShowAllUsers(false);
  widget->setCurrent(2, 0);  // ann's, filtered out
  EXPECT_EQ(changed.count(), 0);
  widget->setCurrent(2, 1);
  EXPECT_EQ(widget->currentAppointment(), 1);
  widget->control().ClearTimes();
  EXPECT_EQ(widget->currentAppointment(), -1) << "an appointment no longer shown is not current";
}

TEST_F(WalkTest, TabAndClickGiveFocus) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* edit = new QLineEdit(&window);
  auto* calendar = new THebdoraWidget(&window);
  layout->addWidget(edit);
  layout->addWidget(calendar);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.activateWindow();
  edit->setFocus();
  QCoreApplication::processEvents();
  ASSERT_TRUE(edit->hasFocus());
  QTest::keyClick(edit, Qt::Key_Tab);
  EXPECT_TRUE(calendar->hasFocus());
  edit->setFocus();
  QTest::mouseClick(calendar, Qt::LeftButton, Qt::NoModifier, QPoint(250, 100));
  EXPECT_TRUE(calendar->hasFocus());
}

TEST_F(WalkTest, TheFocusIndicationIsDrawnOverTheControlsPictureOnlyWhileFocused) {
  // The indication goes on what the widget shows; the control's own picture
  // stays as the control drew it.
  widget->setCurrent(2, 0);
  QTest::qWait(30);
  const QImage picture = widget->screenImage().copy();
  const QImage focused = widget->grab().toImage().convertToFormat(picture.format());
  ASSERT_EQ(focused.size(), picture.size());
  EXPECT_NE(focused, picture);
  // Changed pixels lie in Tuesday's column only.
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (focused.pixel(x, y) != picture.pixel(x, y)) {
        ASSERT_TRUE(x >= 200 && x < 300) << x << "," << y;
      }
    }
  }
  widget->clearFocus();
  QTest::qWait(30);
  EXPECT_EQ(widget->screenImage(), picture);
  EXPECT_EQ(widget->grab().toImage().convertToFormat(picture.format()), picture);
}

// Moving the current day or appointment, and gaining or losing the focus,
// change only what the widget draws over the picture: the control is not
// painted again for them, however often the event loop runs.
TEST_F(WalkTest, MovesAndFocusChangesShowTheLastPictureWithoutPaintingTheControl) {
  QTest::qWait(30);
  QSignalSpy painted(widget.get(), &THebdoraWidget::painted);
  const QImage picture = widget->screenImage().copy();
  for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_End}) {
    QTest::keyClick(widget.get(), key);
    QTest::qWait(10);
  }
  widget->clearFocus();
  QTest::qWait(30);
  widget->setFocus(Qt::OtherFocusReason);
  QTest::qWait(30);
  EXPECT_EQ(painted.count(), 0);
  EXPECT_EQ(widget->screenImage(), picture);
  // A real repaint request still paints the control.
  widget->repaintControl();
  QTest::qWait(30);
  EXPECT_EQ(painted.count(), 1);
  EXPECT_TRUE(errors.empty());
}

TEST_F(WalkTest, ClicksGiveTheTimeOnTheGridAndTheBoxClicked) {
  QSignalSpy clicked(widget.get(), &THebdoraWidget::clicked);
  QSignalSpy boxClicked(widget.get(), &THebdoraWidget::appointmentClicked);
  QSignalSpy changed(widget.get(), &THebdoraWidget::currentChanged);

  Click({250, 100});  // on the 9:00 box
  ASSERT_EQ(clicked.count(), 1);
  EXPECT_EQ(clicked[0][0].toDateTime(), QDateTime(QDate(2000, 1, 4), QTime(10, 0)));
  ASSERT_EQ(boxClicked.count(), 1);
  EXPECT_EQ(boxClicked[0][0].toInt(), 0);
  EXPECT_EQ(widget->currentDay(), 2);
  EXPECT_EQ(widget->currentAppointment(), 0);

  Click({250, 300});  // Tuesday, no box
  ASSERT_EQ(clicked.count(), 2);
  EXPECT_EQ(clicked[1][0].toDateTime(), QDateTime(QDate(2000, 1, 4), QTime(14, 30)));
  EXPECT_EQ(boxClicked.count(), 1);
  EXPECT_EQ(widget->currentAppointment(), -1);

  Click({450, 100});  // Thursday has no appointments: the slot under the pointer
  EXPECT_EQ(widget->currentDay(), 4);
  EXPECT_TRUE(widget->currentSlot().isValid());

  Click({250, 100}, Qt::RightButton);
  EXPECT_EQ(clicked.count(), 3);

  // Pressed on the widget and released off it: no click.
  hebdora::qt_test::Move(*widget, {250, 100});
  QTest::mousePress(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 100));
  QTest::mouseRelease(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 450));
  EXPECT_EQ(clicked.count(), 3);

  // A position whose time lies past the last hour: a click without a time.
  widget->setDayStart(QStringLiteral("23:00"));
  widget->setDayEnd(QStringLiteral("23:59"));
  widget->repaintControl();
  QTest::qWait(30);
  Click({50, 399});
  ASSERT_EQ(clicked.count(), 4);
  EXPECT_FALSE(clicked[3][0].toDateTime().isValid());
  EXPECT_TRUE(errors.empty());
}

// The current appointment is the record that was made current, not whatever
// the host later puts at its index: after a refill the index names another
// appointment, and nothing is current until the keyboard moves again.
TEST_F(WalkTest, TheCurrentAppointmentIsTheOneMadeCurrentNotWhatLaterTakesItsIndex) {
  hebdora::THebdora& c = widget->control();
  QSignalSpy activated(widget.get(), &THebdoraWidget::appointmentActivated);
  widget->setCurrent(2, 0);  // Review
  ASSERT_EQ(widget->currentAppointment(), 0);

  // The same records, listed anew: still current.
  vcl::TStringList same;
  same.Assign(*c.Times());
  c.SetTimes(&same);
  widget->repaintControl();
  QTest::qWait(30);
  EXPECT_EQ(widget->currentAppointment(), 0);

  // Other appointments in the same places.
  c.ClearTimes();
  c.SetTime(2, "9:00", "10:30", "Retro", "ann", "");
  c.SetTime(2, "8:00", "8:30", "Standup", "bob", "");
  QTest::qWait(30);
  EXPECT_EQ(widget->currentAppointment(), -1);
  QTest::keyClick(widget.get(), Qt::Key_Return);
  EXPECT_EQ(activated.count(), 0) << "Retro was never made current";

  QSignalSpy changed(widget.get(), &THebdoraWidget::currentChanged);
  QTest::keyClick(widget.get(), Qt::Key_Down);  // from nothing current: the first
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(widget->currentAppointment(), 1);
  QTest::keyClick(widget.get(), Qt::Key_Down);
  EXPECT_EQ(widget->currentAppointment(), 0);
  QTest::keyClick(widget.get(), Qt::Key_Return);
  ASSERT_EQ(activated.count(), 1);
  EXPECT_EQ(activated[0][0].toInt(), 0);
  EXPECT_TRUE(errors.empty());
}

// A box is clicked only when the press and the release are both on it; the
// widget is clicked whenever both are on the widget.
TEST_F(WalkTest, ABoxIsClickedOnlyWhenPressedAndReleasedOnIt) {
  struct Case {
    const char* what;
    QPoint press;
    QPoint release;
    int box;  // the appointmentClicked expected, -1 for none
  };
  const Case cases[] = {
      {"on the Review box", {250, 100}, {260, 110}, 0},
      {"from Review onto Standup", {250, 100}, {250, 25}, -1},
      {"from Standup onto Review", {250, 25}, {250, 100}, -1},
      {"from Review onto Lunch", {250, 100}, {350, 120}, -1},
      {"from Review onto an empty place", {250, 100}, {250, 300}, -1},
      {"from an empty place onto Review", {250, 300}, {250, 100}, -1},
  };
  for (const Case& k : cases) {
    QSignalSpy clicked(widget.get(), &THebdoraWidget::clicked);
    QSignalSpy boxClicked(widget.get(), &THebdoraWidget::appointmentClicked);
    hebdora::qt_test::Move(*widget, k.press);
    QTest::mousePress(widget.get(), Qt::LeftButton, Qt::NoModifier, k.press);
    hebdora::qt_test::Move(*widget, k.release, Qt::LeftButton);
    QTest::mouseRelease(widget.get(), Qt::LeftButton, Qt::NoModifier, k.release);
    EXPECT_EQ(clicked.count(), 1) << k.what;
    if (k.box < 0) {
      EXPECT_EQ(boxClicked.count(), 0) << k.what;
    } else {
      ASSERT_EQ(boxClicked.count(), 1) << k.what;
      EXPECT_EQ(boxClicked[0][0].toInt(), k.box) << k.what;
    }
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(WalkTest, DoubleClickOnABoxActivatesIt) {
  QSignalSpy activated(widget.get(), &THebdoraWidget::appointmentActivated);
  QSignalSpy clicked(widget.get(), &THebdoraWidget::clicked);
  // As the window system delivers a double click.
  const auto doubleClick = [&](QPoint pos) {
    using hebdora::qt_test::SendMouse;
    hebdora::qt_test::Move(*widget, pos);
    SendMouse(*widget, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
    SendMouse(*widget, QEvent::MouseButtonRelease, pos, Qt::LeftButton);
    SendMouse(*widget, QEvent::MouseButtonDblClick, pos, Qt::LeftButton, Qt::LeftButton);
    SendMouse(*widget, QEvent::MouseButtonRelease, pos, Qt::LeftButton);
  };
  doubleClick({250, 100});
  ASSERT_EQ(activated.count(), 1);
  EXPECT_EQ(activated[0][0].toInt(), 0);
  EXPECT_EQ(clicked.count(), 1) << "the release after the double click is no second click";
  doubleClick({250, 300});
  EXPECT_EQ(activated.count(), 1);
}

TEST_F(WalkTest, AppointmentToolTipsAreOptInAndShowTheAppointmentAsPlainText) {
  widget->control().SetTime(5, "13:00", "14:00", "<b>Plan</b> & do", "", "");
  widget->control().SetShowHint(true);
  QCoreApplication::processEvents();
  const auto tipAt = [&](QPoint pos) {
    hebdora::qt_test::Move(*widget, pos);
    QHelpEvent help(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QCoreApplication::sendEvent(widget.get(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_FALSE(widget->appointmentToolTips());
  EXPECT_EQ(tipAt({250, 100}), QStringLiteral("Appointments Today!"));

  ASSERT_TRUE(widget->setProperty("AppointmentToolTips", true));
  const QString review = tipAt({250, 100});
  EXPECT_TRUE(review.contains(QStringLiteral("9:00-10:30"))) << review.toStdString();
  EXPECT_TRUE(review.contains(QStringLiteral("Review"))) << review.toStdString();
  EXPECT_TRUE(review.contains(QStringLiteral("ann"))) << review.toStdString();
  const QString plan = tipAt({550, 260});
  EXPECT_TRUE(plan.contains(QStringLiteral("1:00-2:00"))) << plan.toStdString();
  // Markup in the host's text is shown as it is written, never rendered.
  QTextDocument shown;
  shown.setHtml(plan);
  EXPECT_TRUE(shown.toPlainText().simplified().contains(QStringLiteral("<b>Plan</b> & do")))
      << plan.toStdString();
  EXPECT_EQ(tipAt({250, 300}), QStringLiteral("Appointments Today!")) << "off the boxes: the hint";
  EXPECT_EQ(tipAt({150, 100}), QStringLiteral("Open All Day!"));
  QToolTip::hideText();
}

}  // namespace
