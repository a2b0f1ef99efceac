// SPDX-License-Identifier: MIT
// The demo's undoable creations and deletions: undo and redo bring the
// calendar back to what it was, also when the week shown has changed since.
#include <gtest/gtest.h>

#include <QTimeZone>
#include <QUndoStack>

#include "EventCommand.h"
#include "hebdora/qt/CalendarModel.h"
#include "hebdora/qt/EventRoles.h"

namespace {

using hebdora::CalendarModel;
using hebdora::demo::CopyEvent;
using hebdora::demo::EventCommand;
using hebdora::demo::EventCopy;
using hebdora::demo::FindEvent;

constexpr const char* kTeam =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
    "BEGIN:VEVENT\r\nUID:review\r\nDTSTAMP:20260101T000000Z\r\n"
    "DTSTART:20260114T130000Z\r\nDTEND:20260114T140000Z\r\nSUMMARY:Review\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

// The events of the model as "title start end calendar" lines.
QStringList Shown(const CalendarModel& model) {
  QStringList lines;
  for (int row = 0; row < model.rowCount(); ++row) {
    const QModelIndex i = model.index(row, 0);
    lines << QStringLiteral("%1 %2 %3 %4")
                 .arg(i.data().toString(),
                      i.data(hebdora::StartRole).toDateTime().toString(Qt::ISODate),
                      i.data(hebdora::EndRole).toDateTime().toString(Qt::ISODate),
                      i.data(hebdora::CalendarRole).toString());
  }
  lines.sort();
  return lines;
}

TEST(EventCommandTest, UndoAndRedoOfACreateAndADeleteRestoreTheCalendar) {
  const QTimeZone utc = QTimeZone::utc();
  const QDate week(2026, 1, 12);
  struct Case {
    EventCommand::Kind kind;
    bool otherWeekShown;  // the user went to another week before undoing
  } cases[] = {{EventCommand::Created, false},
               {EventCommand::Created, true},
               {EventCommand::Deleted, false},
               {EventCommand::Deleted, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.otherWeekShown);
    CalendarModel model;
    ASSERT_TRUE(model.setTimeZone(utc));
    ASSERT_TRUE(model.setRange(week, 7));
    ASSERT_TRUE(model.addText(kTeam, QStringLiteral("team")));
    const QStringList before = Shown(model);
    QUndoStack stack;
    auto show = [&model](const QDateTime& at) {
      model.setRange(at.date().addDays(-(at.date().dayOfWeek() - 1)), 7);
    };
    if (c.kind == EventCommand::Created) {
      const EventCopy planning{0, QDateTime(QDate(2026, 1, 15), QTime(10, 0), utc),
                               QDateTime(QDate(2026, 1, 15), QTime(11, 30), utc), false,
                               QStringLiteral("Planning")};
      const QString uid = model.createEvent(planning.calendar, planning.start, planning.end,
                                            planning.allDay, planning.title);
      ASSERT_FALSE(uid.isEmpty());
      stack.push(new EventCommand(c.kind, &model, planning, uid, show));
      EXPECT_EQ(stack.undoText(), QStringLiteral("New event Planning"));
    } else {
      const QModelIndex review = FindEvent(model, QStringLiteral("review"));
      ASSERT_TRUE(review.isValid());
      const EventCopy copy = CopyEvent(model, review);
      EXPECT_EQ(copy.calendar, 0);
      ASSERT_TRUE(model.removeEvent(review));
      stack.push(new EventCommand(c.kind, &model, copy, QStringLiteral("review"), show));
      EXPECT_EQ(stack.undoText(), QStringLiteral("Delete Review"));
    }
    const QStringList after = Shown(model);
    ASSERT_NE(after, before);
    for (int round = 0; round < 2; ++round) {
      if (c.otherWeekShown) {
        ASSERT_TRUE(model.setRange(week.addDays(14), 7));
      }
      stack.undo();
      ASSERT_TRUE(model.setRange(week, 7));
      EXPECT_EQ(Shown(model), before) << "round " << round;
      if (c.otherWeekShown) {
        ASSERT_TRUE(model.setRange(week.addDays(-7), 7));
      }
      stack.redo();
      ASSERT_TRUE(model.setRange(week, 7));
      EXPECT_EQ(Shown(model), after) << "round " << round;
    }
  }
}

}  // namespace
