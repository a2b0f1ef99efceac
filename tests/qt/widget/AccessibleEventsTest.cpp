// SPDX-License-Identifier: MIT
// The accessibility events of the calendar as Qt hands them to its AT-SPI
// bridge: focus and selection follow the keyboard, a slot is a value change,
// a new week renames the days, and a paint with other appointments reorders
// their day. Run through with-atspi, which gives Qt an active bridge.
#include <gtest/gtest.h>

#include "qt/widget/AccessibleFixture.h"

namespace {

using hebdora::testing::AccessibleTest;
using hebdora::testing::Event;

TEST_F(AccessibleTest, FocusAndSelectionFollowTheKeyboard) {
  QTest::keyClick(widget.get(), Qt::Key_Right);
  QTest::keyClick(widget.get(), Qt::Key_Right);
  QTest::keyClick(widget.get(), Qt::Key_Down);
  QTest::keyClick(widget.get(), Qt::Key_Down);
  const std::vector<Event> moves = events;
  EXPECT_EQ(Take(QAccessible::Focus),
            (std::vector<Event>{{QAccessible::Focus, "Mon 1/3/2000"},
                                {QAccessible::Focus, "Tue 1/4/2000"},
                                {QAccessible::Focus, "8:00-8:30 Standup"},
                                {QAccessible::Focus, "9:00-10:30 Review"}}));
  events = moves;
  EXPECT_EQ(Take(QAccessible::Selection).size(), 4u);

  // A slot of a day without appointments is that day's value.
  QTest::keyClick(widget.get(), Qt::Key_End);
  events.clear();
  QTest::keyClick(widget.get(), Qt::Key_Down);
  EXPECT_EQ(Take(QAccessible::ValueChanged),
            (std::vector<Event>{{QAccessible::ValueChanged, "Sat 1/8/2000"}}));

  // Without focus the selection moves and announces no focus.
  widget->clearFocus();
  events.clear();
  widget->setCurrent(3, 2);
  const std::vector<Event> unfocused = events;
  EXPECT_TRUE(Take(QAccessible::Focus).empty());
  events = unfocused;
  EXPECT_EQ(Take(QAccessible::Selection),
            (std::vector<Event>{{QAccessible::Selection, "11:00-12:00 Lunch"}}));
}

TEST_F(AccessibleTest, FocusOnTheWidgetIsFollowedByItsCurrentChild) {
  widget->setCurrent(2, 0);
  widget->clearFocus();
  events.clear();
  widget->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  EXPECT_EQ(Take(QAccessible::Focus),
            (std::vector<Event>{{QAccessible::Focus, "Week calendar"},
                                {QAccessible::Focus, "9:00-10:30 Review"}}));
}

TEST_F(AccessibleTest, ANewWeekRenamesTheDaysBeforeTheFocusMoves) {
  widget->setCurrent(2, 0);
  events.clear();
  QTest::keyClick(widget.get(), Qt::Key_PageDown);
  std::vector<Event> names;
  for (const Event& e : events) {
    if (e.type == QAccessible::NameChanged || e.type == QAccessible::Focus) names.push_back(e);
  }
  ASSERT_EQ(names.size(), 8u);
  EXPECT_EQ(names[2], (Event{QAccessible::NameChanged, "Tue 1/11/2000"}));
  EXPECT_EQ(names[7], (Event{QAccessible::Focus, "Tue 1/11/2000"}))
      << "the day is announced with its new name";
}

TEST_F(AccessibleTest, APaintWithOtherAppointmentsReordersTheirDays) {
  widget->control().SetTime(5, "13:00", "14:00", "Plan", "", "");  // paints at once
  EXPECT_EQ(Take(QAccessible::ObjectReorder),
            (std::vector<Event>{{QAccessible::ObjectReorder, "Fri 1/7/2000"}}));
  widget->repaintControl();  // the same appointments: nothing
  QTest::qWait(30);
  EXPECT_TRUE(Take(QAccessible::ObjectReorder).empty());
  widget->control().ClearTimes();
  EXPECT_EQ(Take(QAccessible::ObjectReorder),
            (std::vector<Event>{{QAccessible::ObjectReorder, "Tue 1/4/2000"},
                                {QAccessible::ObjectReorder, "Wed 1/5/2000"},
                                {QAccessible::ObjectReorder, "Fri 1/7/2000"}}));
}

}  // namespace

int main(int argc, char** argv) {
  return hebdora::testing::RunThroughTheBridge(argc, argv, "test_qt_atspi");
}
