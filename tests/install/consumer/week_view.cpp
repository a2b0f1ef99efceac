// SPDX-License-Identifier: MIT
// The week view from an installed Hebdora, over a QStandardItemModel filled
// by hand: the event is shown and found again under its own rectangle.
#include <QApplication>
#include <QStandardItemModel>
#include <cstdio>

#include "hebdora/qt/EventRoles.h"
#include "hebdora/qt/WeekView.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QStandardItemModel model;
  auto* item = new QStandardItem(QStringLiteral("Review"));
  item->setData(QDateTime(QDate(2026, 1, 12), QTime(9, 0)), hebdora::StartRole);
  item->setData(QDateTime(QDate(2026, 1, 12), QTime(10, 30)), hebdora::EndRole);
  model.appendRow(item);
  hebdora::WeekView view;
  view.setModel(&model);
  view.setWeek(QDate(2026, 1, 12));
  view.resize(1000, 700);
  view.show();
  const QRect rect = view.visualRect(item->index());
  const bool ok = !rect.isEmpty() && view.indexAt(rect.center()) == item->index() &&
                  view.dateTimeAt(rect.topLeft()).date() == QDate(2026, 1, 12);
  std::puts(ok ? "weekview: ok" : "weekview: failed");
  return ok ? 0 : 1;
}
