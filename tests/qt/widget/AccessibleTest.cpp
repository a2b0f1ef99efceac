// SPDX-License-Identifier: MIT
// The calendar through Qt's accessibility API: the table of days with their
// appointments, names, roles, states, positions and actions.
#include <QSignalSpy>
#include <functional>
#include <utility>
#include <vector>

#include "qt/widget/AccessibleFixture.h"

namespace {

using hebdora::THebdoraWidget;
using hebdora::testing::AccessibleTest;
using hebdora::testing::Names;

TEST_F(AccessibleTest, ATableOfSevenDaysEachWithItsAppointmentsInTimeOrder) {
  EXPECT_EQ(calendar->role(), QAccessible::Table);
  EXPECT_EQ(calendar->text(QAccessible::Name), QStringLiteral("Week calendar"));
  EXPECT_EQ(calendar->text(QAccessible::Value), QStringLiteral("Sun 1/2/2000 to Sat 1/8/2000"));
  widget->setAccessibleName(QStringLiteral("Team week"));
  EXPECT_EQ(calendar->text(QAccessible::Name), QStringLiteral("Team week"));

  ASSERT_EQ(calendar->childCount(), 7);
  EXPECT_EQ(Names(calendar),
            (std::vector<QString>{"Sun 1/2/2000", "Mon 1/3/2000", "Tue 1/4/2000", "Wed 1/5/2000",
                                  "Thu 1/6/2000", "Fri 1/7/2000", "Sat 1/8/2000"}));
  QAccessibleInterface* tuesday = calendar->child(2);
  EXPECT_EQ(tuesday->role(), QAccessible::ColumnHeader);
  EXPECT_EQ(tuesday->parent(), calendar);
  EXPECT_EQ(calendar->indexOfChild(tuesday), 2);
  EXPECT_EQ(Names(tuesday), (std::vector<QString>{"8:00-8:30 Standup", "9:00-10:30 Review"}));
  EXPECT_EQ(tuesday->child(0)->text(QAccessible::Description), QStringLiteral("bob"));
  EXPECT_EQ(tuesday->child(1)->text(QAccessible::Description), QStringLiteral("ann"));
  EXPECT_EQ(tuesday->child(1)->role(), QAccessible::Cell);
  EXPECT_EQ(tuesday->child(1)->parent(), tuesday);
  EXPECT_EQ(tuesday->indexOfChild(tuesday->child(1)), 1);
  EXPECT_EQ(Names(calendar->child(3)), (std::vector<QString>{"11:00-12:00 Lunch"}));
  EXPECT_EQ(calendar->child(0)->childCount(), 0);
  EXPECT_EQ(calendar->child(7), nullptr);
  EXPECT_EQ(tuesday->child(2), nullptr);

  // Where they are on the screen, and what lies under a point.
  const QPoint onReview = widget->mapToGlobal(QPoint(250, 100));
  EXPECT_EQ(tuesday->rect(), QRect(widget->mapToGlobal(QPoint(200, 0)), QSize(100, 400)));
  EXPECT_TRUE(tuesday->child(1)->rect().contains(onReview));
  EXPECT_EQ(calendar->childAt(onReview.x(), onReview.y()), tuesday);
  EXPECT_EQ(tuesday->childAt(onReview.x(), onReview.y()), tuesday->child(1));

  // A user filter takes the hidden appointments out of the tree.
  widget->setShowUser(QStringLiteral("ann"));
  widget->setShowAllUsers(false);
  EXPECT_EQ(Names(tuesday), (std::vector<QString>{"9:00-10:30 Review"}));
  EXPECT_EQ(calendar->child(3)->childCount(), 0);
}

TEST_F(AccessibleTest, TheKeyboardMovesFocusAndSelectionThroughTheTree) {
  QAccessibleInterface* tuesday = calendar->child(2);
  QTest::keyClick(widget.get(), Qt::Key_Right);
  QTest::keyClick(widget.get(), Qt::Key_Right);
  EXPECT_TRUE(tuesday->state().focused);
  EXPECT_TRUE(tuesday->state().selected);
  EXPECT_FALSE(calendar->child(1)->state().selected);
  EXPECT_EQ(calendar->focusChild(), tuesday);

  QTest::keyClick(widget.get(), Qt::Key_Down);
  QTest::keyClick(widget.get(), Qt::Key_Down);
  QAccessibleInterface* review = tuesday->child(1);
  EXPECT_TRUE(review->state().focused);
  EXPECT_TRUE(review->state().selected);
  EXPECT_FALSE(tuesday->child(0)->state().focused);
  EXPECT_FALSE(tuesday->state().focused) << "the focus is on the appointment inside the day";
  EXPECT_EQ(calendar->focusChild(), review);

  // A day without appointments: its current slot is the day's value.
  QTest::keyClick(widget.get(), Qt::Key_End);
  EXPECT_EQ(calendar->child(6)->text(QAccessible::Value), QString());
  QTest::keyClick(widget.get(), Qt::Key_Down);
  EXPECT_EQ(calendar->child(6)->text(QAccessible::Value), QStringLiteral("8:00"));
  EXPECT_TRUE(calendar->child(6)->state().focused);

  // Without focus the selection still follows; nothing is focused.
  widget->clearFocus();
  widget->setCurrent(3, 2);
  EXPECT_TRUE(calendar->child(3)->child(0)->state().selected);
  EXPECT_FALSE(calendar->child(3)->child(0)->state().focused);
  EXPECT_EQ(calendar->focusChild(), nullptr);
}

TEST_F(AccessibleTest, ANewWeekRenamesTheDaysAndTheTreeFollowsTheAppointments) {
  QTest::keyClick(widget.get(), Qt::Key_PageDown);
  EXPECT_EQ(calendar->child(2)->text(QAccessible::Name), QStringLiteral("Tue 1/11/2000"));
  EXPECT_EQ(calendar->text(QAccessible::Value), QStringLiteral("Sun 1/9/2000 to Sat 1/15/2000"));

  widget->control().SetTime(5, "13:00", "14:00", "Plan", "", "");
  EXPECT_EQ(Names(calendar->child(5)), (std::vector<QString>{"1:00-2:00 Plan"}));
  const QAccessible::Id lunch = QAccessible::uniqueId(calendar->child(3)->child(0));
  ASSERT_NE(QAccessible::accessibleInterface(lunch), nullptr);
  widget->control().ClearTimes();
  EXPECT_EQ(QAccessible::accessibleInterface(lunch), nullptr) << "its place is empty now";
  EXPECT_EQ(calendar->child(3)->childCount(), 0);
}

// An appointment's interface never goes on to name another appointment: at
// each change of what a day shows, the interfaces of its appointments are
// taken out of Qt's cache (their ids no longer resolve), and the day's
// children are made anew. Days that show the same keep theirs.
TEST_F(AccessibleTest, AnInterfaceHandedOutNeverNamesAnotherAppointment) {
  const auto c = [&]() -> hebdora::THebdora& { return widget->control(); };
  struct Case {
    const char* change;
    std::function<void()> apply;
    std::vector<QString> tuesday;  // the names Tuesday's children give after it
  };
  const Case cases[] = {
      {"another week, filled anew",
       [&] {
         widget->showNextWeek();
         c().ClearTimes();
         c().SetTime(2, "8:00", "8:30", "Retro", "bob", "");
         c().SetTime(2, "9:00", "10:30", "Planning", "ann", "");
         c().SetTime(3, "11:00", "12:00", "Lunch", "bob", "");
       },
       {"8:00-8:30 Retro", "9:00-10:30 Planning"}},
      {"the same places with other texts",
       [&] {
         for (const auto& entry : c().Times()->Entries()) {
           if (auto* r = dynamic_cast<hebdora::TApptTimes*>(entry.Object.get()))
             r->sText += " (moved)";
         }
         widget->repaint();
       },
       {"8:00-8:30 Standup (moved)", "9:00-10:30 Review (moved)"}},
      {"a user filter",
       [&] {
         widget->setShowUser(QStringLiteral("ann"));
         widget->setShowAllUsers(false);
       },
       {"9:00-10:30 Review"}},
      {"the week alone",
       [&] {
         widget->showNextWeek();
         QCoreApplication::processEvents();
       },
       {"8:00-8:30 Standup", "9:00-10:30 Review"}},
  };
  for (const Case& k : cases) {
    if (&k != cases) {  // each change from the calendar of the fixture
      TearDown();
      SetUp();
    }
    QAccessibleInterface* tuesday = calendar->child(2);
    const std::vector<QString> before = Names(tuesday);
    ASSERT_EQ(before, (std::vector<QString>{"8:00-8:30 Standup", "9:00-10:30 Review"}));
    const QAccessible::Id standup = QAccessible::uniqueId(tuesday->child(0));
    const QAccessible::Id review = QAccessible::uniqueId(tuesday->child(1));
    const QAccessible::Id sunday = QAccessible::uniqueId(calendar->child(0));
    k.apply();
    for (const auto& [id, name] : {std::pair{standup, before[0]}, std::pair{review, before[1]}}) {
      QAccessibleInterface* kept = QAccessible::accessibleInterface(id);
      if (kept != nullptr) {
        EXPECT_TRUE(kept->isValid()) << k.change;
        EXPECT_EQ(kept->text(QAccessible::Name), name) << k.change;
      }
    }
    EXPECT_EQ(Names(calendar->child(2)), k.tuesday) << k.change;
    EXPECT_EQ(QAccessible::accessibleInterface(sunday), calendar->child(0)) << "days are kept";
  }
}

// Only the days that show something else lose their appointments' interfaces.
TEST_F(AccessibleTest, ADayThatShowsTheSameKeepsItsInterfaces) {
  QAccessibleInterface* review = calendar->child(2)->child(1);
  const QAccessible::Id reviewId = QAccessible::uniqueId(review);
  const QAccessible::Id lunchId = QAccessible::uniqueId(calendar->child(3)->child(0));
  widget->control().SetTime(3, "13:00", "14:00", "Plan", "", "");  // Wednesday only
  EXPECT_EQ(QAccessible::accessibleInterface(reviewId), review);
  EXPECT_EQ(review->text(QAccessible::Name), QStringLiteral("9:00-10:30 Review"));
  EXPECT_EQ(QAccessible::accessibleInterface(lunchId), nullptr);
  EXPECT_EQ(Names(calendar->child(3)),
            (std::vector<QString>{"11:00-12:00 Lunch", "1:00-2:00 Plan"}));
}

TEST_F(AccessibleTest, ActionsPressAndFocusAnAppointment) {
  QSignalSpy activated(widget.get(), &THebdoraWidget::appointmentActivated);
  QAccessibleInterface* review = calendar->child(2)->child(1);
  QAccessibleActionInterface* actions = review->actionInterface();
  ASSERT_NE(actions, nullptr);
  actions->doAction(QAccessibleActionInterface::setFocusAction());
  EXPECT_EQ(widget->currentAppointment(), 0);
  EXPECT_EQ(widget->currentDay(), 2);
  actions->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_EQ(activated.count(), 1);
  EXPECT_EQ(activated[0][0].toInt(), 0);
}

TEST_F(AccessibleTest, TheInterfacesGoWithTheWidget) {
  QAccessibleInterface* review = calendar->child(2)->child(1);
  const QAccessible::Id calendarId = QAccessible::uniqueId(calendar);
  const QAccessible::Id reviewId = QAccessible::uniqueId(review);
  const QAccessible::Id dayId = QAccessible::uniqueId(calendar->child(2));
  widget.reset();
  EXPECT_EQ(QAccessible::accessibleInterface(calendarId), nullptr);
  EXPECT_EQ(QAccessible::accessibleInterface(reviewId), nullptr);
  EXPECT_EQ(QAccessible::accessibleInterface(dayId), nullptr);
}

}  // namespace
