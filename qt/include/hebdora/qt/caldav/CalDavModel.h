// SPDX-License-Identifier: MIT
// CalDavModel: the calendars of a hebdora::CalDavClient as an item model for
// hebdora::WeekView (or any view): one row per occurrence in the shown days,
// with the roles and role names of CalendarModel (EventRoles.h).
//
//   hebdora::CalDavClient client;
//   ...                                // server, user, password
//   hebdora::CalDavModel model(&client);
//   model.follow(&view);                // the view's shown days and zone
//   view.setModel(&model);
//   client.discover();
//
// The model asks the client for the shown days (and, through it, a margin
// on each side) whenever they change, once the calendars are discovered
// (or at once, for a client that has them already), and rebuilds its rows from the client's
// resources (pending changes applied) each time they change: after a range is fetched, a sync or a
// write. Each resource is read as its own iCalendar text, so expansion, zones and overrides are
// those of .ics files. CalendarRole is the calendar's display name; ColorRole the event's COLOR,
// else the calendar's colour on the server, else one chosen for its name.
//
// Edits: setData (or setItemData) of StartRole, EndRole and AllDayRole, as
// CalendarModel takes them, change the event's resource, which is queued at
// once with CalDavClient::put on the ETag it was read with. Events of a
// read-only calendar are not editable. A write the server refuses because
// the resource changed there (412) reaches conflict() with both versions;
// the edit stays shown and pending until the host calls
// CalDavClient::resolveConflict.
#pragma once

#include <QAbstractListModel>
#include <QDate>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>
#include <memory>

#include "hebdora/qt/CalendarModel.h"
#include "hebdora/qt/HebdoraQtCalDavExport.h"
#include "hebdora/qt/caldav/CalDavClient.h"

namespace hebdora {

class HEBDORAQTCALDAV_EXPORT CalDavModel : public QAbstractListModel {
  Q_OBJECT

 public:
  // A model over client's enabled calendars; client must outlive it.
  explicit CalDavModel(CalDavClient* client, QObject* parent = nullptr);
  ~CalDavModel() override;
  Q_DISABLE_COPY(CalDavModel)

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QHash<int, QByteArray> roleNames() const override;
  // Enabled and selectable; editable unless the calendar is read-only.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // As CalendarModel::setData and setItemData; a successful edit is queued
  // as a write of the event's resource. False, and nothing changes or is
  // sent, for anything CalendarModel refuses (editFailed says why).
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  bool setItemData(const QModelIndex& index, const QMap<int, QVariant>& roles) override;

  // A new event in the calendar collection calendar (one of the client's,
  // writable), queued as a new resource (CalDavClient::putNew); its uid, or
  // empty when it is refused (editFailed says why).
  QString createEvent(const QUrl& calendar, const QDateTime& start, const QDateTime& end,
                      bool allDay, const QString& title);
  // Deletes the event of index (the occurrence or the series, as editScope
  // says): its resource is written without it, or deleted when nothing is
  // left of it. False when it is refused.
  bool removeEvent(const QModelIndex& index);

  CalDavClient* client() const noexcept;
  // The calendar collection and the resource of a row; empty for an index
  // that is not one of the model's.
  QUrl calendarUrl(const QModelIndex& index) const;
  QUrl resourceUrl(const QModelIndex& index) const;

  // Which occurrences of a series an edit changes (ThisOccurrence by default).
  CalendarModel::EditScope editScope() const noexcept;
  void setEditScope(CalendarModel::EditScope scope);

  // ---- what is shown (as in CalendarModel) ----
  QDate first() const noexcept;
  int days() const noexcept;
  bool setRange(const QDate& first, int days);
  QTimeZone timeZone() const;
  bool setTimeZone(const QTimeZone& zone);
  bool follow(QObject* view);
  QObject* followed() const noexcept;

  // The calendars as read from the client's resources, one source for each
  // resource.
  const ical::CalendarSet& calendars() const noexcept;
  // What could not be read of the resources since the last rebuild.
  QStringList problems() const;

 Q_SIGNALS:
  void refreshed();
  void rangeChanged(const QDate& first, int days);
  void timeZoneChanged(const QTimeZone& zone);
  void editFailed(const QString& uid, const QString& message);
  // An edit refused by the server because the resource changed there: local
  // is the pending change, server the server's version now.
  void conflict(const hebdora::CalDavChange& local, const hebdora::CalDavResource& server);

 private:
  class Private;
  std::unique_ptr<Private> const d;
};

}  // namespace hebdora
