// SPDX-License-Identifier: MIT
// CalendarModel's edits: setData of the time roles changes the calendar, the
// rows follow with their persistent indexes, refusals change nothing, and a
// save reaches the file (or reports the conflict) and reads back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include "hebdora/qt/CalendarModel.h"
#include "hebdora/qt/EventRoles.h"

namespace {

using hebdora::CalendarModel;

// A daily standup at 9:00 Berlin time and a review, in a file with what the
// model does not show (an alarm, an attendee, a to-do, an X- property).
constexpr const char* kTeam =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nX-WR-CALNAME:Team\r\n"
    "BEGIN:VEVENT\r\nUID:standup\r\nDTSTAMP:20260101T000000Z\r\n"
    "DTSTART;TZID=Europe/Berlin:20260112T090000\r\nDURATION:PT15M\r\n"
    "RRULE:FREQ=DAILY;COUNT=5\r\nSUMMARY:Standup\r\n"
    "ATTENDEE;CN=Bob;X-SEAT=12:mailto:bob@example.com\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Standup\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:review\r\nDTSTAMP:20260101T000000Z\r\n"
    "DTSTART:20260114T130000Z\r\nDTEND:20260114T140000Z\r\nSUMMARY:Review\r\n"
    "X-EXAMPLE:kept\r\nEND:VEVENT\r\n"
    "BEGIN:VTODO\r\nUID:todo\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Slides\r\nEND:VTODO\r\n"
    "END:VCALENDAR\r\n";

class CalendarModelEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath(QStringLiteral("team.ics"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kTeam);
    file.close();
    ASSERT_TRUE(model.setTimeZone(berlin));
    ASSERT_TRUE(model.setRange(QDate(2026, 1, 12), 7));
    ASSERT_TRUE(model.addFile(path));
  }
  QModelIndex row(const QString& uid) const {
    for (int i = 0; i < model.rowCount(); ++i) {
      if (model.index(i, 0).data(hebdora::UidRole).toString() == uid) return model.index(i, 0);
    }
    return {};
  }
  QByteArray onDisk() const {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QDateTime berlinAt(int day, int hour, int minute = 0) const {
    return QDateTime(QDate(2026, 1, day), QTime(hour, minute), berlin);
  }
  QTemporaryDir dir;
  QString path;
  const QTimeZone berlin{"Europe/Berlin"};
  CalendarModel model;
};

TEST_F(CalendarModelEditTest, AMoveIsOneEditTheRowsFollowAndASaveReadsBack) {
  const QString tuesday = QStringLiteral("standup/20260113T080000Z");
  QPersistentModelIndex moved(row(tuesday));
  ASSERT_TRUE(moved.isValid());
  EXPECT_TRUE(model.flags(moved) & Qt::ItemIsEditable);
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

  // Tuesday's standup moves to the afternoon: one override, its length kept.
  ASSERT_TRUE(model.setData(moved, berlinAt(13, 15), hebdora::StartRole));
  EXPECT_EQ(resets.count(), 0) << "the same occurrences: the rows are rearranged, not reset";
  ASSERT_TRUE(moved.isValid());
  EXPECT_EQ(moved.data(hebdora::UidRole).toString(), tuesday);
  EXPECT_EQ(moved.data(hebdora::StartRole).toDateTime(), berlinAt(13, 15));
  EXPECT_EQ(moved.data(hebdora::EndRole).toDateTime(), berlinAt(13, 15, 15));
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].toModelIndex().row(), moved.row());
  // Its end, then the review made all-day with the start (the all-day lane).
  ASSERT_TRUE(model.setData(moved, berlinAt(13, 16), hebdora::EndRole));
  EXPECT_EQ(moved.data(hebdora::EndRole).toDateTime(), berlinAt(13, 16));
  ASSERT_TRUE(
      model.setItemData(row(QStringLiteral("review")),
                        {{hebdora::StartRole, berlinAt(15, 10)}, {hebdora::AllDayRole, true}}));
  const QModelIndex review = row(QStringLiteral("review"));
  EXPECT_TRUE(review.data(hebdora::AllDayRole).toBool());
  EXPECT_EQ(review.data(hebdora::StartRole).toDateTime(), berlinAt(15, 0));
  EXPECT_EQ(review.data(hebdora::EndRole).toDateTime(), berlinAt(16, 0));
  EXPECT_TRUE(model.isModified());
  EXPECT_EQ(onDisk(), QByteArray(kTeam)) << "nothing reaches the file before save()";

  ASSERT_TRUE(model.save());
  EXPECT_FALSE(model.isModified());
  const QByteArray saved = onDisk();
  for (const char* kept :
       {"ATTENDEE;CN=Bob;X-SEAT=12:mailto:bob@example.com\r\n", "TRIGGER:-PT5M\r\n",
        "X-EXAMPLE:kept\r\n", "BEGIN:VTODO\r\n", "RRULE:FREQ=DAILY;COUNT=5\r\n",
        "RECURRENCE-ID;TZID=Europe/Berlin:20260113T090000\r\n", "DTSTART;VALUE=DATE:20260115\r\n"})
    EXPECT_TRUE(saved.contains(kept)) << kept;

  CalendarModel back;
  ASSERT_TRUE(back.setTimeZone(berlin));
  ASSERT_TRUE(back.setRange(QDate(2026, 1, 12), 7));
  ASSERT_TRUE(back.addFile(path));
  ASSERT_EQ(back.rowCount(), model.rowCount());
  for (int i = 0; i < model.rowCount(); ++i) {
    for (int role : {int(hebdora::UidRole), int(hebdora::StartRole), int(hebdora::EndRole),
                     int(hebdora::AllDayRole)})
      EXPECT_EQ(back.index(i, 0).data(role), model.index(i, 0).data(role)) << i << " " << role;
  }
}

TEST_F(CalendarModelEditTest, RefusedEditsChangeNothing) {
  const QModelIndex standup = row(QStringLiteral("standup/20260112T080000Z"));
  QSignalSpy failed(&model, &CalendarModel::editFailed);
  struct Refused {
    const char* what;
    QMap<int, QVariant> roles;
  } refused[] = {
      {"an end before the start", {{hebdora::EndRole, berlinAt(12, 8)}}},
      {"an invalid time", {{hebdora::StartRole, QDateTime()}}},
      {"a role that is not a time", {{hebdora::LocationRole, QStringLiteral("Room")}}},
  };
  for (const Refused& r : refused) EXPECT_FALSE(model.setItemData(standup, r.roles)) << r.what;
  // The series cannot become all-day as a whole: the calendar refuses, and says so.
  model.setEditScope(CalendarModel::AllOccurrences);
  EXPECT_FALSE(model.setData(standup, true, hebdora::AllDayRole));
  EXPECT_EQ(failed.count(), 1);
  EXPECT_FALSE(model.isModified());
  EXPECT_EQ(standup.data(hebdora::StartRole).toDateTime(), berlinAt(12, 9));

  // A read-only calendar: not editable, and edits are refused.
  CalendarModel readOnly;
  ASSERT_TRUE(readOnly.setRange(QDate(2026, 1, 12), 7));
  hebdora::ical::CalendarSet set;
  ASSERT_TRUE(set.AddText(kTeam, "team"));
  set.SetReadOnly(0, true);
  readOnly.setCalendars(std::move(set));
  ASSERT_GT(readOnly.rowCount(), 0);
  const QModelIndex first = readOnly.index(0, 0);
  EXPECT_FALSE(readOnly.flags(first) & Qt::ItemIsEditable);
  EXPECT_FALSE(readOnly.setData(first, berlinAt(12, 11), hebdora::StartRole));
  EXPECT_FALSE(readOnly.removeEvent(first));
  EXPECT_TRUE(readOnly.createEvent(0, berlinAt(12, 11), berlinAt(12, 12), false, "x").isEmpty());
}

TEST_F(CalendarModelEditTest, CreateRemoveAndTheWholeSeries) {
  const QString id =
      model.createEvent(0, berlinAt(16, 10), berlinAt(16, 11), false, QStringLiteral("Lunch"));
  ASSERT_FALSE(id.isEmpty());
  const QModelIndex created = row(id);
  ASSERT_TRUE(created.isValid());
  EXPECT_EQ(created.data(Qt::DisplayRole).toString(), QStringLiteral("Lunch"));
  EXPECT_EQ(created.data(hebdora::StartRole).toDateTime(), berlinAt(16, 10));
  ASSERT_TRUE(model.removeEvent(created));
  EXPECT_FALSE(row(id).isValid());

  // One occurrence deleted, then the whole series moved by half an hour.
  ASSERT_TRUE(model.removeEvent(row(QStringLiteral("standup/20260114T080000Z"))));
  EXPECT_FALSE(row(QStringLiteral("standup/20260114T080000Z")).isValid());
  model.setEditScope(CalendarModel::AllOccurrences);
  ASSERT_TRUE(model.setData(row(QStringLiteral("standup/20260112T080000Z")), berlinAt(12, 9, 30),
                            hebdora::StartRole));
  EXPECT_TRUE(row(QStringLiteral("standup/20260115T083000Z")).isValid());
  EXPECT_FALSE(row(QStringLiteral("standup/20260114T083000Z")).isValid())
      << "the deleted occurrence stays deleted";
  ASSERT_TRUE(model.save(0));
  EXPECT_TRUE(onDisk().contains("EXDATE;TZID=Europe/Berlin:20260114T093000\r\n"));
}

TEST_F(CalendarModelEditTest, ASaveOverAChangedFileIsAConflict) {
  ASSERT_TRUE(model.removeEvent(row(QStringLiteral("review"))));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::Append));
  file.write("\r\n");
  file.close();
  const QByteArray theirs = onDisk();
  QSignalSpy conflicts(&model, &CalendarModel::saveConflict);
  EXPECT_FALSE(model.save());
  ASSERT_EQ(conflicts.count(), 1);
  EXPECT_EQ(conflicts[0][0].toInt(), 0);
  EXPECT_EQ(conflicts[0][1].toString(), path);
  EXPECT_EQ(onDisk(), theirs);
  EXPECT_TRUE(model.isModified());
}

}  // namespace
