// SPDX-License-Identifier: MIT
#include "QuickCalendarModel.h"

namespace hebdora {

QuickCalendarModel::QuickCalendarModel(QObject* parent) : CalendarModel(parent) {
  connect(this, &QAbstractItemModel::modelReset, this, &QuickCalendarModel::countChanged);
  connect(this, &QAbstractItemModel::rowsInserted, this, &QuickCalendarModel::countChanged);
  connect(this, &QAbstractItemModel::rowsRemoved, this, &QuickCalendarModel::countChanged);
}

QObject* QuickCalendarModel::view() const { return followed(); }

void QuickCalendarModel::setView(QObject* view) {
  if (view == followed()) return;
  if (!follow(view)) qWarning("Hebdora.CalendarModel: the view has no week, days and timeZone");
  emit viewChanged();
}

int QuickCalendarModel::count() const { return rowCount(); }

bool QuickCalendarModel::addFile(const QVariant& file) {
  const QUrl url = file.toUrl();
  const QString path = url.isLocalFile() ? url.toLocalFile() : file.toString();
  const bool loaded = CalendarModel::addFile(path);
  emit countChanged();
  return loaded;
}

bool QuickCalendarModel::addText(const QString& text, const QString& name) {
  const bool loaded = CalendarModel::addText(text.toUtf8(), name);
  emit countChanged();
  return loaded;
}

void QuickCalendarModel::clear() {
  setCalendars({});
  emit countChanged();
}

}  // namespace hebdora
