// SPDX-License-Identifier: MIT
// The week view's editing state: a drag in progress (a move, a resize or a
// new range on free grid) and the times an edit would give an event.
#pragma once

#include <QDateTime>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QString>

class QAbstractItemModel;

namespace hebdora::weekview {

// An event's times as the model holds them (StartRole, EndRole, AllDayRole).
struct EventTimes {
  QDateTime start;
  QDateTime end;
  bool allDay = false;
  bool operator==(const EventTimes& other) const {
    return start == other.start && end == other.end && allDay == other.allDay;
  }
};

struct EditState {
  enum class Mode { None, Move, ResizeStart, ResizeEnd, Create };
  Mode mode = Mode::None;
  bool dragging = false;  // the pointer went beyond the start drag distance
  QPoint pressPoint;
  int pressDay = 0;
  int pressMinute = 0;  // on the grid; 0 on the lane
  bool pressInLane = false;
  QPersistentModelIndex index;  // the event moved or resized
  EventTimes original;          // its times when pressed
  EventTimes preview;           // what a release commits (or the range to create)
};

// Reads index's times.
EventTimes timesOf(const QModelIndex& index);

// The row under root whose UidRole is uid, else index when it is still valid.
QModelIndex findEvent(const QAbstractItemModel* model, const QModelIndex& root, const QString& uid,
                      const QPersistentModelIndex& index);

// Gives the event wanted's times: one setData for each role that differs,
// AllDayRole first, then StartRole, then EndRole (index follows the event,
// re-found by uid when the model lost it). When the model refuses one, the
// roles set before are put back and the result is false.
bool applyTimes(QAbstractItemModel* model, const QModelIndex& root, const QString& uid,
                QPersistentModelIndex& index, const EventTimes& wanted);

}  // namespace hebdora::weekview
