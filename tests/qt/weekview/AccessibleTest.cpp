// SPDX-License-Identifier: MIT
// The week view's accessibility tree: a table of the shown days whose
// children are their events in keyboard order, named by time range in the
// view's locale, title and calendar; only what is on screen is visible; the
// actions activate and focus an event.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QKeySequence>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <vector>

#include "hebdora/qt/EventRoles.h"
#include "hebdora/qt/WeekView.h"

namespace {

using hebdora::WeekView;

const QDate kMonday(2026, 1, 12);

std::vector<QString> Names(QAccessibleInterface* parent) {
  std::vector<QString> names;
  for (int i = 0; i < parent->childCount(); ++i)
    names.push_back(parent->child(i)->text(QAccessible::Name));
  return names;
}

class WeekViewAccessible : public ::testing::Test {
 protected:
  void SetUp() override {
    QAccessible::setActive(true);
    add("Review", 0, {9, 0}, 0, {10, 30});
    add("Stand-up", 0, {8, 45}, 0, {9, 0});
    add("Late call", 0, {21, 0}, 0, {22, 0});
    add("Trip", 0, {0, 0}, 2, {0, 0}, true);
    add("Night shift", 2, {22, 0}, 3, {6, 0});
    view.setModel(&model);
    view.setTimeZone(QTimeZone::utc());
    view.resize(900, 600);
    view.setScrollTime(QTime(8, 0));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setWeek(kMonday);
    table = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(table, nullptr);
  }
  void TearDown() override { QAccessible::setActive(false); }

  void add(const QString& title, int day, QTime from, int lastDay, QTime to, bool allDay = false) {
    auto* item = new QStandardItem(title);
    item->setData(QDateTime(kMonday.addDays(day), from, QTimeZone::utc()), hebdora::StartRole);
    item->setData(QDateTime(kMonday.addDays(lastDay), to, QTimeZone::utc()), hebdora::EndRole);
    item->setData(allDay, hebdora::AllDayRole);
    item->setData(QStringLiteral("Work"), hebdora::CalendarRole);
    item->setData(QStringLiteral("Room 4"), hebdora::LocationRole);
    model.appendRow(item);
  }

  QStandardItemModel model;
  WeekView view;
  QAccessibleInterface* table = nullptr;
};

TEST_F(WeekViewAccessible, ATableOfDaysWhoseChildrenAreTheirEventsNamedInTheLocale) {
  view.setLocale(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(table->role(), QAccessible::Table);
  ASSERT_EQ(table->childCount(), 7);
  QAccessibleInterface* monday = table->child(0);
  EXPECT_EQ(monday->role(), QAccessible::Column);
  EXPECT_EQ(monday->text(QAccessible::Name), "Montag, 12. Januar 2026");
  EXPECT_EQ(monday->parent(), table);
  EXPECT_EQ(table->indexOfChild(monday), 0);
  // The day's bar first, then its timed events in time order.
  EXPECT_EQ(Names(monday),
            (std::vector<QString>{"all day Trip, Work", "08:45–09:00 Stand-up, Work",
                                  "09:00–10:30 Review, Work", "21:00–22:00 Late call, Work"}));
  QAccessibleInterface* review = monday->child(2);
  EXPECT_EQ(review->role(), QAccessible::Cell);
  EXPECT_EQ(review->text(QAccessible::Description), "Room 4");
  EXPECT_EQ(review->parent(), monday);
  EXPECT_EQ(monday->indexOfChild(review), 2);
  // The night shift is a child of both its days.
  EXPECT_EQ(Names(table->child(2)).back(), "Mi. 22:00–Do. 06:00 Night shift, Work");
  EXPECT_EQ(Names(table->child(3)),
            (std::vector<QString>{"Mi. 22:00–Do. 06:00 Night shift, Work"}));

  // Sunday first: Monday is the second day; a place names what stands there now.
  view.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(table->child(0)->text(QAccessible::Name), "Sunday, January 11, 2026");
  EXPECT_EQ(table->child(1)->child(2)->text(QAccessible::Name), "9:00 AM–10:30 AM Review, Work");
  EXPECT_FALSE(review->isValid()) << "Sunday shows no third event";
  view.setDays(3);
  EXPECT_EQ(table->childCount(), 3);

  // A free quarter hour under the keyboard cursor is its day's value.
  view.setFocus();
  view.setCurrentIndex(model.index(2, 0));  // the late call, Monday 21:00
  QTest::keyClick(&view, Qt::Key_Down);
  EXPECT_FALSE(view.currentIndex().isValid()) << "on free grid after the last event";
  EXPECT_EQ(table->child(1)->text(QAccessible::Value), "10:00 PM");
  EXPECT_EQ(table->child(0)->text(QAccessible::Value), "");
}

TEST_F(WeekViewAccessible, OnlyWhatIsOnScreenIsVisibleAndRectsAreWhereTheViewDrawsThem) {
  QAccessibleInterface* monday = table->child(0);
  ASSERT_EQ(monday->childCount(), 4);
  QAccessibleInterface* review = monday->child(2);
  QAccessibleInterface* late = monday->child(3);
  EXPECT_FALSE(review->state().invisible);
  EXPECT_TRUE(late->state().invisible) << "21:00 is below the part scrolled to";
  EXPECT_TRUE(late->state().offscreen);
  EXPECT_FALSE(monday->child(0)->state().invisible) << "the lane is always shown";

  const QModelIndex reviewIndex = model.index(0, 0);
  const QRect drawn = view.visualRect(reviewIndex);
  EXPECT_EQ(review->rect(), QRect(view.viewport()->mapToGlobal(drawn.topLeft()), drawn.size()));
  const QPoint centre = review->rect().center();
  EXPECT_EQ(monday->childAt(centre.x(), centre.y()), review);
  EXPECT_EQ(table->childAt(centre.x(), centre.y()), monday);

  view.scrollTo(model.index(2, 0));
  EXPECT_FALSE(late->state().invisible) << "scrolled to";
  EXPECT_TRUE(review->state().invisible || view.visualRect(reviewIndex).bottom() > 0);

  view.hide();
  EXPECT_TRUE(review->state().invisible);
}

TEST_F(WeekViewAccessible, ActionsActivateAndFocusAndTheFocusChildIsTheCurrentEvent) {
  QAccessibleInterface* review = table->child(0)->child(2);
  QAccessibleActionInterface* actions = review->actionInterface();
  ASSERT_NE(actions, nullptr);
  EXPECT_EQ(actions->actionNames(), (QStringList{QAccessibleActionInterface::pressAction(),
                                                 QAccessibleActionInterface::setFocusAction()}));
  QSignalSpy activated(&view, &QAbstractItemView::activated);
  actions->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_EQ(activated.count(), 1);
  EXPECT_EQ(activated.at(0).at(0).value<QModelIndex>(), model.index(0, 0));

  view.activateWindow();
  actions->doAction(QAccessibleActionInterface::setFocusAction());
  EXPECT_EQ(view.currentIndex(), model.index(0, 0));
  if (view.hasFocus()) {
    EXPECT_EQ(table->focusChild(), review);
    EXPECT_TRUE(review->state().focused);
  }
  EXPECT_TRUE(review->state().selected || !view.selectionModel()->hasSelection());

  // Its place names whatever stands there now.
  model.removeRow(0);
  EXPECT_EQ(review->text(QAccessible::Name).contains("Late call"), true)
      << review->text(QAccessible::Name).toStdString();
  model.clear();
  EXPECT_FALSE(review->isValid());
  EXPECT_EQ(review->text(QAccessible::Name), QString());
}

TEST_F(WeekViewAccessible, AnEditableEventHasTheKeyboardEditsAsActions) {
  QAccessibleInterface* review = table->child(0)->child(2);
  QAccessibleActionInterface* actions = review->actionInterface();
  ASSERT_NE(actions, nullptr);
  EXPECT_EQ(actions->actionNames().size(), 2) << "a view that is not editable";
  view.setEditable(true);
  const QStringList names = actions->actionNames();
  ASSERT_TRUE(names.contains("Move later")) << names.join(", ").toStdString();
  EXPECT_TRUE(names.contains("End earlier"));
  EXPECT_EQ(
      actions->keyBindingsForAction("Move later"),
      QStringList{
          QKeySequence(Qt::ControlModifier | Qt::Key_Down).toString(QKeySequence::NativeText)});

  actions->doAction("Move later");
  actions->doAction("Move to the day after");
  EXPECT_EQ(model.index(0, 0).data(hebdora::StartRole).toDateTime(),
            QDateTime(kMonday.addDays(1), QTime(9, 15), QTimeZone::utc()));

  model.item(0)->setEditable(false);
  QAccessibleInterface* tuesday = table->child(1);
  for (int i = 0; i < tuesday->childCount(); ++i) {
    if (!tuesday->child(i)->text(QAccessible::Name).contains("Review")) continue;
    EXPECT_EQ(tuesday->child(i)->actionInterface()->actionNames().size(), 2) << "a read-only event";
  }
}

}  // namespace
