// SPDX-License-Identifier: MIT
// CalDavModel: the calendars of a hebdora::CalDavClient as an item model for
// hebdora::WeekView (or any view): one row per occurrence in the shown days,
// read through the roles of EventRoles.h, as CalendarModel does for files.
#pragma once

#include <QAbstractListModel>
#include <QDate>
#include <QTimeZone>
#include <memory>

#include "hebdora/qt/HebdoraQtCalDavExport.h"

namespace hebdora {

class CalDavClient;

class HEBDORAQTCALDAV_EXPORT CalDavModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit CalDavModel(CalDavClient* client, QObject* parent = nullptr);
  ~CalDavModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QHash<int, QByteArray> roleNames() const override;

  CalDavClient* client() const noexcept;

 private:
  class Private;
  std::unique_ptr<Private> const d;
};

}  // namespace hebdora
