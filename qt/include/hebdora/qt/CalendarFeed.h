// SPDX-License-Identifier: MIT
// CalendarFeed: real calendars for a THebdoraWidget. It holds a set of
// iCalendar sources and fills the widget's control with the shown week's
// occurrences whenever that week changes, so that stepping through weeks shows
// each week's own appointments.
//
// Lives in libHebdoraQtICal, beside the widget: the widget library itself
// knows nothing of libical, and a program that needs no calendars does not
// link it.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <memory>

#include "hebdora/ical/Calendar.h"
#include "hebdora/qt/HebdoraQtICalExport.h"

namespace hebdora {

class THebdoraWidget;

class HEBDORAQTICAL_EXPORT CalendarFeed : public QObject {
  Q_OBJECT

 public:
  // Feeds widget, which also owns the feed (its QObject parent). Nothing is
  // filled until a calendar is added: the widget keeps its appointments.
  explicit CalendarFeed(THebdoraWidget* widget);
  ~CalendarFeed() override;

  THebdoraWidget* widget() const noexcept;
  const ical::CalendarSet& calendars() const noexcept;

  // Loads path as one more source and refills the shown week. False when
  // nothing of it could be read; its problems (and those of a file that
  // loaded in part) are in problemsSince() and calendars().Problems().
  bool addFile(const QString& path);
  // Replaces the sources with set and refills.
  void setCalendars(ical::CalendarSet set);
  // The problems reported since the count given (calendars().Problems().size()
  // taken before a load), as "file:line: message" lines.
  QStringList problemsSince(std::size_t count) const;

  // The display zone and the other options of the fill. An unknown zone
  // raises ical::Error and keeps the options as they were.
  const ical::FillOptions& options() const noexcept;
  void setOptions(const ical::FillOptions& options);

  // What the last fill gave the control.
  const ical::FillResult& lastFill() const noexcept;

 public slots:
  // Fills the week the widget shows (its WeekDate) from the calendars and
  // paints it. Run on every weekChanged of the widget; an error of the paint
  // goes to vclqt's error handler.
  void refill();

 signals:
  // After each fill, with the number of appointments the week got.
  void refilled(int appointments);

 private:
  class Private;
  std::unique_ptr<Private> const d;
};

}  // namespace hebdora
