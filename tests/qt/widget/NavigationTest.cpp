// THebdoraWidget's week slots and weekChanged.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "hebdora/qt/THebdoraWidget.h"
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
      {"before the year 1", QDateTime(QDate(1, 1, 3), QTime(0, 0)),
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

}  // namespace
