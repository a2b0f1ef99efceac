// SPDX-License-Identifier: MIT
// The demo's undoable creation and deletion of events in a CalendarModel,
// for the same QUndoStack as the week view's moves.
#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QUndoCommand>
#include <functional>

namespace hebdora {
class CalendarModel;
}

namespace hebdora::demo {

// What is needed to create an event again.
struct EventCopy {
  int calendar = -1;  // an index of the model's calendars().Sources()
  QDateTime start;
  QDateTime end;
  bool allDay = false;
  QString title;
};

// The row of model with uid (UidRole), or an invalid index when none shown has it.
QModelIndex FindEvent(const QAbstractItemModel& model, const QString& uid);

// The event of index as an EventCopy of model (the calendar found by its
// name, the first writable one of that name); calendar -1 when none is.
EventCopy CopyEvent(const CalendarModel& model, const QModelIndex& index);

// One create or delete. The command is pushed after the edit was made
// (its first redo does nothing). Undo of a create removes the event found
// by its uid; undo of a delete creates it again with the same times, title
// and calendar. An event outside the shown days is brought into view by
// show (given its start) before it is looked for. Each create gives the
// event a new uid, which the command then follows.
class EventCommand : public QUndoCommand {
  Q_DECLARE_TR_FUNCTIONS(EventCommand)

 public:
  enum Kind { Created, Deleted };
  EventCommand(Kind kind, CalendarModel* model, EventCopy event, QString uid,
               std::function<void(const QDateTime&)> show = {});

  void undo() override;
  void redo() override;
  const QString& uid() const noexcept { return m_uid; }

 private:
  void create();
  void remove();

  Kind m_kind;
  QPointer<CalendarModel> m_model;
  EventCopy m_event;
  QString m_uid;
  std::function<void(const QDateTime&)> m_show;
  bool m_first = true;
};

}  // namespace hebdora::demo
