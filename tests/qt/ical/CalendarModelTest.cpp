// SPDX-License-Identifier: MIT
// CalendarModel: the occurrences of a range of days as rows with the event
// roles, in the zone it is given; refused ranges and zones, problems and cut
// series reported.
#include <gtest/gtest.h>

#include <QColor>
#include <QSignalSpy>
#include <QTimeZone>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "hebdora/qt/CalendarModel.h"
#include "hebdora/qt/EventRoles.h"

namespace {

using hebdora::CalendarModel;

// Monday 12 January 2026: a weekly meeting at 9:00 UTC, a floating lunch, a
// two-day all-day event with a colour of its own, in a calendar with a
// COLOR; and a calendar of its own without one.
constexpr const char* kWork =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nX-WR-CALNAME:Work\r\n"
    "COLOR:#102030\r\n"
    "BEGIN:VEVENT\r\nUID:weekly\r\nDTSTART:20260105T090000Z\r\nDURATION:PT1H30M\r\n"
    "RRULE:FREQ=WEEKLY\r\nSUMMARY:Review\r\nLOCATION:Room 4\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:lunch\r\nDTSTART:20260113T120000\r\nDTEND:20260113T130000\r\n"
    "SUMMARY:Lunch\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:fair\r\nDTSTART;VALUE=DATE:20260114\r\nDTEND;VALUE=DATE:20260116\r\n"
    "SUMMARY:Fair\r\nCOLOR:#ff8000\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";
constexpr const char* kBusy =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
    "BEGIN:VEVENT\r\nUID:tick\r\nDTSTART:20260101T000000Z\r\nDURATION:PT1S\r\n"
    "RRULE:FREQ=SECONDLY\r\nSUMMARY:Tick\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

struct Row {
  QString title;
  QDateTime start, end;
  bool allDay;
  QString calendar, location, uid;
  QColor color;
  bool operator==(const Row&) const = default;
};

void PrintTo(const Row& r, std::ostream* os) {
  *os << r.title.toStdString() << " " << r.start.toString(Qt::ISODate).toStdString() << " - "
      << r.end.toString(Qt::ISODate).toStdString() << (r.allDay ? " all day" : "") << " "
      << r.calendar.toStdString() << " " << r.location.toStdString() << " " << r.uid.toStdString()
      << " " << r.color.name().toStdString();
}

std::vector<Row> Rows(const QAbstractItemModel& model) {
  std::vector<Row> rows;
  for (int i = 0; i < model.rowCount(); ++i) {
    const QModelIndex x = model.index(i, 0);
    rows.push_back({x.data(Qt::DisplayRole).toString(), x.data(hebdora::StartRole).toDateTime(),
                    x.data(hebdora::EndRole).toDateTime(), x.data(hebdora::AllDayRole).toBool(),
                    x.data(hebdora::CalendarRole).toString(),
                    x.data(hebdora::LocationRole).toString(), x.data(hebdora::UidRole).toString(),
                    x.data(hebdora::ColorRole).value<QColor>()});
  }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return a.start < b.start || (a.start == b.start && a.title < b.title);
  });
  return rows;
}

class CalendarModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(model.setTimeZone(berlin));
    ASSERT_TRUE(model.setRange(QDate(2026, 1, 12), 7));
    ASSERT_TRUE(model.addText(kWork, QStringLiteral("work")));
  }
  const QTimeZone berlin{"Europe/Berlin"};
  CalendarModel model;
};

TEST_F(CalendarModelTest, RowsAreTheOccurrencesOfTheRangeInTheZone) {
  const QColor work(0x10, 0x20, 0x30);
  const std::vector<Row> expected = {
      {"Review", QDateTime({2026, 1, 12}, {10, 0}, berlin),
       QDateTime({2026, 1, 12}, {11, 30}, berlin), false, "Work", "Room 4",
       "weekly/20260112T090000Z", work},
      {"Lunch", QDateTime({2026, 1, 13}, {12, 0}, berlin),
       QDateTime({2026, 1, 13}, {13, 0}, berlin), false, "Work", "", "lunch", work},
      {"Fair", QDateTime({2026, 1, 14}, {0, 0}, berlin), QDateTime({2026, 1, 16}, {0, 0}, berlin),
       true, "Work", "", "fair", QColor(0xff, 0x80, 0x00)},
  };
  EXPECT_EQ(Rows(model), expected);
  const QModelIndex first = model.index(0, 0);
  EXPECT_EQ(first.data(hebdora::StartRole).toDateTime().timeZone(), berlin);
  EXPECT_EQ(model.roleNames(), hebdora::eventRoleNames());

  // Editable events; a role that is not a time is not edited.
  EXPECT_TRUE(model.flags(first) & Qt::ItemIsEditable);
  EXPECT_TRUE(model.flags(first) & Qt::ItemIsSelectable);
  EXPECT_FALSE(model.setData(first, QStringLiteral("Other"), Qt::DisplayRole));
  EXPECT_EQ(Rows(model), expected);
  EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);
  EXPECT_FALSE(model.data(model.index(99, 0)).isValid());
}

TEST_F(CalendarModelTest, RangeAndZoneChangesRefillAndBadOnesAreRefused) {
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  QSignalSpy ranges(&model, &CalendarModel::rangeChanged);

  struct ZoneCase {
    QTimeZone zone;
    QTime reviewStart;  // 9:00 UTC
  } zones[] = {
      {QTimeZone("Asia/Tokyo"), {18, 0}},
      {QTimeZone(3600), {10, 0}},  // a fixed offset of whole hours
      {QTimeZone(-5 * 3600), {4, 0}},
      {QTimeZone::utc(), {9, 0}},
  };
  for (const auto& c : zones) {
    ASSERT_TRUE(model.setTimeZone(c.zone)) << c.zone.id().toStdString();
    EXPECT_EQ(model.timeZone(), c.zone);
    const std::vector<Row> rows = Rows(model);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].start, QDateTime({2026, 1, 12}, c.reviewStart, c.zone))
        << c.zone.id().toStdString();
    EXPECT_EQ(rows[1].title, "Lunch");
    EXPECT_EQ(rows[1].start.time(), QTime(12, 0)) << "a floating time keeps its wall clock";
  }
  EXPECT_FALSE(model.setTimeZone(QTimeZone()));
  EXPECT_FALSE(model.setTimeZone(QTimeZone(5400))) << "no named zone has this offset";
  EXPECT_EQ(model.timeZone(), QTimeZone::utc());
  ASSERT_TRUE(model.setTimeZone(berlin));

  // The next week holds only the weekly meeting; one day the Monday alone.
  ASSERT_TRUE(model.setRange(QDate(2026, 1, 19), 7));
  EXPECT_EQ(model.rowCount(), 1);
  ASSERT_TRUE(model.setRange(QDate(2026, 1, 15), 1));
  ASSERT_EQ(model.rowCount(), 1);
  EXPECT_EQ(Rows(model)[0].title, "Fair") << "the second day of the fair";
  EXPECT_EQ(ranges.count(), 2);
  EXPECT_EQ(ranges.last().at(0).toDate(), QDate(2026, 1, 15));

  const int before = resets.count();
  struct {
    QDate first;
    int days;
  } refused[] = {
      {QDate(), 7},
      {QDate(2026, 1, 12), 0},
      {QDate(2026, 1, 12), 367},
      {QDate(2026, 1, 12), -1},
      {QDate(9999, 12, 30), 7},
      {QDate(0, 12, 31), 1},
      {QDate(-5, 1, 1), 1},
  };
  for (const auto& r : refused) EXPECT_FALSE(model.setRange(r.first, r.days)) << r.days;
  EXPECT_EQ(resets.count(), before);
  EXPECT_EQ(model.first(), QDate(2026, 1, 15));
  EXPECT_EQ(model.days(), 1);
  EXPECT_TRUE(model.setRange(QDate(9999, 12, 25), 7)) << "the last days there are";
}

TEST_F(CalendarModelTest, ProblemsAndCutSeriesAreReported) {
  QSignalSpy problems(&model, &CalendarModel::problemsReported);
  QSignalSpy cut(&model, &CalendarModel::eventsCut);
  EXPECT_FALSE(model.addFile(QStringLiteral("/nonexistent/cal.ics")));
  ASSERT_EQ(problems.count(), 1);
  const QStringList lines = problems.at(0).at(0).toStringList();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("/nonexistent/cal.ics: ")))
      << lines[0].toStdString();
  EXPECT_EQ(model.problems(), lines);
  EXPECT_EQ(model.rowCount(), 3) << "a failed load keeps what was shown";
  EXPECT_EQ(cut.count(), 0);

  ASSERT_TRUE(model.addText(kBusy, QStringLiteral("busy")));
  ASSERT_GE(cut.count(), 1);
  const QStringList told = cut.last().at(0).toStringList();
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].contains(QStringLiteral("'Tick' (tick)"))) << told[0].toStdString();
  EXPECT_TRUE(model.cutSeries().contains(QStringLiteral("tick")));
  EXPECT_EQ(model.rowCount(), 3 + static_cast<int>(model.options().MaxOccurrencesPerEvent));

  // New calendars drop the old problems and cuts.
  model.setCalendars({});
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_TRUE(model.problems().isEmpty());
  EXPECT_TRUE(model.cutSeries().isEmpty());
}

}  // namespace

namespace {

// What the model asks of a view it follows, without the view.
class FakeView : public QObject {
  Q_OBJECT
  Q_PROPERTY(QDate week MEMBER week NOTIFY weekChanged)
  Q_PROPERTY(int days MEMBER days NOTIFY daysChanged)
  Q_PROPERTY(QTimeZone timeZone MEMBER timeZone NOTIFY timeZoneChanged)

 public:
  QDate week{2026, 1, 12};
  int days = 7;
  QTimeZone timeZone{"Asia/Tokyo"};

 signals:
  void weekChanged(QDate first);
  void daysChanged(int days);
  void timeZoneChanged(const QTimeZone& zone);
};

TEST(CalendarModelFollow, TheModelShowsTheFollowedViewsDaysAndZone) {
  CalendarModel model;
  ASSERT_TRUE(model.addText(kWork, QStringLiteral("work")));
  auto view = std::make_unique<FakeView>();
  ASSERT_TRUE(model.follow(view.get()));
  EXPECT_EQ(model.followed(), view.get());
  EXPECT_EQ(model.first(), QDate(2026, 1, 12));
  EXPECT_EQ(model.timeZone(), QTimeZone("Asia/Tokyo"));
  ASSERT_EQ(model.rowCount(), 3);

  view->week = QDate(2026, 1, 19);
  emit view->weekChanged(view->week);
  EXPECT_EQ(model.first(), QDate(2026, 1, 19));
  EXPECT_EQ(model.rowCount(), 1);
  view->days = 1;
  view->week = QDate(2026, 1, 14);
  emit view->daysChanged(1);
  ASSERT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.index(0, 0).data().toString(), "Fair");
  view->timeZone = QTimeZone("America/New_York");
  emit view->timeZoneChanged(view->timeZone);
  EXPECT_EQ(model.timeZone(), QTimeZone("America/New_York"));

  // A zone the calendars cannot be shown in is told and the model keeps its own.
  QSignalSpy problems(&model, &CalendarModel::problemsReported);
  view->timeZone = QTimeZone(5400);
  emit view->timeZoneChanged(view->timeZone);
  EXPECT_EQ(model.timeZone(), QTimeZone("America/New_York"));
  EXPECT_EQ(problems.count(), 1);

  // Gone views are followed no more; objects without the properties never.
  view.reset();
  EXPECT_EQ(model.followed(), nullptr);
  QObject plain;
  EXPECT_FALSE(model.follow(&plain));
  EXPECT_EQ(model.followed(), nullptr);
  EXPECT_TRUE(model.follow(nullptr));
}

}  // namespace

#include "CalendarModelTest.moc"
