// SPDX-License-Identifier: MIT
// The week view's accessibility events as Qt hands them to its AT-SPI
// bridge: focus and selection follow the keyboard and the current event, a
// new week renames the days. Run through tests/qt/widget/with-atspi, which
// gives Qt an active bridge.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QStandardItemModel>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <vector>

#include "hebdora/qt/EventRoles.h"
#include "hebdora/qt/WeekView.h"

namespace {

struct Event {
  QAccessible::Event type;
  QString name;  // of the object the event is about
  bool operator==(const Event&) const = default;
};

void PrintTo(const Event& e, std::ostream* out) {
  *out << "{" << static_cast<int>(e.type) << ", \"" << e.name.toStdString() << "\"}";
}

std::vector<Event>* g_events = nullptr;

void Capture(QAccessibleEvent* event) {
  if (g_events == nullptr) return;
  QAccessibleInterface* iface = event->accessibleInterface();
  g_events->push_back(
      {event->type(), iface != nullptr ? iface->text(QAccessible::Name) : QString()});
}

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
    view->activateWindow();
    static_cast<void>(QTest::qWaitForWindowActive(view.get()));
    view->setFocus(Qt::OtherFocusReason);
    // Without a window manager the activation can come and go while the X
    // server settles: ask again until the focus has held for 100 ms.
    for (int waited = 0, held = 0; held < 100 && waited < 10000; waited += 10) {
      if (view->hasFocus()) {
        held += 10;
      } else {
        held = 0;
        view->activateWindow();
        view->setFocus(Qt::OtherFocusReason);
      }
      QTest::qWait(10);
    }
    ASSERT_TRUE(view->hasFocus());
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
  ::testing::InitGoogleTest(&argc, argv);
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "test_weekview_atspi: run it through tests/qt/widget/with-atspi\n");
    return 1;
  }
  // The test environment chose offscreen, which has no accessibility bridge.
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  QApplication app(argc, argv);
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
  // The bridge turns active once it has reached the accessibility bus.
  QElapsedTimer clock;
  clock.start();
  while (!QAccessible::isActive() && clock.elapsed() < 10000) QTest::qWait(20);
  if (!QAccessible::isActive()) {
    std::fprintf(stderr, "test_weekview_atspi: Qt's AT-SPI bridge did not become active\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
