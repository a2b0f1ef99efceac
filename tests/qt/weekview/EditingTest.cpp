// SPDX-License-Identifier: MIT
// Editing in the week view: moves, resizes and new ranges by pointer and
// keyboard, drops, refusals and undo.
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>
#include <memory>

#include "WeekViewFixture.h"
#include "hebdora/qt/CalendarModel.h"

namespace hebdora::weekview_test {
namespace {

QDateTime utc(int day, QTime time) {
  return QDateTime(kMonday.addDays(day), time, QTimeZone::utc());
}

// Refuses setData of one role.
class RefusingModel : public QStandardItemModel {
 public:
  int refused = -1;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role == refused) return false;
    return QStandardItemModel::setData(index, value, role);
  }
};

class EditingTest : public WeekViewTest {
 protected:
  void SetUp() override {
    WeekViewTest::SetUp();
    view.setEditable(true);
  }

  // The viewport point at the middle of day's column at time on the grid
  // (or on the all-day lane for an invalid time).
  QPoint at(int day, QTime time = {}) {
    const QDate date = kMonday.addDays(day);
    int left = -1;
    int right = -1;
    const int probeY = view.viewport()->height() - 5;
    for (int x = 0; x < view.viewport()->width(); ++x) {
      if (view.dateTimeAt(QPoint(x, probeY)).date() == date) {
        if (left < 0) left = x;
        right = x;
      }
    }
    const int x = (left + right) / 2;
    for (int y = 0; y < view.viewport()->height(); ++y) {
      const QDateTime here = view.dateTimeAt(QPoint(x, y));
      if (!here.isValid()) continue;
      if (!time.isValid() && here.time() == QTime(0, 0)) return QPoint(x, y + 2);
      if (time.isValid() && y > 0 && here.time() >= time && here != view.dateTimeAt(QPoint(x, 0)))
        return QPoint(x, y);
    }
    ADD_FAILURE() << "no point for " << day;
    return {};
  }

  void drag(const QPoint& from, const QPoint& to) {
    QWidget* port = view.viewport();
    QTest::mousePress(port, Qt::LeftButton, {}, from);
    QTest::mouseMove(port, from + QPoint(0, 20));  // beyond the drag distance
    QTest::mouseMove(port, to);
    QTest::mouseRelease(port, Qt::LeftButton, {}, to);
  }
};

TEST_F(EditingTest, MoveFollowsThePointerOnTheSnapGridAcrossHoursAndDays) {
  struct Case {
    int day;
    QTime pointer;  // where the press at 9:30 is dragged to
    QDateTime start;
  } cases[] = {
      {0, QTime(11, 30), utc(0, QTime(11, 0))},
      {1, QTime(11, 37), utc(1, QTime(11, 0))},  // 127 minutes: two hours on the grid
      {3, QTime(8, 10), utc(3, QTime(7, 45))},   // 80 minutes back: 75
  };
  for (const Case& c : cases) {
    model.clear();
    const QModelIndex review = add(QStringLiteral("Review"), 0, QTime(9, 0), QTime(10, 0));
    QSignalSpy clicked(&view, &QAbstractItemView::clicked);
    QSignalSpy committed(&view, &WeekView::editCommitted);
    drag(at(0, QTime(9, 30)), at(c.day, c.pointer));
    EXPECT_EQ(review.data(StartRole).toDateTime(), c.start) << c.day;
    EXPECT_EQ(review.data(EndRole).toDateTime(), c.start.addSecs(3600));
    EXPECT_EQ(clicked.count(), 0) << "a drag is no click";
    ASSERT_EQ(committed.count(), 1);
    EXPECT_EQ(committed[0][1].toDateTime(), utc(0, QTime(9, 0)));
    EXPECT_EQ(committed[0][3].toDateTime(), c.start);
  }
}

TEST_F(EditingTest, EscapeOrADragBackCancels) {
  const QModelIndex review = add(QStringLiteral("Review"), 0, QTime(9, 0), QTime(10, 0));
  QSignalSpy committed(&view, &WeekView::editCommitted);
  QSignalSpy clicked(&view, &QAbstractItemView::clicked);
  QWidget* port = view.viewport();
  const QPoint press = at(0, QTime(9, 30));

  QTest::mousePress(port, Qt::LeftButton, {}, press);
  QTest::mouseMove(port, at(2, QTime(12, 0)));
  QTest::keyClick(&view, Qt::Key_Escape);
  QTest::mouseRelease(port, Qt::LeftButton, {}, at(2, QTime(12, 0)));

  QTest::mousePress(port, Qt::LeftButton, {}, press);
  QTest::mouseMove(port, at(2, QTime(12, 0)));
  QTest::mouseMove(port, press);
  QTest::mouseRelease(port, Qt::LeftButton, {}, press);

  EXPECT_EQ(review.data(StartRole).toDateTime(), utc(0, QTime(9, 0)));
  EXPECT_EQ(committed.count(), 0);
  EXPECT_EQ(clicked.count(), 0);
}

TEST_F(EditingTest, APressAndReleaseWithoutMovementIsAClick) {
  const QModelIndex review = add(QStringLiteral("Review"), 0, QTime(9, 0), QTime(10, 0));
  QSignalSpy clicked(&view, &QAbstractItemView::clicked);
  QSignalSpy committed(&view, &WeekView::editCommitted);
  QSignalSpy created(&view, &WeekView::createRequested);
  QSignalSpy dateClicked(&view, &WeekView::dateTimeClicked);
  const QPoint press = at(0, QTime(9, 30));
  const QPoint nearby = press + QPoint(0, QApplication::startDragDistance() - 1);
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, press);
  QTest::mouseMove(view.viewport(), nearby);
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, nearby);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at(2, QTime(14, 0)));
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_EQ(dateClicked.count(), 1);
  EXPECT_EQ(committed.count(), 0);
  EXPECT_EQ(created.count(), 0);
  EXPECT_EQ(review.data(StartRole).toDateTime(), utc(0, QTime(9, 0)));
}

TEST_F(EditingTest, ADragIsNoClickWhereItIsReleasedInAViewNotEditable) {
  view.setEditable(false);
  add(QStringLiteral("Review"), 0, QTime(9, 0), QTime(10, 0));
  QSignalSpy clicked(&view, &QAbstractItemView::clicked);
  QSignalSpy dateClicked(&view, &WeekView::dateTimeClicked);
  drag(at(0, QTime(9, 30)), at(2, QTime(14, 0)));  // from the event to free grid
  drag(at(3, QTime(9, 0)), at(4, QTime(11, 0)));   // over free grid
  EXPECT_EQ(clicked.count(), 0);
  EXPECT_EQ(dateClicked.count(), 0);
}

TEST_F(EditingTest, AResizeHeldAtTheGridsBottomScrollsOn) {
  view.setScrollTime(QTime(8, 0));
  view.resize(1400, 500);  // 8:00 to about 16:00 in view
  const QModelIndex review = add(QStringLiteral("Review"), 0, QTime(9, 0), QTime(10, 0));
  const QRect rect = view.visualRect(review);
  const QPoint edge(rect.center().x(), rect.bottom() - 1);
  const QPoint bottom(edge.x(), view.viewport()->height() - 2);
  const int before = view.verticalScrollBar()->value();
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, edge);
  QTest::mouseMove(view.viewport(), edge + QPoint(0, 20));
  QTest::mouseMove(view.viewport(), bottom);
  QTRY_VERIFY_WITH_TIMEOUT(view.verticalScrollBar()->value() >= view.verticalScrollBar()->maximum(),
                           10000);
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, bottom);
  EXPECT_GT(view.verticalScrollBar()->value(), before);
  EXPECT_EQ(review.data(EndRole).toDateTime(), utc(1, QTime(0, 0)))
      << "the end follows to the day's last step";
}

TEST_F(EditingTest, IntoTheAllDayLaneAndOut) {
  const QModelIndex review = add(QStringLiteral("Review"), 0, QTime(9, 0), QTime(10, 0));
  drag(at(0, QTime(9, 30)), at(2));
  EXPECT_TRUE(review.data(AllDayRole).toBool());
  EXPECT_EQ(review.data(StartRole).toDateTime(), utc(2, QTime(0, 0)));
  EXPECT_EQ(review.data(EndRole).toDateTime(), utc(3, QTime(0, 0)));

  drag(at(2), at(3, QTime(14, 5)));
  EXPECT_FALSE(review.data(AllDayRole).toBool());
  EXPECT_EQ(review.data(StartRole).toDateTime(), utc(3, QTime(14, 0)));
  EXPECT_EQ(review.data(EndRole).toDateTime(), utc(3, QTime(15, 0)));
}

TEST_F(EditingTest, ResizeByTheEdgesWithinTheLimits) {
  struct Case {
    bool top;
    QTime pointer;
    QDateTime start;
    QDateTime end;
  } cases[] = {
      {false, QTime(12, 0), utc(0, QTime(9, 0)), utc(0, QTime(12, 0))},
      {true, QTime(8, 30), utc(0, QTime(8, 30)), utc(0, QTime(10, 0))},
      {false, QTime(8, 0), utc(0, QTime(9, 0)), utc(0, QTime(9, 15))},   // not before the start
      {true, QTime(11, 0), utc(0, QTime(9, 45)), utc(0, QTime(10, 0))},  // not after the end
  };
  for (const Case& c : cases) {
    model.clear();
    const QModelIndex review = add(QStringLiteral("Review"), 0, QTime(9, 0), QTime(10, 0));
    const QRect rect = view.visualRect(review);
    const QPoint edge(rect.center().x(), c.top ? rect.top() + 1 : rect.bottom() - 1);
    const QPoint to(edge.x(), at(0, c.pointer).y() + (c.top ? 0 : 1));
    QWidget* port = view.viewport();
    QTest::mousePress(port, Qt::LeftButton, {}, edge);
    QTest::mouseMove(port, edge + QPoint(0, c.top ? -20 : 20));
    QTest::mouseMove(port, to);
    QTest::mouseRelease(port, Qt::LeftButton, {}, to);
    EXPECT_EQ(review.data(StartRole).toDateTime(), c.start)
        << c.top << c.pointer.toString().toStdString();
    EXPECT_EQ(review.data(EndRole).toDateTime(), c.end)
        << c.top << c.pointer.toString().toStdString();
  }
}

TEST_F(EditingTest, ResizeAnAllDayBarByItsEnds) {
  struct Case {
    bool first;
    int day;
    QDate start;
    QDate end;
  } cases[] = {
      {false, 3, kMonday.addDays(1), kMonday.addDays(4)},
      {true, 0, kMonday, kMonday.addDays(3)},
      {true, 4, kMonday.addDays(2), kMonday.addDays(3)},   // first day no later than the last
      {false, 0, kMonday.addDays(1), kMonday.addDays(2)},  // last day no earlier than the first
  };
  for (const Case& c : cases) {
    model.clear();
    const QModelIndex trip =
        add(QStringLiteral("Trip"), 1, QTime(0, 0), 3, QTime(0, 0), /*allDay=*/true);
    const QRect rect = view.visualRect(trip);
    const QPoint end(c.first ? rect.left() + 1 : rect.right() - 1, rect.center().y());
    drag(end, QPoint(at(c.day).x(), end.y()));
    EXPECT_EQ(trip.data(StartRole).toDateTime().date(), c.start) << c.first << c.day;
    EXPECT_EQ(trip.data(EndRole).toDateTime().date(), c.end) << c.first << c.day;
  }
}

TEST_F(EditingTest, CreateByDragAndByDoubleClickCreatesNothingItself) {
  QSignalSpy created(&view, &WeekView::createRequested);
  drag(at(2, QTime(13, 0)), at(2, QTime(14, 40)));
  drag(at(4, QTime(11, 0)), at(4, QTime(10, 20)));  // upwards
  drag(at(0), at(2));
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at(4, QTime(10, 20)));
  ASSERT_EQ(created.count(), 4);
  const std::tuple<QDateTime, QDateTime, bool> expected[] = {
      {utc(2, QTime(13, 0)), utc(2, QTime(14, 45)), false},
      {utc(4, QTime(10, 15)), utc(4, QTime(11, 15)), false},
      {utc(0, QTime(0, 0)), utc(3, QTime(0, 0)), true},
      {utc(4, QTime(10, 15)), utc(4, QTime(11, 15)), false},
  };
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(created[i][0].toDateTime(), std::get<0>(expected[i])) << i;
    EXPECT_EQ(created[i][1].toDateTime(), std::get<1>(expected[i])) << i;
    EXPECT_EQ(created[i][2].toBool(), std::get<2>(expected[i])) << i;
  }
  EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(EditingTest, KeyboardEditsAndDelete) {
  const QModelIndex review = add(QStringLiteral("Review"), 0, QTime(9, 0), QTime(10, 0));
  view.setFocus();
  view.setCurrentIndex(review);
  QSignalSpy deleted(&view, &WeekView::deleteRequested);
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QDateTime start;
    QDateTime end;
  } steps[] = {
      {Qt::Key_Down, Qt::ControlModifier, utc(0, QTime(9, 15)), utc(0, QTime(10, 15))},
      {Qt::Key_Right, Qt::ControlModifier, utc(1, QTime(9, 15)), utc(1, QTime(10, 15))},
      {Qt::Key_Up, Qt::ControlModifier, utc(1, QTime(9, 0)), utc(1, QTime(10, 0))},
      {Qt::Key_Left, Qt::ControlModifier, utc(0, QTime(9, 0)), utc(0, QTime(10, 0))},
      {Qt::Key_Down, Qt::ShiftModifier, utc(0, QTime(9, 0)), utc(0, QTime(10, 15))},
      {Qt::Key_Up, Qt::ShiftModifier, utc(0, QTime(9, 0)), utc(0, QTime(10, 0))},
  };
  for (const Step& s : steps) {
    QTest::keyClick(&view, s.key, s.modifiers);
    const QModelIndex now = model.index(0, 0);
    EXPECT_EQ(now.data(StartRole).toDateTime(), s.start) << s.key;
    EXPECT_EQ(now.data(EndRole).toDateTime(), s.end) << s.key;
  }
  // Never shorter than one step.
  for (int i = 0; i < 6; ++i) QTest::keyClick(&view, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(model.index(0, 0).data(EndRole).toDateTime(), utc(0, QTime(9, 15)));

  QTest::keyClick(&view, Qt::Key_Delete);
  ASSERT_EQ(deleted.count(), 1);
  EXPECT_EQ(deleted[0][0].toModelIndex(), model.index(0, 0));
  EXPECT_EQ(model.rowCount(), 1);
}

TEST_F(EditingTest, ContextMenuByPointerAndKeyboard) {
  const QModelIndex review = add(QStringLiteral("Review"), 0, QTime(9, 0), QTime(10, 0));
  QSignalSpy menu(&view, &WeekView::contextMenuRequested);
  // A right click as the window system delivers it (the platform makes the
  // context menu event from it).
  for (const QPoint& point : {at(0, QTime(9, 30)), at(3, QTime(15, 0))})
    QTest::mouseClick(view.windowHandle(), Qt::RightButton, {},
                      view.viewport()->mapTo(&view, point));
  // The menu key, as the platform hands it on (for the current event).
  view.setCurrentIndex(review);
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
  QApplication::sendEvent(view.viewport(), &key);
  ASSERT_EQ(menu.count(), 3);
  EXPECT_EQ(menu[0][0].toModelIndex(), review);
  EXPECT_FALSE(menu[1][0].toModelIndex().isValid());
  EXPECT_EQ(menu[1][1].toDateTime(), utc(3, QTime(15, 0)));
  EXPECT_EQ(menu[2][0].toModelIndex(), review);
}

TEST_F(EditingTest, DropOfCalendarDataHandsOutEachEvent) {
  const QByteArray text =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
      "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
      "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
      "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;TZID=Europe/Berlin:20260113T100000\r\nSUMMARY:One\r\n"
      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:b\r\nDTSTART:20260114T100000Z\r\nSUMMARY:Two\r\nEND:VEVENT\r\n"
      "END:VCALENDAR\r\n";
  QSignalSpy dropped(&view, &WeekView::dropRequested);
  const QPoint point = at(2, QTime(11, 0));
  for (const QByteArray& data : {text, QByteArray("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n")}) {
    QMimeData mime;
    mime.setData(QStringLiteral("text/calendar"), data);
    QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(view.viewport(), &enter);
    QDropEvent drop(point, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(view.viewport(), &drop);
  }
  ASSERT_EQ(dropped.count(), 1) << "a calendar without events is no drop";
  const QStringList events = dropped[0][0].toStringList();
  ASSERT_EQ(events.size(), 2);
  EXPECT_TRUE(events[0].contains(QStringLiteral("TZID:Europe/Berlin")));
  EXPECT_TRUE(events[0].contains(QStringLiteral("END:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR")));
  EXPECT_FALSE(events[0].contains(QStringLiteral("SUMMARY:Two")));
  EXPECT_TRUE(events[1].startsWith(QStringLiteral("BEGIN:VCALENDAR")));
  EXPECT_TRUE(events[1].contains(QStringLiteral("SUMMARY:Two")));
  EXPECT_EQ(dropped[0][1].toDateTime(), view.dateTimeAt(point));
}

TEST_F(EditingTest, AnEventDraggedOutIsCalendarTextThatDropsBackIn) {
  const QModelIndex review =
      add(QStringLiteral("Review; budget, Q1"), 0, QTime(9, 0), QTime(10, 30));
  model.setData(review, QStringLiteral("review-1"), UidRole);
  const QModelIndex trip =
      add(QString(70, QChar(0x00E9)), 1, QTime(0, 0), 3, QTime(0, 0), /*allDay=*/true);
  EXPECT_EQ(view.eventMimeData(QModelIndex()), nullptr);

  std::unique_ptr<QMimeData> timed(view.eventMimeData(review));
  ASSERT_NE(timed, nullptr);
  const QByteArray text = timed->data(QStringLiteral("text/calendar"));
  for (const char* line : {"UID:review-1\r\n", "DTSTART:20260112T090000Z\r\n",
                           "DTEND:20260112T103000Z\r\n", "SUMMARY:Review\\; budget\\, Q1\r\n"})
    EXPECT_TRUE(text.contains(line)) << line << "\n" << text.toStdString();
  EXPECT_EQ(timed->text(), QStringLiteral("Review; budget, Q1"));

  std::unique_ptr<QMimeData> allDay(view.eventMimeData(trip));
  const QByteArray dates = allDay->data(QStringLiteral("text/calendar"));
  EXPECT_TRUE(dates.contains("DTSTART;VALUE=DATE:20260113\r\nDTEND;VALUE=DATE:20260115\r\n"));
  // 8 octets of "SUMMARY:" and 140 of the title: folded, never inside a character.
  for (const QByteArray& line : dates.split('\n')) EXPECT_LE(line.size(), 76) << line.toStdString();
  EXPECT_TRUE(QString::fromUtf8(dates)
                  .remove(QStringLiteral("\r\n "))
                  .contains(QString(70, QChar(0x00E9))));

  // Dropped on the view again, it is one event.
  QSignalSpy dropped(&view, &WeekView::dropRequested);
  const QPoint point = at(4, QTime(10, 0));
  QDragEnterEvent enter(point, Qt::CopyAction, timed.get(), Qt::LeftButton, {});
  QApplication::sendEvent(view.viewport(), &enter);
  QDropEvent drop(point, Qt::CopyAction, timed.get(), Qt::LeftButton, {});
  QApplication::sendEvent(view.viewport(), &drop);
  ASSERT_EQ(dropped.count(), 1);
  EXPECT_EQ(dropped[0][0].toStringList().size(), 1);
}

TEST_F(EditingTest, ARefusedEditSnapsBackAndIsReported) {
  RefusingModel refusing;
  view.setModel(&refusing);
  QSignalSpy refused(&view, &WeekView::editRefused);
  QSignalSpy committed(&view, &WeekView::editCommitted);
  for (int role : {int(StartRole), int(EndRole)}) {
    refusing.clear();
    auto* item = new QStandardItem(QStringLiteral("Review"));
    item->setData(utc(0, QTime(9, 0)), StartRole);
    item->setData(utc(0, QTime(10, 0)), EndRole);
    refusing.appendRow(item);
    refusing.refused = role;
    drag(at(0, QTime(9, 30)), at(1, QTime(11, 30)));
    // A refused end takes the start set before it back.
    EXPECT_EQ(item->data(StartRole).toDateTime(), utc(0, QTime(9, 0))) << role;
    EXPECT_EQ(item->data(EndRole).toDateTime(), utc(0, QTime(10, 0))) << role;
  }
  EXPECT_EQ(refused.count(), 2);
  EXPECT_EQ(committed.count(), 0);
}

TEST_F(EditingTest, ReadOnlyEventsAndAViewNotEditableChangeNothing) {
  const QModelIndex fixed = add(QStringLiteral("Fixed"), 0, QTime(9, 0), QTime(10, 0));
  model.itemFromIndex(fixed)->setEditable(false);
  const QModelIndex review = add(QStringLiteral("Review"), 2, QTime(9, 0), QTime(10, 0));
  QSignalSpy created(&view, &WeekView::createRequested);
  drag(at(0, QTime(9, 30)), at(1, QTime(12, 0)));
  view.setCurrentIndex(fixed);
  QTest::keyClick(&view, Qt::Key_Down, Qt::ControlModifier);

  view.setEditable(false);
  drag(at(2, QTime(9, 30)), at(3, QTime(12, 0)));
  drag(at(4, QTime(9, 0)), at(4, QTime(12, 0)));
  view.setCurrentIndex(review);
  QTest::keyClick(&view, Qt::Key_Down, Qt::ControlModifier);

  EXPECT_EQ(fixed.data(StartRole).toDateTime(), utc(0, QTime(9, 0)));
  EXPECT_EQ(review.data(StartRole).toDateTime(), utc(2, QTime(9, 0)));
  EXPECT_EQ(created.count(), 0);
}

TEST_F(EditingTest, UndoAndRedoFindTheEventByItsIdAfterAReset) {
  QUndoStack stack;
  view.setUndoStack(&stack);
  auto fill = [&](QTime from, QTime to) {
    model.clear();
    add(QStringLiteral("Other"), 0, QTime(14, 0), QTime(15, 0));
    const QModelIndex review = add(QStringLiteral("Review"), 0, from, to);
    model.setData(review, QStringLiteral("review-1"), UidRole);
    return review;
  };
  fill(QTime(9, 0), QTime(10, 0));
  drag(at(0, QTime(9, 30)), at(1, QTime(11, 30)));
  ASSERT_EQ(stack.count(), 1);
  EXPECT_EQ(stack.text(0), QStringLiteral("Move Review to Di. 11:00"));

  // The model is refilled, the event now the first row.
  model.clear();
  QModelIndex review = add(QStringLiteral("Review"), 1, QTime(11, 0), QTime(12, 0));
  model.setData(review, QStringLiteral("review-1"), UidRole);
  add(QStringLiteral("Other"), 0, QTime(14, 0), QTime(15, 0));
  stack.undo();
  EXPECT_EQ(model.index(0, 0).data(StartRole).toDateTime(), utc(0, QTime(9, 0)));
  EXPECT_EQ(model.index(0, 0).data(EndRole).toDateTime(), utc(0, QTime(10, 0)));
  EXPECT_EQ(model.index(1, 0).data(StartRole).toDateTime(), utc(0, QTime(14, 0)));
  stack.redo();
  EXPECT_EQ(model.index(0, 0).data(StartRole).toDateTime(), utc(1, QTime(11, 0)));
  EXPECT_EQ(model.index(0, 0).data(EndRole).toDateTime(), utc(1, QTime(12, 0)));
}

TEST_F(EditingTest, EditsReachACalendarModelAndAreUndone) {
  CalendarModel calendar;
  ASSERT_TRUE(calendar.addText(
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:review\r\n"
      "DTSTART:20260112T090000Z\r\nDURATION:PT1H30M\r\nSUMMARY:Review\r\nEND:VEVENT\r\n"
      "END:VCALENDAR\r\n",
      QStringLiteral("work")));
  ASSERT_TRUE(calendar.follow(&view));
  view.setModel(&calendar);
  QUndoStack stack;
  view.setUndoStack(&stack);
  auto times = [&] {
    EXPECT_EQ(calendar.rowCount(), 1);
    const QModelIndex review = calendar.index(0, 0);
    return std::make_tuple(review.data(StartRole).toDateTime(), review.data(EndRole).toDateTime(),
                           review.data(AllDayRole).toBool());
  };
  using Times = std::tuple<QDateTime, QDateTime, bool>;
  const Times original{utc(0, QTime(9, 0)), utc(0, QTime(10, 30)), false};
  const Times moved{utc(1, QTime(11, 0)), utc(1, QTime(12, 30)), false};
  const Times allDay{utc(2, QTime(0, 0)), utc(3, QTime(0, 0)), true};

  drag(at(0, QTime(9, 30)), at(1, QTime(11, 30)));
  EXPECT_EQ(times(), moved);
  drag(at(1, QTime(11, 30)), at(2));
  EXPECT_EQ(times(), allDay);
  EXPECT_TRUE(calendar.isModified());
  ASSERT_EQ(stack.count(), 2);
  stack.undo();
  EXPECT_EQ(times(), moved);
  stack.undo();
  EXPECT_EQ(times(), original);
  stack.redo();
  stack.redo();
  EXPECT_EQ(times(), allDay);

  // Keyboard edits one after another: the event stays current over the refreshes.
  stack.undo();
  view.setCurrentIndex(calendar.index(0, 0));
  QTest::keyClick(&view, Qt::Key_Down, Qt::ControlModifier);
  QTest::keyClick(&view, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(times(), (Times{utc(2, QTime(11, 15)), utc(2, QTime(12, 45)), false}));
}

}  // namespace
}  // namespace hebdora::weekview_test
