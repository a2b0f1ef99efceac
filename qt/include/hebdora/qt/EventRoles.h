// SPDX-License-Identifier: MIT
// The roles through which hebdora::WeekView reads events from any
// QAbstractItemModel: one row is one event (columns other than 0 are ignored).
//
//   Qt::DisplayRole   QString    the title
//   StartRole         QDateTime  the first moment (any zone; shown in the view's)
//   EndRole           QDateTime  the moment after the last one
//   AllDayRole        bool       dates only: the days of StartRole up to, not
//                                including, the day of EndRole
//   CalendarRole      QString    the calendar it belongs to
//   ColorRole         QColor     its colour (else one chosen for the calendar)
//   LocationRole      QString    where
//   UidRole           QString    a stable id (uid, '/' and recurrence id for an
//                                occurrence), kept over a model reset
//   Qt::ToolTipRole   QString    the tooltip (else one made of the above)
//
// flags() without Qt::ItemIsEditable makes an event read-only.
//
// A QStandardItemModel needs no adapter:
//
//   QStandardItemModel model;
//   auto* item = new QStandardItem(QStringLiteral("Review"));
//   item->setData(QDateTime(QDate(2026, 1, 12), QTime(9, 0)), hebdora::StartRole);
//   item->setData(QDateTime(QDate(2026, 1, 12), QTime(10, 30)), hebdora::EndRole);
//   model.appendRow(item);  // then view.setModel(&model)
#pragma once
#include <QtCore/qnamespace.h>

#include <QtCore/QByteArray>
#include <QtCore/QHash>

namespace hebdora {

enum EventRole : int {
  StartRole = Qt::UserRole + 0x4800,
  EndRole,
  AllDayRole,
  CalendarRole,
  ColorRole,
  LocationRole,
  UidRole,
};

// The role names that QML and roleNames() use: "title" (Qt::DisplayRole),
// "start", "end", "allDay", "calendar", "color", "location", "uid",
// "toolTip".
inline QHash<int, QByteArray> eventRoleNames() {
  return {{Qt::DisplayRole, "title"}, {StartRole, "start"},       {EndRole, "end"},
          {AllDayRole, "allDay"},     {CalendarRole, "calendar"}, {ColorRole, "color"},
          {LocationRole, "location"}, {UidRole, "uid"},           {Qt::ToolTipRole, "toolTip"}};
}

}  // namespace hebdora
