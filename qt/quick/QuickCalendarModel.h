// SPDX-License-Identifier: MIT
// CalendarModel for QML: hebdora::CalendarModel with what QML needs to load
// files (paths or file: URLs) and to follow a WeekView.
//
//   CalendarModel { id: calendars; view: week; Component.onCompleted: addFile(path) }
//   WeekView { id: week; model: calendars }
#pragma once

#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

#include "hebdora/qt/CalendarModel.h"

namespace hebdora {

class QuickCalendarModel : public CalendarModel {
  Q_OBJECT
  QML_NAMED_ELEMENT(CalendarModel)
  // The view whose shown days and zone the model follows (see follow()).
  Q_PROPERTY(QObject* view READ view WRITE setView NOTIFY viewChanged)
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  Q_PROPERTY(QStringList problems READ problems NOTIFY countChanged)

 public:
  explicit QuickCalendarModel(QObject* parent = nullptr);

  QObject* view() const;
  void setView(QObject* view);
  int count() const;

  // Loads an iCalendar file (a path or a file: URL) as one more calendar.
  Q_INVOKABLE bool addFile(const QVariant& file);
  // Loads an iCalendar text as one more calendar named name.
  Q_INVOKABLE bool addText(const QString& text, const QString& name);
  // Removes every calendar.
  Q_INVOKABLE void clear();

 Q_SIGNALS:
  void viewChanged();
  void countChanged();
};

}  // namespace hebdora
