// SPDX-License-Identifier: MIT
#include "EventCommand.h"

#include <cstddef>
#include <utility>

#include "hebdora/qt/CalendarModel.h"
#include "hebdora/qt/EventRoles.h"

namespace hebdora::demo {

QModelIndex FindEvent(const QAbstractItemModel& model, const QString& uid) {
  for (int row = 0; row < model.rowCount(); ++row) {
    const QModelIndex index = model.index(row, 0);
    if (index.data(UidRole).toString() == uid) return index;
  }
  return {};
}

EventCopy CopyEvent(const CalendarModel& model, const QModelIndex& index) {
  EventCopy copy;
  copy.start = index.data(StartRole).toDateTime();
  copy.end = index.data(EndRole).toDateTime();
  copy.allDay = index.data(AllDayRole).toBool();
  copy.title = index.data(Qt::DisplayRole).toString();
  const std::string name = index.data(CalendarRole).toString().toStdString();
  const auto& sources = model.calendars().Sources();
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (sources[i].Name == name && !sources[i].ReadOnly) {
      copy.calendar = static_cast<int>(i);
      break;
    }
  }
  return copy;
}

EventCommand::EventCommand(Kind kind, CalendarModel* model, EventCopy event, QString uid,
                           std::function<void(const QDateTime&)> show)
    : QUndoCommand(kind == Created ? tr("New event %1").arg(event.title)
                                   : tr("Delete %1").arg(event.title)),
      m_kind(kind),
      m_model(model),
      m_event(std::move(event)),
      m_uid(std::move(uid)),
      m_show(std::move(show)) {}

void EventCommand::undo() {
  if (m_kind == Created) {
    remove();
  } else {
    create();
  }
}

void EventCommand::redo() {
  // Pushed after the edit was made.
  if (m_first) {
    m_first = false;
    return;
  }
  if (m_kind == Created) {
    create();
  } else {
    remove();
  }
}

void EventCommand::create() {
  if (m_model.isNull()) return;
  const QString uid = m_model->createEvent(m_event.calendar, m_event.start, m_event.end,
                                           m_event.allDay, m_event.title);
  if (!uid.isEmpty()) m_uid = uid;
}

void EventCommand::remove() {
  if (m_model.isNull()) return;
  QModelIndex index = FindEvent(*m_model, m_uid);
  if (!index.isValid() && m_show) {
    m_show(m_event.start);
    index = FindEvent(*m_model, m_uid);
  }
  if (index.isValid()) m_model->removeEvent(index);
}

}  // namespace hebdora::demo
