// SPDX-License-Identifier: MIT
// A WeekView over a QStandardItemModel week (Monday 12 January 2026, UTC,
// de_DE unless a test sets another locale), 1400x900, and a delegate that
// records what the view hands it for each piece it paints.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <vector>

#include "hebdora/qt/EventDelegate.h"
#include "hebdora/qt/EventRoles.h"
#include "hebdora/qt/WeekView.h"

namespace hebdora::weekview_test {

struct Painted {
  int row = -1;
  QRect rect;
  EventStyleOption::Kind kind = EventStyleOption::Kind::TimedPiece;
  bool continuesBefore = false;
  bool continuesAfter = false;
  bool focused = false;
  bool selected = false;
  QString timeText;
};

class RecordingDelegate : public EventDelegate {
 public:
  using EventDelegate::EventDelegate;
  mutable std::vector<Painted> painted;
  mutable int foreignOptions = 0;  // options that were no EventStyleOption

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    if (const auto* piece = qstyleoption_cast<const EventStyleOption*>(&option)) {
      painted.push_back({index.row(), option.rect, piece->kind, piece->continuesBefore,
                         piece->continuesAfter, bool(option.state & QStyle::State_HasFocus),
                         bool(option.state & QStyle::State_Selected), piece->timeText});
    } else {
      ++foreignOptions;
    }
    EventDelegate::paint(painter, option, index);
  }
};

inline const QDate kMonday(2026, 1, 12);

class WeekViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.setLocale(QLocale(QLocale::German, QLocale::Germany));
    view.setTimeZone(QTimeZone::utc());
    view.setItemDelegate(&delegate);
    view.setModel(&model);
    view.resize(1400, 900);
    view.show();  // the viewport gets its size
    view.setWeek(kMonday);
  }

  // Adds a timed event on day (0 = Monday) from..to, or an all-day one.
  QModelIndex add(const QString& title, int day, QTime from, int dayTo, QTime to,
                  bool allDay = false) {
    auto* item = new QStandardItem(title);
    item->setData(QDateTime(kMonday.addDays(day), from, QTimeZone::utc()), StartRole);
    item->setData(QDateTime(kMonday.addDays(dayTo), to, QTimeZone::utc()), EndRole);
    item->setData(allDay, AllDayRole);
    item->setData(QStringLiteral("Work"), CalendarRole);
    model.appendRow(item);
    return item->index();
  }
  QModelIndex add(const QString& title, int day, QTime from, QTime to) {
    return add(title, day, from, day, to);
  }

  // Paints the view as the screen would and returns what the delegate got.
  std::vector<Painted> paint() {
    delegate.painted.clear();
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    view.viewport()->render(&image);
    return delegate.painted;
  }

  QStandardItemModel model;
  RecordingDelegate delegate;
  WeekView view;
};

}  // namespace hebdora::weekview_test
