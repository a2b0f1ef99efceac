// SPDX-License-Identifier: MIT
// CalendarModel: iCalendar files as an item model for hebdora::WeekView (or
// any view): one row per occurrence in a range of days, read through the
// roles of EventRoles.h.
//
//   hebdora::CalendarModel model;
//   model.addFile(QStringLiteral("work.ics"));
//   model.follow(&view);   // the view's shown days and zone, from now on
//   view.setModel(&model);
//
// The rows are the occurrences of every loaded calendar that touch the days
// from first() for days() days, in timeZone(): StartRole and EndRole are
// QDateTimes in that zone (all-day events: the first day and the day after
// the last one, both at 00:00, with AllDayRole true), ColorRole the event's
// COLOR, else its calendar's, CalendarRole the calendar's name, UidRole the
// uid ('/' and the recurrence id for an occurrence of a series). Every change
// of the range, the zone or the calendars resets the model; the uids stay.
//
// Edits: setData (or setItemData) of StartRole, EndRole and AllDayRole
// changes the event in its calendar (ical::CalendarSet::MoveEvent), for the
// one occurrence or the whole series as editScope says; createEvent and
// removeEvent add and delete events. Nothing reaches a file before save(),
// which refuses to overwrite a file changed on disk (saveConflict).
//
// Lives in libHebdoraQtICal: the view itself needs no libical.
#pragma once

#include <QAbstractListModel>
#include <QDate>
#include <QStringList>
#include <QTimeZone>
#include <cstddef>
#include <memory>
#include <vector>

#include "hebdora/ical/Calendar.h"
#include "hebdora/qt/HebdoraQtICalExport.h"

namespace hebdora {

class HEBDORAQTICAL_EXPORT CalendarModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(EditScope editScope READ editScope WRITE setEditScope NOTIFY editScopeChanged)

 public:
  // Which occurrences of a recurring series an edit changes.
  enum EditScope {
    ThisOccurrence,  // the one occurrence: it becomes an override of the series
    AllOccurrences,  // the whole series
  };
  Q_ENUM(EditScope)

  // An empty model over the seven days of the current week from
  // QLocale().firstDayOfWeek(), in the system's zone.
  explicit CalendarModel(QObject* parent = nullptr);
  ~CalendarModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QHash<int, QByteArray> roleNames() const override;
  // Events are enabled and selectable, and editable unless their calendar
  // is read-only (ical::Source::ReadOnly).
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // One edit of an event's times:
  // - StartRole (a QDateTime, any zone): moves the event there, keeping its length;
  // - EndRole: its end, the start kept;
  // - AllDayRole: all-day over the days it touches, or (made timed) one hour
  //   from the midnight of its first day unless StartRole and EndRole come with it.
  // setItemData takes them together as one edit (a move into the all-day
  // lane: StartRole and AllDayRole). False, and nothing changes, for another
  // role, an invalid value, an end before the start, a read-only event or an
  // edit the calendar refuses (editFailed says why). The rows are refreshed;
  // an occurrence keeps its uid and its persistent indexes where it stays.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  bool setItemData(const QModelIndex& index, const QMap<int, QVariant>& roles) override;

  // ---- editing ----
  EditScope editScope() const noexcept;
  void setEditScope(EditScope scope);
  // A new event in calendar (an index of calendars().Sources()); its uid,
  // or empty when it is refused (editFailed says why).
  QString createEvent(int calendar, const QDateTime& start, const QDateTime& end, bool allDay,
                      const QString& title);
  // Deletes the event of index (the occurrence or the series, as editScope
  // says). False when it is refused.
  bool removeEvent(const QModelIndex& index);
  // A calendar edited since it was loaded or saved.
  bool isModified() const;
  // Saves every edited calendar (or only calendar), each to its file. False
  // when one was not saved: a file changed on disk since it was read is left
  // as it is (saveConflict), one that cannot be written too (saveFailed).
  bool save(int calendar = -1);

  // ---- calendars ----
  const ical::CalendarSet& calendars() const noexcept;
  // Loads the file at path as one more calendar and refreshes the rows.
  // False when nothing of it could be read; what it could not take (also of
  // a file that loads in part) is reported by problemsReported.
  bool addFile(const QString& path);
  // The same for a text; name names the calendar unless the text carries
  // X-WR-CALNAME, and stands for the file in problems.
  bool addText(const QByteArray& text, const QString& name);
  // Replaces the calendars with set.
  void setCalendars(ical::CalendarSet set);
  // Every problem reported since the calendars were last set, as
  // "file:line: message" lines.
  QStringList problems() const;

  // ---- what is shown ----
  QDate first() const noexcept;
  int days() const noexcept;
  // The occurrences of days days (1 to 366) from first. A date out of the
  // years 1 to 9999 or a count out of range is refused: false, nothing changes.
  bool setRange(const QDate& first, int days);
  QTimeZone timeZone() const;
  // The zone the occurrences are shown in. A zone unknown to the calendar
  // library (or an invalid one) is refused: false, nothing changes. Zones at
  // a whole number of hours from UTC are taken as well as named ones.
  bool setTimeZone(const QTimeZone& zone);
  // Shows what view shows, now and whenever it changes, until follow(nullptr),
  // another follow or the view's destruction: view is a hebdora::WeekView or
  // any object with the properties week (QDate), days (int) and timeZone
  // (QTimeZone) and their NOTIFY signals. False, following nothing, for an
  // object without them.
  bool follow(QObject* view);
  QObject* followed() const noexcept;

  // ---- the last refresh ----
  // The series of which not every occurrence in the range is shown: more
  // than the options allow, or not worked out within the time budget.
  const std::vector<ical::SeriesCut>& cuts() const noexcept;
  // Their uids.
  QStringList cutSeries() const;
  // Occurrences beyond the options' MaxEvents, left out.
  std::size_t leftOut() const noexcept;
  // The limits of a refresh (the zone is timeZone()'s and is ignored here).
  const ical::RangeOptions& options() const noexcept;
  void setOptions(const ical::RangeOptions& options);

 signals:
  // New problems of a load, as "file:line: message" lines.
  void problemsReported(const QStringList& lines);
  // After a refresh that cut series or left occurrences out: a line for each
  // cut series (ical::SeriesCut::Text) and how many occurrences beyond
  // MaxEvents were left out.
  void eventsCut(const QStringList& series, int leftOut);
  // After every refresh of the rows.
  void refreshed();
  void rangeChanged(const QDate& first, int days);
  void timeZoneChanged(const QTimeZone& zone);
  void editScopeChanged(hebdora::CalendarModel::EditScope scope);
  // An edit the calendar refused, with why (an unknown event, a read-only
  // calendar, a series whose rule cannot move so).
  void editFailed(const QString& uid, const QString& message);
  // A save that found file changed on disk since it was read: nothing was
  // written, the edits are kept. The host shows both and decides (reload, or
  // save elsewhere).
  void saveConflict(int calendar, const QString& file, const QString& message);
  void saveFailed(int calendar, const QString& file, const QString& message);

 private:
  class Private;
  std::unique_ptr<Private> const d;
};

}  // namespace hebdora
