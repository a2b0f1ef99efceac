// SPDX-License-Identifier: MIT
// The view's sources: a QStandardItemModel filled by hand needs no adapter,
// and a CalendarModel that follows the view shows each week it is moved to,
// in its zone.
#include <gtest/gtest.h>

#include <QStandardItemModel>

#include "hebdora/qt/CalendarModel.h"
#include "hebdora/qt/EventRoles.h"
#include "hebdora/qt/WeekView.h"

namespace {

using hebdora::WeekView;

TEST(WeekViewSources, AStandardItemModelFilledByHandIsShown) {
  // As the roles' header shows it.
  QStandardItemModel model;
  auto* item = new QStandardItem(QStringLiteral("Review"));
  item->setData(QDateTime(QDate(2026, 1, 12), QTime(9, 0)), hebdora::StartRole);
  item->setData(QDateTime(QDate(2026, 1, 12), QTime(10, 30)), hebdora::EndRole);
  model.appendRow(item);

  WeekView view;
  view.setModel(&model);
  view.setWeek(QDate(2026, 1, 14));
  view.resize(900, 600);
  view.setScrollTime(QTime(8, 0));
  view.show();
  const QRect rect = view.visualRect(model.index(0, 0));
  ASSERT_FALSE(rect.isEmpty());
  EXPECT_EQ(view.indexAt(rect.center()), model.index(0, 0));
  EXPECT_EQ(view.dateTimeAt(rect.topLeft() + QPoint(2, 1)).time().hour(), 9);
}

constexpr const char* kWork =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nX-WR-CALNAME:Work\r\n"
    "BEGIN:VEVENT\r\nUID:weekly\r\nDTSTART:20260105T090000Z\r\nDURATION:PT1H30M\r\n"
    "RRULE:FREQ=WEEKLY;COUNT=3\r\nSUMMARY:Review\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

TEST(WeekViewSources, ACalendarModelFollowsTheViewsWeeksAndZone) {
  WeekView view;
  view.setTimeZone(QTimeZone("Europe/Berlin"));
  view.setWeek(QDate(2026, 1, 12));
  hebdora::CalendarModel model;
  ASSERT_TRUE(model.addText(kWork, QStringLiteral("work")));
  ASSERT_TRUE(model.follow(&view));
  view.setModel(&model);
  view.resize(900, 600);
  view.setScrollTime(QTime(8, 0));
  view.show();

  EXPECT_EQ(model.first(), view.week());
  ASSERT_EQ(model.rowCount(), 1);
  const QModelIndex review = model.index(0, 0);
  EXPECT_EQ(review.data(hebdora::StartRole).toDateTime().time(), QTime(10, 0));
  EXPECT_FALSE(view.visualRect(review).isEmpty());
  EXPECT_EQ(view.dateTimeAt(view.visualRect(review).topLeft() + QPoint(2, 1)).time().hour(), 10);

  view.showNextWeek();
  EXPECT_EQ(model.first(), view.week());
  ASSERT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.index(0, 0).data(hebdora::UidRole).toString(), "weekly/20260119T090000Z");
  view.showNextWeek();
  EXPECT_EQ(model.rowCount(), 0) << "after the third time";

  view.showPreviousWeek();
  view.setDays(1);  // the Monday alone
  EXPECT_EQ(model.days(), 1);
  view.setTimeZone(QTimeZone("Asia/Tokyo"));
  EXPECT_EQ(model.timeZone(), QTimeZone("Asia/Tokyo"));
  ASSERT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.index(0, 0).data(hebdora::StartRole).toDateTime().time(), QTime(18, 0));
}

}  // namespace
