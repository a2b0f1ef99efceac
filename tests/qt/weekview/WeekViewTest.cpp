// SPDX-License-Identifier: MIT
// WeekView: geometry from the model through the layout, properties, the
// model's signals, locale and the now line.
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QtMath>

#include "WeekViewFixture.h"

namespace hebdora::weekview_test {
namespace {

TEST_F(WeekViewTest, VisualRectAndIndexAtRoundTrip) {
  struct Case {
    const char* title;
    int day;
    QTime from;
    QTime to;
  };
  const Case cases[] = {{"Monday", 0, {9, 0}, {10, 30}},
                        {"Wednesday", 2, {12, 0}, {13, 0}},
                        {"Sunday evening", 6, {20, 0}, {21, 15}},
                        {"Short", 3, {15, 0}, {15, 5}}};
  std::vector<QModelIndex> indexes;
  for (const Case& c : cases)
    indexes.push_back(add(QString::fromLatin1(c.title), c.day, c.from, c.to));
  view.setScrollTime(QTime(8, 0));
  view.setHourHeight(40);  // all of 8:00 to 21:15 in view
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    SCOPED_TRACE(cases[i].title);
    const QRect rect = view.visualRect(indexes[i]);
    ASSERT_FALSE(rect.isEmpty());
    EXPECT_EQ(view.indexAt(rect.center()), indexes[i]);
    // The box starts at the event's start, on its day.
    const QDateTime top = view.dateTimeAt(QPoint(rect.center().x(), rect.top()));
    EXPECT_EQ(top.date(), kMonday.addDays(cases[i].day));
    EXPECT_EQ(top.time(), cases[i].from);
  }
  // A piece shorter than the minimum still gets room to be hit.
  EXPECT_GE(view.visualRect(indexes[3]).height(), 40 * 20 / 60);
}

TEST_F(WeekViewTest, EventsOutsideTheShownDaysHaveNoRect) {
  const QModelIndex before = add(QStringLiteral("last week"), -3, {9, 0}, {10, 0});
  const QModelIndex after = add(QStringLiteral("next week"), 7, {9, 0}, {10, 0});
  auto* invalid = new QStandardItem(QStringLiteral("no start"));
  model.appendRow(invalid);
  for (const QModelIndex& index : {before, after, invalid->index()}) {
    EXPECT_TRUE(view.visualRect(index).isEmpty());
  }
  view.showPreviousWeek();
  EXPECT_FALSE(view.visualRect(before).isEmpty());
}

TEST_F(WeekViewTest, OverlappingEventsSitSideBySide) {
  const QModelIndex a = add(QStringLiteral("A"), 1, {9, 0}, {11, 0});
  const QModelIndex b = add(QStringLiteral("B"), 1, {10, 0}, {12, 0});
  const QModelIndex alone = add(QStringLiteral("alone"), 1, {14, 0}, {15, 0});
  const QRect ra = view.visualRect(a);
  const QRect rb = view.visualRect(b);
  const QRect rAlone = view.visualRect(alone);
  EXPECT_FALSE(ra.intersects(rb));
  EXPECT_LT(ra.left(), rb.left());
  EXPECT_NEAR(ra.width(), rb.width(), 1);
  EXPECT_EQ(ra.left(), rAlone.left());
  EXPECT_NEAR(rAlone.width(), ra.width() + rb.width(), 2);
  EXPECT_EQ(view.indexAt(ra.center()), a);
  EXPECT_EQ(view.indexAt(rb.center()), b);
}

TEST_F(WeekViewTest, AllDayAndMultiDayEventsAreBarsInTheLane) {
  // All day Monday to Wednesday (end exclusive: Thursday), and a timed trip
  // from Friday noon into next week.
  const QModelIndex days = add(QStringLiteral("conference"), 0, {0, 0}, 3, {0, 0}, true);
  const QModelIndex trip = add(QStringLiteral("trip"), 4, {12, 0}, 9, {12, 0});
  const QModelIndex timed = add(QStringLiteral("timed"), 0, {9, 0}, {10, 0});
  const QRect bar = view.visualRect(days);
  const QRect tripBar = view.visualRect(trip);
  const QRect box = view.visualRect(timed);
  ASSERT_FALSE(bar.isEmpty());
  // One piece over three day columns, above the grid.
  EXPECT_EQ(view.dateTimeAt(QPoint(bar.left() + 1, bar.center().y())),
            QDateTime(kMonday, QTime(0, 0), QTimeZone::utc()));
  EXPECT_EQ(view.dateTimeAt(QPoint(bar.right() - 1, bar.center().y())).date(), kMonday.addDays(2));
  EXPECT_EQ(view.dateTimeAt(QPoint(bar.right() + 8, bar.center().y())).date(), kMonday.addDays(3));
  EXPECT_LT(bar.bottom(), box.top());
  EXPECT_EQ(view.indexAt(QPoint(bar.center().x(), bar.center().y())), days);
  // The trip goes on beyond Sunday: cut at the edge with the mark.
  EXPECT_EQ(view.dateTimeAt(QPoint(tripBar.right() - 1, tripBar.center().y())).date(),
            kMonday.addDays(6));
  bool cutAfter = false;
  for (const Painted& piece : paint())
    if (piece.row == trip.row())
      cutAfter = piece.kind == EventStyleOption::Kind::Bar && piece.continuesAfter &&
                 !piece.continuesBefore;
  EXPECT_TRUE(cutAfter);
  EXPECT_EQ(delegate.foreignOptions, 0);
}

TEST_F(WeekViewTest, AnEventOverMidnightIsTwoPiecesMarkedAsCut) {
  const QModelIndex night = add(QStringLiteral("night"), 1, {22, 0}, 2, {6, 0});
  view.setHourHeight(16);  // the whole day in view
  std::vector<Painted> pieces;
  for (const Painted& piece : paint())
    if (piece.row == night.row()) pieces.push_back(piece);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_TRUE(pieces[0].continuesAfter && !pieces[0].continuesBefore);
  EXPECT_TRUE(pieces[1].continuesBefore && !pieces[1].continuesAfter);
  EXPECT_GT(pieces[1].rect.left(), pieces[0].rect.left());
  EXPECT_EQ(pieces[0].timeText, pieces[1].timeText);
  // Both pieces are found; visualRect is the first.
  EXPECT_EQ(view.indexAt(pieces[1].rect.center()), night);
  EXPECT_EQ(view.visualRect(night), pieces[0].rect);
}

TEST_F(WeekViewTest, ScrollTimeHourHeightAndAScrollWithoutANewLayout) {
  {
    // A view shown for the first time has the working day's start on top.
    WeekView fresh;
    fresh.resize(800, 500);
    fresh.show();
    EXPECT_EQ(fresh.scrollTime(), QTime(8, 0));
    EXPECT_EQ(fresh.verticalScrollBar()->value(), 8 * fresh.hourHeight());
  }
  view.resize(1400, 500);
  view.setScrollTime(QTime(8, 0));
  const QModelIndex event = add(QStringLiteral("review"), 0, {10, 0}, {11, 0});
  EXPECT_EQ(view.verticalScrollBar()->value(), 8 * view.hourHeight());

  const QRect grid = view.visualRect(event);
  const QPoint topOfGrid(grid.center().x(),
                         view.visualRect(event).top() - 2 * view.hourHeight());  // 8:00
  EXPECT_EQ(view.dateTimeAt(topOfGrid).time(), QTime(8, 0));

  QSignalSpy heightChanged(&view, &WeekView::hourHeightChanged);
  view.setHourHeight(96);
  EXPECT_EQ(heightChanged.count(), 1);
  EXPECT_EQ(view.verticalScrollBar()->value(), 8 * 96);  // 8:00 stays on top
  EXPECT_EQ(view.visualRect(event).height(), 96);
  view.setHourHeight(1000);
  EXPECT_EQ(view.hourHeight(), 400);

  view.setHourHeight(48);
  const auto before = view.layoutStatistics();
  const QRect rect = view.visualRect(event);
  view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + 48);
  paint();
  EXPECT_EQ(view.visualRect(event), rect.translated(0, -48));
  EXPECT_EQ(view.layoutStatistics().days, before.days);
  EXPECT_EQ(view.layoutStatistics().lanes, before.lanes);

  // The day's end is the end of the scale.
  view.setScrollTime(QTime(23, 0));
  EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
}

TEST_F(WeekViewTest, MarksOfEventsOutOfViewScrollToThem) {
  view.resize(1400, 500);
  view.setScrollTime(QTime(10, 0));
  const QModelIndex early = add(QStringLiteral("early"), 1, {6, 0}, {7, 0});
  const QModelIndex late = add(QStringLiteral("late"), 1, {22, 0}, {23, 0});
  const QRect column = view.visualRect(add(QStringLiteral("in view"), 1, {11, 0}, {12, 0}));
  const int centre = column.left() + (column.width() + 6) / 2;  // the day's centre
  const int gridTop = column.top() - view.hourHeight();         // 10:00
  QSignalSpy timeClicked(&view, &WeekView::dateTimeClicked);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(centre, gridTop + 5));
  EXPECT_EQ(view.dateTimeAt(QPoint(centre, view.visualRect(early).top())).time(), QTime(6, 0));
  EXPECT_EQ(view.visualRect(early).top(), gridTop);
  const int bottom = view.viewport()->height() - 5;
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(centre, bottom));
  EXPECT_LT(view.visualRect(late).bottom(), view.viewport()->height());
  EXPECT_EQ(timeClicked.count(), 0);  // the marks are no free grid
  // Where no mark is, a click names the time as before.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(centre - 40, bottom));
  EXPECT_EQ(timeClicked.count(), 1);
}

TEST_F(WeekViewTest, ScrollToBringsEventsIntoViewAndLeavesBarsAlone) {
  view.resize(1400, 500);
  view.setScrollTime(QTime(12, 0));
  // Just above the grid's top, under the headings, and far below.
  const QModelIndex above = add(QStringLiteral("above"), 1, {11, 30}, {11, 50});
  const QModelIndex below = add(QStringLiteral("below"), 1, {22, 0}, {23, 0});
  const QModelIndex bar = add(QStringLiteral("all day"), 1, {0, 0}, 2, {0, 0}, true);
  const int scroll = view.verticalScrollBar()->value();
  view.scrollTo(bar);
  EXPECT_EQ(view.verticalScrollBar()->value(), scroll);
  view.scrollTo(above);
  EXPECT_EQ(view.dateTimeAt(view.visualRect(above).topLeft()).time(), QTime(11, 30));
  view.scrollTo(below);
  EXPECT_LE(view.visualRect(below).bottom(), view.viewport()->height());
  EXPECT_TRUE(view.dateTimeAt(view.visualRect(below).topLeft()).isValid());
  view.scrollTo(above, QAbstractItemView::PositionAtCenter);
  const QRect centred = view.visualRect(above);
  EXPECT_NEAR(centred.center().y(), (view.visualRect(bar).bottom() + view.viewport()->height()) / 2,
              view.hourHeight() / 2);
}

TEST_F(WeekViewTest, CtrlWheelZoomsAroundThePointer) {
  add(QStringLiteral("review"), 0, {10, 0}, {11, 0});
  const QPoint point(400, 600);
  const QDateTime under = view.dateTimeAt(point);
  QWheelEvent wheel(point, view.viewport()->mapToGlobal(point), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view.viewport(), &wheel);
  EXPECT_GT(view.hourHeight(), 48);
  EXPECT_LE(qAbs(view.dateTimeAt(point).secsTo(under)), 60);
}

TEST_F(WeekViewTest, DateTimeAtOnAndOffTheGrid) {
  view.setHourHeight(60);
  view.setScrollTime(QTime(8, 0));
  const QRect box = view.visualRect(add(QStringLiteral("x"), 2, {9, 0}, {10, 0}));
  const int x = box.center().x();
  const int nine = box.top();
  struct Case {
    QPoint point;
    QDateTime expected;
  };
  const Case cases[] = {
      {{x, nine}, QDateTime(kMonday.addDays(2), QTime(9, 0), QTimeZone::utc())},
      {{x, nine + 30}, QDateTime(kMonday.addDays(2), QTime(9, 30), QTimeZone::utc())},
      {{x, nine - 1}, QDateTime(kMonday.addDays(2), QTime(8, 59), QTimeZone::utc())},
      {{x, 2}, QDateTime()},                          // the day headings
      {{5, nine}, QDateTime()},                       // the time labels
      {{x, view.viewport()->height()}, QDateTime()},  // below the viewport
      {{view.viewport()->width() + 3, nine}, QDateTime()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point.x() * 10000 + c.point.y());
    EXPECT_EQ(view.dateTimeAt(c.point), c.expected);
  }
  EXPECT_EQ(view.dateTimeAt({x, nine}).timeZone(), QTimeZone::utc());
}

TEST_F(WeekViewTest, LocaleGivesFirstDayTimesAndDirection) {
  struct Case {
    QLocale locale;
    Qt::DayOfWeek first;
    bool twelveHour;
    QString text;  // empty: Qt's own short time format, whichever blank it uses
  };
  const Case cases[] = {
      {QLocale(QLocale::German, QLocale::Germany), Qt::Monday, false, {}},
      {QLocale(QLocale::English, QLocale::UnitedStates), Qt::Sunday, true, {}},
      // C's short format has seconds; the view shows minutes only.
      {QLocale::c(), Qt::Monday, false, QStringLiteral("09:00\u201310:30")},
  };
  add(QStringLiteral("review"), 3, {9, 0}, {10, 30});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale.name().toStdString());
    QSignalSpy weekChanged(&view, &WeekView::weekChanged);
    view.setLocale(c.locale);
    EXPECT_EQ(view.firstDayOfWeek(), c.first);
    EXPECT_EQ(view.week().dayOfWeek(), c.first);
    EXPECT_LE(view.week().daysTo(kMonday.addDays(3)), 6);
    std::vector<Painted> painted = paint();
    ASSERT_EQ(painted.size(), 1u);
    const QString expected =
        !c.text.isEmpty() ? c.text
                          : c.locale.toString(QTime(9, 0), QLocale::ShortFormat) + QChar(0x2013) +
                                c.locale.toString(QTime(10, 30), QLocale::ShortFormat);
    EXPECT_EQ(painted[0].timeText, expected);
    EXPECT_EQ(painted[0].timeText.contains(c.locale.amText()), c.twelveHour);
    EXPECT_EQ(painted[0].timeText.startsWith(QLatin1String("09:00")), !c.twelveHour);
  }
}

TEST_F(WeekViewTest, RightToLeftLocalesMirrorTheDays) {
  const QModelIndex first = add(QStringLiteral("first"), 0, {9, 0}, {10, 0});
  const QModelIndex second = add(QStringLiteral("second"), 1, {9, 0}, {10, 0});
  EXPECT_LT(view.visualRect(first).left(), view.visualRect(second).left());
  view.setLocale(QLocale(QLocale::Arabic, QLocale::Egypt));
  view.setWeek(kMonday);
  const int firstDay = static_cast<int>(view.week().daysTo(kMonday));
  ASSERT_GE(firstDay, 0);
  const QRect a = view.visualRect(first);
  const QRect b = view.visualRect(second);
  EXPECT_GT(a.left(), b.left());
  EXPECT_EQ(view.indexAt(a.center()), first);
  EXPECT_EQ(view.dateTimeAt(a.center()).date(), kMonday);
  // The time labels are on the right: the rightmost pixels are off the grid.
  EXPECT_FALSE(view.dateTimeAt(QPoint(view.viewport()->width() - 3, a.center().y())).isValid());
  EXPECT_TRUE(view.dateTimeAt(QPoint(3, a.center().y())).isValid());
}

TEST_F(WeekViewTest, FirstDayOfWeekOverridesTheLocaleUntilReset) {
  QSignalSpy firstChanged(&view, &WeekView::firstDayOfWeekChanged);
  QSignalSpy weekChanged(&view, &WeekView::weekChanged);
  view.setFirstDayOfWeek(Qt::Wednesday);
  EXPECT_EQ(view.week(), QDate(2026, 1, 7));
  EXPECT_EQ(firstChanged.count(), 1);
  EXPECT_EQ(weekChanged.count(), 1);
  view.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(view.firstDayOfWeek(), Qt::Wednesday);
  view.resetFirstDayOfWeek();
  EXPECT_EQ(view.firstDayOfWeek(), Qt::Sunday);
  EXPECT_EQ(view.week(), QDate(2026, 1, 11));  // the week of the date that was set
  view.setLocale(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(view.firstDayOfWeek(), Qt::Monday);
  EXPECT_EQ(view.week(), kMonday);
  // The property's RESET is the same.
  view.setFirstDayOfWeek(Qt::Friday);
  const QMetaProperty property =
      view.metaObject()->property(view.metaObject()->indexOfProperty("firstDayOfWeek"));
  ASSERT_TRUE(property.isResettable());
  property.reset(&view);
  EXPECT_EQ(view.firstDayOfWeek(), Qt::Monday);
}

TEST_F(WeekViewTest, NavigationSlotsAndWeekChanged) {
  QSignalSpy weekChanged(&view, &WeekView::weekChanged);
  view.showNextWeek();
  view.showPreviousWeek();
  view.setWeek(kMonday.addDays(4));  // Friday: the same week
  view.setWeek(QDate());             // refused
  ASSERT_EQ(weekChanged.count(), 2);
  EXPECT_EQ(weekChanged[0][0].toDate(), kMonday.addDays(7));
  EXPECT_EQ(weekChanged[1][0].toDate(), kMonday);
  view.showToday();
  EXPECT_LE(view.week().daysTo(QDate::currentDate()), 7);
  view.setDays(10);
  EXPECT_EQ(view.days(), 7);
  view.setDays(0);
  EXPECT_EQ(view.days(), 1);
  view.setDays(7);

  // The shown days stay inside the years 1 to 9999, however far a date or a
  // step goes.
  const QDate first(1, 1, 1), last(9999, 12, 31);
  for (const QDate date :
       {last, last.addDays(400), QDate::fromJulianDay(Q_INT64_C(700000000000)), first,
        first.addDays(-3), QDate::fromJulianDay(Q_INT64_C(-700000000000))}) {
    SCOPED_TRACE(date.toString(Qt::ISODate).toStdString());
    view.setWeek(date);
    EXPECT_GE(view.week(), first);
    EXPECT_LE(view.week().addDays(6), last);
    EXPECT_LE(qAbs(view.week().daysTo(date.year() < 5000 ? first : last)), 13);
    view.showNextWeek();
    view.showPreviousWeek();
    EXPECT_GE(view.week(), first);
    EXPECT_LE(view.week().addDays(6), last);
    paint();
  }
}

TEST_F(WeekViewTest, ModelSignalsLayOutOnlyTheDaysTheyTouch) {
  view.setModel(&model);  // the same model again keeps every connection
  const QModelIndex monday = add(QStringLiteral("monday"), 0, {9, 0}, {10, 0});
  add(QStringLiteral("wednesday"), 2, {9, 0}, {10, 0});
  struct Step {
    const char* what;
    std::function<void()> change;
    qint64 days;
    qint64 lanes;
  };
  const Step steps[] = {
      {"insert on Tuesday",
       [&] {
         add(QStringLiteral("tuesday"), 1, {9, 0}, {10, 0});
       },
       1, 0},
      {"insert an all-day event",
       [&] {
         add(QStringLiteral("holiday"), 4, {0, 0}, 5, {0, 0}, true);
       },
       0, 1},
      {"insert overnight",
       [&] {
         add(QStringLiteral("night"), 5, {22, 0}, 6, {2, 0});
       },
       2, 0},
      {"move Monday's to Thursday",
       [&] {
         model.setData(model.index(0, 0),
                       QDateTime(kMonday.addDays(3), QTime(9, 0), QTimeZone::utc()), StartRole);
       },
       2, 0},
      {"rename", [&] { model.setData(model.index(1, 0), QStringLiteral("renamed")); }, 0, 0},
      {"a new uid (which orders events of equal times)",
       [&] { model.setData(model.index(1, 0), QStringLiteral("new@example.org"), UidRole); }, 1, 0},
      {"insert next week",
       [&] {
         add(QStringLiteral("later"), 9, {9, 0}, {10, 0});
       },
       0, 0},
      {"remove Tuesday's", [&] { model.removeRow(2); }, 1, 0},
      {"remove the all-day event", [&] { model.removeRow(2); }, 0, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const auto before = view.layoutStatistics();
    step.change();
    EXPECT_EQ(view.layoutStatistics().days - before.days, step.days);
    EXPECT_EQ(view.layoutStatistics().lanes - before.lanes, step.lanes);
  }
  // The moved event is on Thursday now, under its own index.
  const QRect moved = view.visualRect(monday);
  EXPECT_EQ(view.dateTimeAt(moved.center()).date(), kMonday.addDays(3));
  // Rows after the removed ones are still found as themselves.
  for (int row = 0; row < model.rowCount(); ++row) {
    const QModelIndex index = model.index(row, 0);
    if (view.visualRect(index).isEmpty()) continue;
    EXPECT_EQ(view.indexAt(view.visualRect(index).center()), index) << row;
  }
}

TEST_F(WeekViewTest, SortResetAndRefillKeepIndexesRight) {
  add(QStringLiteral("a"), 0, {9, 0}, {10, 0});
  add(QStringLiteral("b"), 1, {9, 0}, {10, 0});
  add(QStringLiteral("c"), 2, {9, 0}, {10, 0});
  auto check = [&] {
    for (int row = 0; row < model.rowCount(); ++row) {
      const QModelIndex index = model.index(row, 0);
      EXPECT_EQ(view.indexAt(view.visualRect(index).center()), index) << row;
    }
  };
  model.sort(0, Qt::DescendingOrder);  // layoutChanged
  check();
  model.clear();  // reset
  EXPECT_TRUE(view.indexAt(QPoint(500, 500)).isValid() == false);
  add(QStringLiteral("d"), 3, {9, 0}, {10, 0});
  check();
}

TEST_F(WeekViewTest, TheRootIndexChoosesTheRowsThatAreEvents) {
  auto* calendar = new QStandardItem(QStringLiteral("a calendar"));
  model.appendRow(calendar);
  auto* child = new QStandardItem(QStringLiteral("child"));
  child->setData(QDateTime(kMonday, QTime(9, 0), QTimeZone::utc()), StartRole);
  child->setData(QDateTime(kMonday, QTime(10, 0), QTimeZone::utc()), EndRole);
  calendar->appendRow(child);
  EXPECT_TRUE(view.visualRect(child->index()).isEmpty());
  view.setRootIndex(calendar->index());
  const QRect rect = view.visualRect(child->index());
  ASSERT_FALSE(rect.isEmpty());
  EXPECT_EQ(view.indexAt(rect.center()), child->index());
  // Rows added under it are followed; rows elsewhere are not events.
  auto* second = new QStandardItem(QStringLiteral("second"));
  second->setData(QDateTime(kMonday.addDays(1), QTime(9, 0), QTimeZone::utc()), StartRole);
  second->setData(QDateTime(kMonday.addDays(1), QTime(10, 0), QTimeZone::utc()), EndRole);
  calendar->appendRow(second);
  EXPECT_FALSE(view.visualRect(second->index()).isEmpty());
  const QModelIndex top = add(QStringLiteral("top level"), 2, {9, 0}, {10, 0});
  EXPECT_TRUE(view.visualRect(top).isEmpty());
}

TEST_F(WeekViewTest, ZoneConvertsTimedEventsButNotAllDayOnes) {
  auto* item = new QStandardItem(QStringLiteral("call"));
  item->setData(QDateTime(kMonday, QTime(23, 30), QTimeZone::utc()), StartRole);
  item->setData(QDateTime(kMonday.addDays(1), QTime(0, 30), QTimeZone::utc()), EndRole);
  model.appendRow(item);
  const QModelIndex allDay = add(QStringLiteral("holiday"), 2, {0, 0}, 3, {0, 0}, true);
  QSignalSpy zoneChanged(&view, &WeekView::timeZoneChanged);
  view.setTimeZone(QTimeZone("Europe/Berlin"));
  view.setTimeZone(QTimeZone());  // refused
  EXPECT_EQ(zoneChanged.count(), 1);
  view.setScrollTime(QTime(0, 0));
  const QRect rect = view.visualRect(item->index());
  const QDateTime shown = view.dateTimeAt(rect.topLeft() + QPoint(2, 0));
  EXPECT_EQ(shown.date(), kMonday.addDays(1));
  EXPECT_EQ(shown.time(), QTime(0, 30));
  EXPECT_EQ(shown.timeZone(), QTimeZone("Europe/Berlin"));
  const QRect bar = view.visualRect(allDay);
  EXPECT_EQ(view.dateTimeAt(bar.topLeft() + QPoint(2, 2)).date(), kMonday.addDays(2));
}

TEST_F(WeekViewTest, TheLaneShowsThreeRowsThenCounts) {
  for (int i = 0; i < 5; ++i) add(QStringLiteral("all day %1").arg(i), 1, {0, 0}, 2, {0, 0}, true);
  int bars = 0;
  int hidden = 0;
  for (int row = 0; row < model.rowCount(); ++row) {
    const QRect rect = view.visualRect(model.index(row, 0));
    if (rect.isEmpty())
      ++hidden;
    else
      ++bars;
  }
  EXPECT_EQ(bars, 2);  // the third row says "+3"
  EXPECT_EQ(hidden, 3);
  // Its tooltip names them.
  const QRect second = view.visualRect(model.index(1, 0));
  const QPoint plus(second.left() + 10, second.bottom() + second.height() / 2);
  QHelpEvent help(QEvent::ToolTip, plus, view.viewport()->mapToGlobal(plus));
  QApplication::sendEvent(view.viewport(), &help);
  const QString tip = QToolTip::text();
  EXPECT_EQ(tip.count(QLatin1Char('\n')), 2) << tip.toStdString();
  EXPECT_TRUE(tip.contains(view.tr("all day"))) << tip.toStdString();
  QToolTip::hideText();
}

TEST_F(WeekViewTest, TheNowLineTimerRunsOnlyWhileTodayIsShown) {
  auto* timer = view.findChild<QTimer*>(QStringLiteral("hebdora_nowLineTimer"));
  ASSERT_NE(timer, nullptr);
  view.show();
  view.showToday();
  EXPECT_TRUE(timer->isActive());
  EXPECT_LE(timer->remainingTime(), 60100);
  view.showNextWeek();
  EXPECT_FALSE(timer->isActive());
  view.showToday();
  view.setShowNowLine(false);
  EXPECT_FALSE(timer->isActive());
  view.setShowNowLine(true);
  EXPECT_TRUE(timer->isActive());
  view.hide();
  EXPECT_FALSE(timer->isActive());
}

TEST_F(WeekViewTest, ClicksSelectEventsAndNameFreeTimes) {
  const QModelIndex event = add(QStringLiteral("review"), 1, {9, 0}, {10, 0});
  QSignalSpy clicked(&view, &WeekView::clicked);
  QSignalSpy timeClicked(&view, &WeekView::dateTimeClicked);
  const QRect rect = view.visualRect(event);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
  ASSERT_EQ(clicked.count(), 1);
  EXPECT_EQ(clicked[0][0].value<QModelIndex>(), event);
  EXPECT_TRUE(view.selectionModel()->isSelected(event));
  EXPECT_EQ(timeClicked.count(), 0);
  const QPoint free(rect.center().x(), rect.bottom() + view.hourHeight());
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, free);
  ASSERT_EQ(timeClicked.count(), 1);
  EXPECT_EQ(timeClicked[0][0].toDateTime(), view.dateTimeAt(free));
  EXPECT_EQ(clicked.count(), 1);
}

TEST_F(WeekViewTest, ContextMenuNamesTheEventAndTheTime) {
  const QModelIndex event = add(QStringLiteral("review"), 1, {9, 0}, {10, 0});
  QSignalSpy menu(&view, &WeekView::contextMenuRequested);
  const QPoint point = view.visualRect(event).center();
  QContextMenuEvent request(QContextMenuEvent::Mouse, point, view.viewport()->mapToGlobal(point));
  QApplication::sendEvent(view.viewport(), &request);
  ASSERT_EQ(menu.count(), 1);
  EXPECT_EQ(menu[0][0].value<QModelIndex>(), event);
  EXPECT_EQ(menu[0][1].toDateTime(), view.dateTimeAt(point));
  EXPECT_EQ(menu[0][2].toPoint(), view.viewport()->mapToGlobal(point));
}

// A list of events whose rows can be moved (QStandardItemModel cannot).
class MovableModel : public QStandardItemModel {
 public:
  bool moveRows(const QModelIndex& parent, int source, int count, const QModelIndex& destParent,
                int destination) override {
    if (!beginMoveRows(parent, source, source + count - 1, destParent, destination)) return false;
    QList<QList<QStandardItem*>> taken;
    for (int i = 0; i < count; ++i) taken.append(takeRowQuietly(source));
    const int at = destination > source ? destination - count : destination;
    for (int i = 0; i < count; ++i) insertRowQuietly(at + i, taken[i]);
    endMoveRows();
    return true;
  }

 private:
  // The item model's own take and insert signal; a move signals once.
  QList<QStandardItem*> takeRowQuietly(int row) {
    const QSignalBlocker block(this);
    return takeRow(row);
  }
  void insertRowQuietly(int row, const QList<QStandardItem*>& items) {
    const QSignalBlocker block(this);
    insertRow(row, items);
  }
};

TEST_F(WeekViewTest, MovedRowsAreFoundUnderTheirNewRows) {
  MovableModel movable;
  view.setModel(&movable);
  for (int day = 0; day < 5; ++day) {
    auto* item = new QStandardItem(QStringLiteral("day %1").arg(day));
    item->setData(QDateTime(kMonday.addDays(day), QTime(9, 0), QTimeZone::utc()), StartRole);
    item->setData(QDateTime(kMonday.addDays(day), QTime(10, 0), QTimeZone::utc()), EndRole);
    movable.appendRow(item);
  }
  struct Move {
    int source, count, destination;
  };
  const Move moves[] = {{0, 1, 5}, {3, 2, 0}, {1, 2, 4}, {4, 1, 2}};
  for (const Move& move : moves) {
    SCOPED_TRACE(move.source * 100 + move.count * 10 + move.destination);
    const auto before = view.layoutStatistics();
    ASSERT_TRUE(
        movable.moveRows(QModelIndex(), move.source, move.count, QModelIndex(), move.destination));
    EXPECT_EQ(view.layoutStatistics().days, before.days);  // nothing moved on screen
    for (int row = 0; row < movable.rowCount(); ++row) {
      const QModelIndex index = movable.index(row, 0);
      const int day = index.data().toString().mid(4).toInt();
      const QRect rect = view.visualRect(index);
      EXPECT_EQ(view.indexAt(rect.center()), index);
      EXPECT_EQ(view.dateTimeAt(rect.center()).date(), kMonday.addDays(day));
    }
  }
  view.setModel(&model);
}

TEST_F(WeekViewTest, FocusFrameAndGridLinesAreVisibleInLightAndDarkPalettesAtEveryRatio) {
  const QModelIndex event = add(QStringLiteral("review"), 2, {10, 0}, {11, 0});
  QPalette dark;
  dark.setColor(QPalette::Base, QColor(30, 30, 34));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  dark.setColor(QPalette::Highlight, QColor(80, 140, 230));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  for (const QPalette& palette : {QApplication::palette(), dark}) {
    for (int ratio : {1, 2}) {
      SCOPED_TRACE(ratio);
      view.setPalette(palette);
      view.setCurrentIndex(event);
      view.setFocus();
      QApplication::setActiveWindow(&view);
      if (!view.hasFocus()) GTEST_SKIP() << "no keyboard focus on this platform";
      QImage image(view.viewport()->size() * ratio, QImage::Format_RGB32);
      image.setDevicePixelRatio(ratio);
      view.viewport()->render(&image);
      const QRect rect = view.visualRect(event);
      const QColor highlight = palette.color(QPalette::Highlight);
      // The frame is two device-independent pixels wide, inside the box's edge.
      for (int inset = ratio; inset < 3 * ratio; ++inset)
        EXPECT_EQ(image.pixelColor(rect.left() * ratio + inset, rect.center().y() * ratio).rgb(),
                  highlight.rgb())
            << inset;
      // An hour line of free grid against the grid beside it: 3:1 at least,
      // and as many device pixels thick as the ratio.
      const int y = view.visualRect(event).top() * ratio;  // 10:00
      const int x = (view.visualRect(event).left() - 30) * ratio;
      const QColor beside = image.pixelColor(x, y + 5 * ratio);
      for (int row = 0; row < ratio; ++row) {
        const QColor line = image.pixelColor(x, y + row);
        EXPECT_GE(EventDelegate::contrastRatio(line, beside), 3.0) << line.name().toStdString();
      }
      EXPECT_LT(EventDelegate::contrastRatio(image.pixelColor(x, y + ratio), beside), 1.5);
    }
  }
}

// The delegate's texts on devices of other resolutions than the screen's,
// which measure their own: the texts are there and stay inside the box.
TEST(EventDelegate, PaintsTextsOnDevicesOfAnyResolution) {
  QStandardItemModel model;
  auto* item = new QStandardItem(QStringLiteral("A title long enough to be elided somewhere"));
  model.appendRow(item);
  EventDelegate delegate;
  for (int dpi : {96, 300}) {
    SCOPED_TRACE(dpi);
    const qreal scale = dpi / 96.0;
    QImage image(qRound(200 * scale), qRound(100 * scale), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    EventStyleOption option;
    option.rect = QRect(10, 10, 120, 60);
    option.font = QFont(QStringLiteral("DejaVu Sans"), 9);
    option.palette = QApplication::palette();
    option.timeText = QStringLiteral("09:00–10:30");
    option.color = QColor(0x2e9d5b);
    {
      QPainter painter(&image);
      painter.scale(scale, scale);
      delegate.paint(&painter, option, item->index());
    }
    // Text pixels (the ink, black or white, not the box colour) inside the
    // box, and nothing drawn beside it.
    const QColor ink = EventDelegate::textColorOn(option.color);
    int inkPixels = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        const QPoint logical(qFloor(x / scale), qFloor(y / scale));
        if (!option.rect.contains(logical)) {
          outside += pixel != QColor(Qt::white);
        } else if (EventDelegate::contrastRatio(pixel, ink) < 1.5) {
          ++inkPixels;
        }
      }
    EXPECT_GT(inkPixels, 50 * scale * scale);
    EXPECT_EQ(outside, 0);
  }
}

TEST(EventDelegate, TextIsReadableOnEveryColour) {
  const QColor colours[] = {Qt::white,        Qt::black,        QColor(0x3f7fd9),
                            QColor(0xffeb3b), QColor(0x777777), QColor(0x808080),
                            QColor(0x2e9d5b), QColor(0xd64545), QColor(0x1c9aa5)};
  for (const QColor& colour : colours) {
    SCOPED_TRACE(colour.name().toStdString());
    EXPECT_GE(EventDelegate::contrastRatio(EventDelegate::textColorOn(colour), colour), 4.5);
  }
  EXPECT_NEAR(EventDelegate::contrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
  EXPECT_EQ(EventDelegate::calendarColor(QStringLiteral("Work")),
            EventDelegate::calendarColor(QStringLiteral("Work")));
}

}  // namespace
}  // namespace hebdora::weekview_test
