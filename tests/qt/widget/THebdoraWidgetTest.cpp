// SPDX-License-Identifier: MIT
// THebdoraWidget through the real widget: pointer moves raise the signals and
// set the hint, failures go to the error handler, paints reach the screen, and
// the Qt properties go through the control's writers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hebdora/qt/THebdoraWidget.h"
#include "qt/QtTesting.h"
#include "vcl50/SysUtils.h"

namespace {

using hebdora::THebdoraWidget;

const QColor kAqua(0, 255, 255);

using hebdora::qt_test::Move;
using hebdora::qt_test::PaintCounter;

// A shown 700 x 400 calendar (columns of 100 pixels, 8:00 to 17:00) for the
// week of Tuesday 4 January 2000, with errors collected.
class WidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = vclqt::SetErrorHandler(
        [this](std::exception_ptr e) { errors.push_back(vclqt::DescribeError(e)); });
    widget = std::make_unique<THebdoraWidget>();
    widget->control().SetWeekDate(vcl::EncodeDate(2000, 1, 4));
    widget->resize(700, 400);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    QCoreApplication::processEvents();
    ASSERT_EQ(widget->control().Width(), 700);
    ASSERT_EQ(widget->control().Height(), 400);
  }
  void TearDown() override {
    widget.reset();
    vclqt::SetErrorHandler(previous_);
  }
  // The appointment of the worked example: Tuesday 9:00 to 10:30, box from
  // y 59 to 126 in the column from x 200.
  void AddReview() { widget->control().SetTime(2, "9:00", "10:30", "Review", "ann", "ref 17"); }

  std::unique_ptr<THebdoraWidget> widget;
  std::vector<std::string> errors;

 private:
  vclqt::ErrorHandler previous_;
};

TEST_F(WidgetTest, MovesRaiseOverApptAndOffApptAndSetTheHint) {
  AddReview();
  QSignalSpy over(widget.get(), &THebdoraWidget::overAppt);
  QSignalSpy off(widget.get(), &THebdoraWidget::offAppt);
  widget->control().SetShowHint(true);

  Move(*widget, {250, 100});
  ASSERT_EQ(over.count(), 1);
  EXPECT_EQ(over[0][0].toInt(), 200);
  EXPECT_EQ(over[0][1].toInt(), 59);
  EXPECT_EQ(over[0][2].toString(), QStringLiteral("ref 17"));
  EXPECT_EQ(widget->toolTip(), QStringLiteral("Appointments Today!"));
  EXPECT_EQ(widget->dayDate(), QDateTime(QDate(2000, 1, 4), QTime(0, 0)));

  Move(*widget, {260, 126});  // still on the box: nothing
  EXPECT_EQ(over.count(), 1);
  EXPECT_EQ(off.count(), 0);

  Move(*widget, {250, 127});
  EXPECT_EQ(off.count(), 1);

  Move(*widget, {50, 100});
  EXPECT_EQ(widget->toolTip(), QStringLiteral("Open All Day!"));
  EXPECT_EQ(widget->property("DayDate").toDateTime(), QDateTime(QDate(2000, 1, 2), QTime(0, 0)));
  EXPECT_EQ(over.count(), 1);
  EXPECT_EQ(off.count(), 1);
  EXPECT_TRUE(errors.empty());
}

TEST_F(WidgetTest, PointerMovesThroughTheWindowSystemNeedNoButton) {
  AddReview();
  QSignalSpy over(widget.get(), &THebdoraWidget::overAppt);
  QTest::mouseMove(widget.get(), QPoint(250, 100));
  QCoreApplication::processEvents();
  ASSERT_EQ(over.count(), 1) << "mouse tracking delivers moves without a pressed button";
  EXPECT_EQ(over[0][0].toInt(), 200);
}

TEST_F(WidgetTest, ThrowingOverApptIsReportedAndTheNextMoveWorks) {
  AddReview();
  QSignalSpy off(widget.get(), &THebdoraWidget::offAppt);
  widget->control().SetOnOverAppt([](vcl::TObject*, vcl::Integer&, vcl::Integer&, vcl::String) {
    throw vcl::Exception("handler failed");
  });
  Move(*widget, {250, 100});
  EXPECT_EQ(errors, std::vector<std::string>{"Exception: handler failed"});
  // The hover state was switched before the event, so coming off raises OnOffAppt.
  Move(*widget, {250, 200});
  EXPECT_EQ(off.count(), 1);
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(WidgetTest, FailingPaintIsReportedAndTheWidgetRecovers) {
  QSignalSpy painted(widget.get(), &THebdoraWidget::painted);
  widget->control().SetDayStart("x");  // the control stores it unchecked
  widget->repaint();
  ASSERT_EQ(errors, std::vector<std::string>{"EConvertError: 'x' is not a valid time"});
  EXPECT_EQ(painted.count(), 0);

  widget->setProperty("DayStart", QStringLiteral("8:00"));
  widget->repaint();
  EXPECT_EQ(painted.count(), 1);
  Move(*widget, {250, 100});
  EXPECT_EQ(errors.size(), 1u);
}

// A DayStart or DayEnd that the paint could not read is refused: the control
// keeps painting, and a host's next SetTime does not raise.
TEST_F(WidgetTest, DayPropertiesRefuseTextsThatAreNotTimes) {
  struct Case {
    const char* property;
    QString text;
  };
  const Case cases[] = {
      {"DayStart", QStringLiteral("25:00")},
      {"DayStart", QStringLiteral("8:60")},
      {"DayStart", QString()},
      {"DayEnd", QStringLiteral("x")},
      {"DayEnd", QStringLiteral("9:7x")},
      {"DayEnd", QStringLiteral("24:00")},
  };
  for (const Case& k : cases) {
    hebdora::qt_test::WarningLog log;
    QSignalSpy painted(widget.get(), &THebdoraWidget::painted);
    ASSERT_TRUE(widget->setProperty(k.property, k.text)) << k.property;
    ASSERT_EQ(log.warnings.size(), 1) << k.property << " " << k.text.toStdString();
    EXPECT_TRUE(log.warnings[0].contains(k.property)) << log.warnings[0].toStdString();
    EXPECT_TRUE(log.warnings[0].contains(QLatin1Char('\'') + k.text + QLatin1Char('\'')))
        << log.warnings[0].toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(painted.count(), 0) << "nothing changed, nothing to show";
  }
  EXPECT_EQ(widget->control().DayStart(), "8:00");
  EXPECT_EQ(widget->control().DayEnd(), "17:00");
  EXPECT_NO_THROW(AddReview());
  // Times the paint reads are taken as they are written.
  widget->setDayStart(QStringLiteral(" 7:30"));
  widget->setDayEnd(QStringLiteral("3/1/2000 18:00"));
  EXPECT_EQ(widget->dayStart(), QStringLiteral(" 7:30"));
  EXPECT_EQ(widget->dayEnd(), QStringLiteral("3/1/2000 18:00"));
  widget->repaint();
  EXPECT_TRUE(errors.empty());

  // Each time alone is taken, though the two leave the day no minute: a form
  // may set them in either order. Each paint then reports the empty day.
  widget->setDayEnd(QStringLiteral("7:30"));
  EXPECT_EQ(widget->dayEnd(), QStringLiteral("7:30"));
  widget->repaint();
  ASSERT_EQ(errors.size(), 1u);
  widget->setDayEnd(QStringLiteral("17:00"));
  widget->repaint();
  EXPECT_EQ(errors.size(), 1u);
}

// The appointment calls of the widget: a refused appointment is not added and
// raises nothing; an added one is the control's SetTime, painted at once.
TEST_F(WidgetTest, AddAppointmentRefusesWhatThePaintCannotDrawAndNeverThrows) {
  struct Case {
    int day;
    QString start;
    QString end;
    const char* why;  // in the warning
  };
  const Case refused[] = {
      {7, QStringLiteral("9:00"), QStringLiteral("10:00"), "day 7"},
      {-1, QStringLiteral("9:00"), QStringLiteral("10:00"), "day -1"},
      {2, QStringLiteral("25:00"), QStringLiteral("26:00"), "'25:00'"},
      {2, QStringLiteral("9:00"), QStringLiteral("x"), "'x'"},
      {2, QString(), QStringLiteral("10:00"), "''"},
      // A time, but the box's time text takes the hour before the colon.
      {2, QStringLiteral("3/1/2000 9:00"), QStringLiteral("10:00"), "'3/1/2000 9:00'"},
  };
  for (const Case& k : refused) {
    hebdora::qt_test::WarningLog log;
    QSignalSpy painted(widget.get(), &THebdoraWidget::painted);
    EXPECT_FALSE(widget->addAppointment(k.day, k.start, k.end, QStringLiteral("Review"))) << k.why;
    ASSERT_EQ(log.warnings.size(), 1) << k.why;
    EXPECT_TRUE(log.warnings[0].contains(QString::fromUtf8(k.why)))
        << log.warnings[0].toStdString();
    EXPECT_EQ(painted.count(), 0) << k.why;
  }
  EXPECT_EQ(widget->control().Times()->Count(), 0);

  QSignalSpy painted(widget.get(), &THebdoraWidget::painted);
  QSignalSpy over(widget.get(), &THebdoraWidget::overAppt);
  ASSERT_TRUE(widget->addAppointment(2, QStringLiteral("9:00"), QStringLiteral("10:30"),
                                     QStringLiteral("Review"), QStringLiteral("ann"),
                                     QStringLiteral("ref 17")));
  EXPECT_EQ(painted.count(), 1);
  EXPECT_EQ(widget->screenImage().pixelColor(250, 120), kAqua);
  Move(*widget, {250, 100});
  ASSERT_EQ(over.count(), 1);
  EXPECT_EQ(over[0][2].toString(), QStringLiteral("ref 17"));

  // Added also when the paint then fails for another reason: the error goes
  // to the handler, nothing leaves the call.
  widget->control().SetDayStart("x");
  EXPECT_TRUE(widget->addAppointment(3, QStringLiteral("11:00"), QStringLiteral("12:00"),
                                     QStringLiteral("Lunch")));
  EXPECT_EQ(widget->control().Times()->Count(), 2);
  EXPECT_EQ(errors, std::vector<std::string>{"EConvertError: 'x' is not a valid time"});
  widget->clearAppointments();
  EXPECT_EQ(widget->control().Times()->Count(), 0);
  EXPECT_EQ(errors.size(), 2u);
  widget->setDayStart(QStringLiteral("8:00"));
  widget->clearAppointments();
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_EQ(widget->screenImage().pixelColor(250, 120), widget->screenImage().pixelColor(50, 120));
}

TEST_F(WidgetTest, DirectPaintReachesTheScreenImageAtOnce) {
  QSignalSpy painted(widget.get(), &THebdoraWidget::painted);
  EXPECT_NE(widget->screenImage().pixelColor(250, 120), kAqua);
  AddReview();  // SetTime paints at once
  EXPECT_EQ(painted.count(), 1);
  EXPECT_EQ(widget->screenImage().pixelColor(250, 120), kAqua);
}

// Each request that changes the picture reaches the shown widget with exactly
// one paint of the control: a writer that paints at once is presented by the
// paint event that follows without a second paint (which would also rewrite
// tDays after another control had painted); a deferred or silent change is
// painted only where it has to be.
TEST_F(WidgetTest, EachRequestPaintsTheControlOnceWithTheEventLoopRun) {
  AddReview();
  QCoreApplication::processEvents();
  hebdora::THebdora& c = widget->control();
  struct Case {
    const char* name;
    std::function<void()> request;
    int paints;         // runs of Paint, OnPaint and painted() each
    int paintEvents;    // paint events the widget receives
    bool paintsAtOnce;  // the paint happens inside the call
  };
  const Case cases[] = {
      {"SetTime", [&] { c.SetTime(3, "11:00", "12:00", "Lunch", "bob", ""); }, 1, 1, true},
      {"SetTime, bad day", [&] { c.SetTime(7, "11:00", "12:00", "Lunch", "bob", ""); }, 0, 0,
       false},
      {"ClearTimes", [&] { c.ClearTimes(); }, 1, 1, true},
      {"SetShowAll unchanged", [&] { c.SetShowAll(true); }, 1, 1, true},
      {"SetShowAll", [&] { c.SetShowAll(false); }, 1, 1, true},
      {"SetUser unchanged", [&] { c.SetUser(""); }, 1, 1, true},
      {"SetUser", [&] { c.SetUser("ann"); }, 1, 1, true},
      {"two writers in a row",
       [&] {
         c.SetShowAll(true);
         c.SetUser("");
       },
       2, 1, true},
      {"SetApptColor", [&] { c.SetApptColor(vcl::clYellow); }, 1, 1, false},
      {"SetApptColor unchanged", [&] { c.SetApptColor(vcl::clYellow); }, 0, 0, false},
      {"SetWeekDate", [&] { c.SetWeekDate(vcl::EncodeDate(2000, 1, 11)); }, 0, 0, false},
      {"SetDayStart", [&] { c.SetDayStart("7:00"); }, 0, 0, false},
      {"SetUserColor", [&] { c.SetUserColor("ann", vcl::clLime); }, 0, 0, false},
      {"Invalidate", [&] { c.Invalidate(); }, 1, 1, false},
      {"repaintControl", [&] { widget->repaintControl(); }, 1, 1, false},
      {"palette change",
       [&] {
         QPalette p = widget->palette();
         p.setColor(QPalette::Base, QColor(9, 9, 9));
         widget->setPalette(p);
       },
       1, 1, false},
      {"resize", [&] { widget->resize(707, 420); }, 1, 1, false},
  };
  // Another calendar, on the week after, paints right after each request.
  hebdora::THebdora other(nullptr);
  other.SetBounds(0, 0, 700, 400);
  other.SetWeekDate(vcl::EncodeDate(2000, 1, 18));

  int onPaint = 0;
  c.SetOnPaint([&](vcl::TObject*) { ++onPaint; });
  for (const Case& k : cases) {
    onPaint = 0;
    QSignalSpy painted(widget.get(), &THebdoraWidget::painted);
    PaintCounter counter(*widget);
    k.request();
    EXPECT_EQ(onPaint, k.paintsAtOnce ? k.paints : 0) << k.name;
    other.PaintControl();
    QTest::qWait(30);
    EXPECT_EQ(onPaint, k.paints) << k.name;
    EXPECT_EQ(painted.count(), k.paints) << k.name;
    EXPECT_EQ(counter.count, k.paintEvents) << k.name;
    if (k.paintsAtOnce) {
      EXPECT_EQ(hebdora::tDays[0], vcl::EncodeDate(2000, 1, 16)) << k.name << ": no late paint";
    }
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(WidgetTest, AChangeAfterADirectPaintIsNotLostToItsPresentation) {
  AddReview();
  QCoreApplication::processEvents();
  QSignalSpy painted(widget.get(), &THebdoraWidget::painted);
  widget->control().SetShowAll(true);  // paints at once and asks to be presented
  widget->control().SetWeekDate(vcl::EncodeDate(2000, 1, 11));
  widget->repaintControl();  // the new week must show
  QTest::qWait(30);
  EXPECT_EQ(painted.count(), 2);
  EXPECT_EQ(widget->control().PaintedDays()[0], vcl::EncodeDate(2000, 1, 9));

  // Qt's own update() paints the control anew as well.
  widget->control().SetWeekDate(vcl::EncodeDate(2000, 1, 18));
  widget->update();
  QTest::qWait(30);
  EXPECT_EQ(painted.count(), 3);
  EXPECT_EQ(widget->control().PaintedDays()[0], vcl::EncodeDate(2000, 1, 16));
}

TEST_F(WidgetTest, ApptColorChangeGivesExactlyOneDeferredUpdate) {
  AddReview();
  QCoreApplication::processEvents();
  PaintCounter counter(*widget);
  QSignalSpy painted(widget.get(), &THebdoraWidget::painted);

  ASSERT_TRUE(widget->setProperty("ApptColor", QColor(255, 255, 0)));
  EXPECT_EQ(painted.count(), 0) << "the writer does not paint itself";
  EXPECT_EQ(widget->control().ApptColor(), vcl::clYellow);
  QTest::qWait(50);
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(painted.count(), 1);
  EXPECT_EQ(widget->screenImage().pixelColor(250, 120), QColor(255, 255, 0));

  widget->setProperty("ApptColor", QColor(255, 255, 0));  // unchanged: nothing
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.count, 1);
}

TEST_F(WidgetTest, SystemColoursComeFromTheWidgetsOwnPalette) {
  // The columns are filled with clWindow and lettered in clWindowText; both
  // are drawn in the control's off-screen bitmap and must still follow the
  // palette of this widget, not the application's.
  const QPoint empty(150, 300);  // inside Monday's column, no box there
  QPalette own = widget->palette();
  own.setColor(QPalette::Base, QColor(1, 2, 3));
  widget->setPalette(own);
  widget->repaint();
  EXPECT_EQ(widget->screenImage().pixelColor(empty), QColor(1, 2, 3));

  // A later change of the palette, here one inherited from a parent, is
  // followed too (the widget is hidden now, so the control paints directly).
  QWidget parent;
  widget->setPalette(QPalette());
  widget->setParent(&parent);
  QPalette parentPalette = parent.palette();
  parentPalette.setColor(QPalette::Base, QColor(7, 8, 9));
  parent.setPalette(parentPalette);
  ASSERT_EQ(widget->palette().color(QPalette::Base), QColor(7, 8, 9));
  widget->control().PaintControl();
  EXPECT_EQ(widget->screenImage().pixelColor(empty), QColor(7, 8, 9));
  widget->setParent(nullptr);
  EXPECT_TRUE(errors.empty());
}

TEST_F(WidgetTest, EachWidgetsBitmapDrawsWithItsOwnDriver) {
  // Two calendars with different palettes, painting in turn: each bitmap
  // resolves system colours with its own widget's palette, never the other's.
  THebdoraWidget other;
  other.resize(700, 400);
  QPalette dark = other.palette();
  dark.setColor(QPalette::Base, QColor(20, 30, 40));
  other.setPalette(dark);
  QPalette light = widget->palette();
  light.setColor(QPalette::Base, QColor(250, 240, 230));
  widget->setPalette(light);

  const QPoint empty(150, 300);
  for (int round = 0; round < 2; ++round) {
    widget->control().PaintControl();
    other.control().PaintControl();
    EXPECT_EQ(widget->screenImage().pixelColor(empty), QColor(250, 240, 230)) << round;
    EXPECT_EQ(other.screenImage().pixelColor(empty), QColor(20, 30, 40)) << round;
  }
  EXPECT_NE(widget->control().Buffer().Driver(), other.control().Buffer().Driver());
  EXPECT_NE(widget->control().Buffer().Driver(), vcl::GraphicsDriver());
  EXPECT_TRUE(errors.empty());
}

TEST_F(WidgetTest, ResizingSetsWidthAndHeight) {
  widget->resize(350, 200);
  EXPECT_EQ(widget->control().Width(), 350);
  EXPECT_EQ(widget->control().Height(), 200);
  QSignalSpy painted(widget.get(), &THebdoraWidget::painted);
  QCoreApplication::processEvents();
  EXPECT_EQ(painted.count(), 1);
  EXPECT_EQ(widget->screenImage().size(), QSize(350, 200));
}

TEST_F(WidgetTest, PropertiesReadTheControlAndWriteThroughItsWriters) {
  hebdora::THebdora& c = widget->control();
  EXPECT_EQ(widget->property("ApptColor").value<QColor>(), kAqua);
  EXPECT_EQ(widget->property("ShowAllUsers").toBool(), true);
  EXPECT_EQ(widget->property("ShowUser").toString(), QString());
  EXPECT_EQ(widget->property("DayStart").toString(), QStringLiteral("8:00"));
  EXPECT_EQ(widget->property("DayEnd").toString(), QStringLiteral("17:00"));
  EXPECT_EQ(widget->property("WeekDate").toDateTime(), QDateTime(QDate(2000, 1, 4), QTime(0, 0)));
  EXPECT_EQ(widget->property("DayDate").toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));

  struct Case {
    const char* name;
    QVariant value;
    int paints;     // direct paints the writer makes
    int scheduled;  // paints the widget then asks for (a stored value shows at once)
  };
  const Case cases[] = {
      {"ShowAllUsers", false, 1, 0},
      {"ShowAllUsers", false, 1, 0},  // unchanged still paints
      {"ShowUser", QStringLiteral("ann"), 1, 0},
      {"ShowUser", QStringLiteral("ann"), 1, 0},
      {"DayStart", QStringLiteral("9:00"), 0, 1},
      {"DayEnd", QStringLiteral("18:00"), 0, 1},
      {"WeekDate", QDateTime(QDate(2024, 2, 29), QTime(13, 30)), 0, 1},
  };
  for (const Case& k : cases) {
    QSignalSpy painted(widget.get(), &THebdoraWidget::painted);
    ASSERT_TRUE(widget->setProperty(k.name, k.value)) << k.name;
    EXPECT_EQ(painted.count(), k.paints) << k.name;
    EXPECT_EQ(widget->property(k.name), k.value) << k.name;
    QCoreApplication::processEvents();
    EXPECT_EQ(painted.count(), k.paints + k.scheduled) << k.name;
  }
  EXPECT_FALSE(c.ShowAllUsers());
  EXPECT_EQ(c.ShowUser(), "ann");
  EXPECT_EQ(c.DayStart(), "9:00");
  EXPECT_EQ(c.DayEnd(), "18:00");
  EXPECT_DOUBLE_EQ(c.WeekDate(), vcl::EncodeDate(2024, 2, 29) + 13.5 / 24);

  EXPECT_FALSE(widget->setProperty("DayDate", QDateTime::currentDateTime())) << "read-only";
}

TEST_F(WidgetTest, UntakeableValuesChangeNothing) {
  const vcl::TDateTime week = widget->control().WeekDate();
  hebdora::qt_test::WarningLog log;
  widget->setProperty("ApptColor", QColor());
  widget->setProperty("WeekDate", QDateTime());
  widget->setProperty("WeekDate", QDateTime(QDate(10000, 1, 1), QTime(0, 0)));
  EXPECT_EQ(widget->control().ApptColor(), vcl::clAqua);
  EXPECT_EQ(widget->control().WeekDate(), week);
  EXPECT_EQ(log.warnings.size(), 3) << "each refused with a warning";
  EXPECT_TRUE(errors.empty());
}

TEST(THebdoraWidgetDesigner, DefaultConstructionSizeHintAndWritersBeforeShowing) {
  THebdoraWidget widget;
  EXPECT_EQ(widget.sizeHint(), QSize(700, 400));
  EXPECT_NE(vcl::GraphicsDriver(), nullptr) << "the widget brings the Qt graphics driver";
  // As a .ui form stores them: the writers paint during loading, before the
  // widget is ever shown, and that paint reaches the screen image.
  QSignalSpy painted(&widget, &THebdoraWidget::painted);
  widget.setProperty("ShowAllUsers", false);
  widget.setProperty("ShowUser", QStringLiteral("ann"));
  EXPECT_EQ(painted.count(), 2);
  EXPECT_EQ(widget.control().Width(), widget.screenImage().width());
}

}  // namespace
