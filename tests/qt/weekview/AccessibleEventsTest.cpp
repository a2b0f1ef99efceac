// SPDX-License-Identifier: MIT
// The week view's accessibility events as Qt hands them to its AT-SPI
// bridge: focus and selection follow the keyboard and the current event, a
// new week renames the days. Run through tests/qt/widget/with-atspi, which
// gives Qt an active bridge.
#include <gtest/gtest.h>

#include <QStandardItemModel>
#include <QTest>
#include <memory>
#include <vector>

#include "hebdora/qt/EventRoles.h"
#include "hebdora/qt/WeekView.h"
#include "qt/AccessibleEvents.h"

namespace {

using hebdora::testing::Capture;
using hebdora::testing::Event;
using hebdora::testing::g_events;
using hebdora::testing::HoldFocus;

const QDate kMonday(2026, 1, 12);

class WeekViewEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = QAccessible::installUpdateHandler(&Capture);
    g_events = &events;
    add("Stand-up", {8, 45}, {9, 0});
    add("Review", {9, 0}, {10, 30});
    view = std::make_unique<hebdora::WeekView>();
    view->setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    view->setTimeZone(QTimeZone::utc());
    view->setModel(&model);
    view->setWeek(kMonday);
    view->setScrollTime(QTime(8, 0));
    view->resize(900, 600);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ASSERT_TRUE(HoldFocus(*view));
    ASSERT_NE(QAccessible::queryAccessibleInterface(view.get()), nullptr);
    events.clear();
  }
  void TearDown() override {
    view.reset();
    g_events = nullptr;
    QAccessible::installUpdateHandler(previous_);
  }

  void add(const QString& title, QTime from, QTime to) {
    auto* item = new QStandardItem(title);
    item->setData(QDateTime(kMonday, from, QTimeZone::utc()), hebdora::StartRole);
    item->setData(QDateTime(kMonday, to, QTimeZone::utc()), hebdora::EndRole);
    item->setData(QStringLiteral("Work"), hebdora::CalendarRole);
    model.appendRow(item);
  }
  std::vector<Event> Take(QAccessible::Event type) {
    std::vector<Event> taken;
    for (const Event& e : events) {
      if (e.type == type) taken.push_back(e);
    }
    return taken;
  }

  QStandardItemModel model;
  std::unique_ptr<hebdora::WeekView> view;
  std::vector<Event> events;

 private:
  QAccessible::UpdateHandler previous_ = nullptr;
};

TEST_F(WeekViewEvents, FocusAndSelectionFollowTheCurrentEvent) {
  // Focusing the view made its first event current.
  view->setCurrentIndex(model.index(1, 0));
  EXPECT_EQ(Take(QAccessible::Focus),
            (std::vector<Event>{{QAccessible::Focus, "09:00–10:30 Review, Work"}}));
  EXPECT_EQ(Take(QAccessible::Selection),
            (std::vector<Event>{{QAccessible::Selection, "09:00–10:30 Review, Work"}}));
  events.clear();
  QTest::keyClick(view.get(), Qt::Key_Up);
  EXPECT_EQ(Take(QAccessible::Focus),
            (std::vector<Event>{{QAccessible::Focus, "08:45–09:00 Stand-up, Work"}}));

  // Without focus the selection moves and no focus is announced.
  view->clearFocus();
  events.clear();
  view->setCurrentIndex(model.index(1, 0));
  EXPECT_TRUE(Take(QAccessible::Focus).empty());
  EXPECT_EQ(Take(QAccessible::Selection).size(), 1u);
}

TEST_F(WeekViewEvents, AnEditRenamesTheEventWithItsNewTimes) {
  view->setEditable(true);
  view->setCurrentIndex(model.index(1, 0));
  events.clear();
  QTest::keyClick(view.get(), Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(Take(QAccessible::NameChanged),
            (std::vector<Event>{{QAccessible::NameChanged, "09:15–10:45 Review, Work"}}));
}

TEST_F(WeekViewEvents, ANewWeekRenamesTheDays) {
  view->showNextWeek();
  const std::vector<Event> renamed = Take(QAccessible::NameChanged);
  ASSERT_EQ(renamed.size(), 7u);
  EXPECT_EQ(renamed.front(), (Event{QAccessible::NameChanged, "Monday, 19 January 2026"}));
  EXPECT_EQ(renamed.back(), (Event{QAccessible::NameChanged, "Sunday, 25 January 2026"}));
  EXPECT_EQ(Take(QAccessible::ValueChanged).size(), 1u);
}

}  // namespace

int main(int argc, char** argv) {
  return hebdora::testing::RunThroughTheBridge(argc, argv, "test_weekview_atspi");
}
