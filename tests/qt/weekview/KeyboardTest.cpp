// SPDX-License-Identifier: MIT
// WeekView's keyboard walk: Tab in, arrows through a day's events and free
// quarter hours and across days, Home/End, PageUp/PageDown, Enter.
#include <QSignalSpy>
#include <QTest>

#include "WeekViewFixture.h"

namespace hebdora::weekview_test {
namespace {

class KeyboardTest : public WeekViewTest {
 protected:
  void SetUp() override {
    WeekViewTest::SetUp();
    holiday = add(QStringLiteral("holiday"), 0, {0, 0}, 1, {0, 0}, true);
    early = add(QStringLiteral("early"), 0, {9, 0}, {10, 0});
    late = add(QStringLiteral("late"), 0, {11, 0}, {12, 0});
    tuesday = add(QStringLiteral("tuesday"), 1, {9, 30}, {10, 30});
    view.resize(1400, 500);  // not the whole day in view
    QApplication::setActiveWindow(&view);
    view.setFocus(Qt::TabFocusReason);
  }

  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&view, key, modifiers);
  }
  QString current() const { return view.currentIndex().data().toString(); }
  // Where the focus frame is drawn: the focused piece, or none.
  std::vector<Painted> focused() {
    std::vector<Painted> result;
    for (const Painted& piece : paint())
      if (piece.focused) result.push_back(piece);
    return result;
  }

  QModelIndex holiday, early, late, tuesday;
};

TEST_F(KeyboardTest, TabInArrowsHomeEndAndEnter) {
  QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(&view, &focusIn);
  // The first place with an event: Monday's bar.
  EXPECT_EQ(view.currentIndex(), holiday);
  key(Qt::Key_Down);  // the free quarter hours of Monday's night come first
  EXPECT_FALSE(view.currentIndex().isValid());
  EXPECT_TRUE(focused().empty());
  key(Qt::Key_End);
  EXPECT_EQ(view.currentIndex(), late);
  key(Qt::Key_Up);  // 10:45, 10:30, 10:15, 10:00 are free
  EXPECT_FALSE(view.currentIndex().isValid());
  for (int i = 0; i < 3; ++i) key(Qt::Key_Up);
  key(Qt::Key_Up);
  EXPECT_EQ(view.currentIndex(), early);
  const auto frame = focused();
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame[0].row, early.row());

  key(Qt::Key_Right);  // 9:00 on Tuesday is free; 9:30 is the event
  EXPECT_FALSE(view.currentIndex().isValid());
  key(Qt::Key_Down);
  key(Qt::Key_Down);
  EXPECT_EQ(view.currentIndex(), tuesday);
  key(Qt::Key_Left);
  EXPECT_EQ(view.currentIndex(), early);
  key(Qt::Key_Home);
  EXPECT_EQ(view.currentIndex(), holiday);

  QSignalSpy activated(&view, &WeekView::activated);
  key(Qt::Key_End);
  key(Qt::Key_Return);
  ASSERT_EQ(activated.count(), 1);
  EXPECT_EQ(activated[0][0].value<QModelIndex>(), late);
}

TEST_F(KeyboardTest, PageKeysChangeTheWeekAndLeftRightMirrorInRightToLeft) {
  QSignalSpy weekChanged(&view, &WeekView::weekChanged);
  view.setCurrentIndex(early);
  key(Qt::Key_PageDown);
  EXPECT_EQ(view.week(), kMonday.addDays(7));
  EXPECT_FALSE(view.currentIndex().isValid());  // no events next week: a free slot
  key(Qt::Key_PageUp);
  EXPECT_EQ(view.week(), kMonday);
  EXPECT_EQ(weekChanged.count(), 2);
  // Back on Monday at 9:00: the event there.
  EXPECT_EQ(view.currentIndex(), early);

  view.setLayoutDirection(Qt::RightToLeft);
  key(Qt::Key_Left);  // towards Tuesday, which lies to the left now
  key(Qt::Key_Down);
  key(Qt::Key_Down);
  EXPECT_EQ(view.currentIndex(), tuesday);
}

TEST_F(KeyboardTest, MovingToAFreeSlotScrollsItIntoView) {
  view.setCurrentIndex(early);
  const int scroll = view.verticalScrollBar()->value();
  key(Qt::Key_End);
  key(Qt::Key_Down);  // 12:00, then down the afternoon and evening
  for (int i = 0; i < 40; ++i) key(Qt::Key_Down);
  EXPECT_GT(view.verticalScrollBar()->value(), scroll);
  EXPECT_FALSE(view.currentIndex().isValid());
}

}  // namespace
}  // namespace hebdora::weekview_test
