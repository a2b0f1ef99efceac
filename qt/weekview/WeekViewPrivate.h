// SPDX-License-Identifier: MIT
// The state behind a WeekView: its settings, the events of the shown days as
// the layout read them from the model, and the layout itself.
#pragma once

#include <QDate>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStaticText>
#include <QTime>
#include <QTimeZone>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Editing.h"
#include "Geometry.h"
#include "hebdora/agenda/Layout.h"
#include "hebdora/qt/WeekView.h"

class QKeyEvent;
class QMouseEvent;
class QPainter;
class QUndoStack;
class QTimer;
class QStyleOptionViewItem;

namespace hebdora {

struct EventStyleOption;
using weekview::Geometry;

class WeekViewPrivate {
 public:
  explicit WeekViewPrivate(WeekView* view);

  // A place the keyboard cursor can be: an event's piece on a day, or a
  // quarter-hour slot of free grid.
  struct Cursor {
    int day = 0;
    int event = -1;    // index into events, or -1 for a slot
    bool bar = false;  // the event's bar in the lane rather than a timed piece
    int minute = 0;    // the slot's first minute, or the piece's start
  };

  WeekView* const q;

  // Settings.
  QDate week;
  QDate anchor;  // the date the week was set by; a new first day aligns it again
  int days = 7;
  std::optional<Qt::DayOfWeek> firstDay;  // set explicitly; else the locale's
  QTimeZone zone = QTimeZone::systemTimeZone();
  bool zoneIsSystem = true;
  QTime scrollTime;  // invalid: follow workdayStart
  int hourHeight = 48;
  QTime workdayStart{8, 0};
  QTime workdayEnd{17, 0};
  bool showWeekNumbers = false;
  bool showNowLine = true;

  // The layout's input: the model's events that touch the shown days, and the
  // row of each; pieces and bars index into events.
  agenda::LayoutOptions options;
  std::vector<agenda::Event> events;
  std::vector<int> rows;
  std::unordered_map<int, int> eventOfRow;
  std::vector<std::vector<agenda::TimedPiece>> dayPieces;  // day is set to the day
  std::vector<agenda::Bar> bars;
  int lanes = 0;
  WeekView::LayoutStatistics statistics;
  QList<QMetaObject::Connection> modelConnections;  // the view's own, beside the base class's

  bool scrolledOnce = false;         // scrollTime applied since the first show
  std::optional<Cursor> slot;        // the cursor on free grid (no current index)
  int cursorDay = 0;                 // the day of the current index's piece
  QTimer* nowTimer = nullptr;        // a child of the view, named "hebdora_nowLineTimer"
  mutable int timeColumnCache = -1;  // for the current font and locale
  // Headings and time labels laid out once (by font and text).
  mutable QHash<QString, QStaticText> labels;
  // Time texts of timed events in the current locale, by start and end.
  struct TimeTextKey {
    qint64 start = 0;
    qint64 end = 0;
    bool operator==(const TimeTextKey& other) const {
      return start == other.start && end == other.end;
    }
    friend size_t qHash(const TimeTextKey& key, size_t seed) {
      return qHashMulti(seed, key.start, key.end);
    }
  };
  mutable QHash<TimeTextKey, QString> timeTexts;

  // ---- Days and time ----
  Qt::DayOfWeek effectiveFirstDay() const;
  agenda::DayRange range() const;
  QDate dateOf(int day) const { return week.addDays(day); }
  int dayOf(QDate date) const;  // -1 when not shown
  QDate today() const;
  // A moment as the wall clock of the zone shown.
  agenda::LocalTime toLocal(const QDateTime& dateTime) const;
  static QDate toDate(agenda::LocalDate date);
  static agenda::LocalDate fromDate(QDate date);
  // Shows the week of date (from its first day on or before it).
  void applyWeek(QDate date, bool emitSignal);

  // ---- Model -> events -> layout ----
  QModelIndex indexOf(int event) const;
  std::optional<agenda::Event> readEvent(int row) const;
  bool isBar(const agenda::Event& event) const;
  // The days of the range on which an event has timed pieces.
  std::vector<int> timedDays(const agenda::Event& event) const;
  void rebuild();
  void layDays(const std::vector<bool>& dirty);
  void layBars();
  void rebuildRowIndex();
  // Removes the events whose flag is set, keeping the others' pieces valid.
  void eraseEvents(const std::vector<bool>& erase);

  // ---- Geometry ----
  Geometry geometry() const;
  int shownLaneRows() const;
  QRect pieceRect(const Geometry& g, const agenda::TimedPiece& piece) const;
  QRect barRect(const Geometry& g, const agenda::Bar& bar) const;
  // Bars of a day beyond the shown lane rows.
  int hiddenBars(int day) const;
  // The bars counted by the "+N" under point, as texts for a tooltip.
  QStringList hiddenBarsAt(const QPoint& point) const;
  const agenda::TimedPiece* firstPiece(int event) const;
  const agenda::Bar* barOf(int event) const;
  int eventAt(const QPoint& point, int* day = nullptr) const;
  // The mark at the top or bottom of a day for its pieces out of view: the
  // first minute of the nearest of them when point is on a mark.
  std::optional<int> markAt(const QPoint& point) const;
  void updateScrollBars();
  void setScroll(int pixels);

  // ---- Texts ----
  QString timeText(const agenda::Event& event) const;  // remembered per start and end
  QString formatTimeText(const agenda::Event& event) const;
  QString timeLabel(int hour) const;
  const QStaticText& label(const QString& text, const QFont& font) const;
  int timeColumnWidth() const;

  // ---- Painting ----
  void paint(QPainter& painter, const QRect& exposed) const;
  void paintPiece(QPainter& painter, const QRect& rect, int event, bool bar, bool continuesBefore,
                  bool continuesAfter, bool focused) const;

  // ---- Keyboard ----
  // The places of a day in keyboard order: its bars, then its timed pieces
  // and free quarter-hour slots in time order.
  std::vector<Cursor> stops(int day) const;
  std::optional<Cursor> cursor() const;
  // The index to make current (invalid for a slot, which is kept here).
  QModelIndex moveTo(const Cursor& cursor);
  QRect slotRect(const Geometry& g, const Cursor& cursor) const;
  bool rightToLeft() const;
  bool movedToSlot = false;  // moveCursor moved the cursor (to a slot or to an event)

  // ---- Editing (Editing.cpp) ----
  bool editable = false;
  int snapMinutes = 15;
  QPointer<QUndoStack> undoStack;
  weekview::EditState edit;
  QPoint pressedAt;                   // the last left press: a release far from it is no click
  QPoint dragPoint;                   // the pointer of the drag in progress
  QTimer* dragScrollTimer = nullptr;  // scrolls while a drag holds the pointer at the grid's edge
  // Scrolls one step towards the pointer when it is near the top or bottom of
  // the grid during a drag (and keeps the timer running while it is).
  void dragScroll();
  // Where a pointer is for an edit: the day under it (clamped to the shown
  // days), whether it is above the grid, and the minute of the grid under it
  // (clamped to the day; 0 above the grid).
  struct Place {
    int day = 0;
    bool lane = false;
    int minute = 0;
  };
  Place placeAt(const QPoint& point) const;
  bool canEdit(const QModelIndex& index) const;
  // What a press at point on event would do: move it, or resize it by an edge.
  weekview::EditState::Mode modeAt(const QPoint& point, int event) const;
  // The times a release at point would give (the range to create, for Create).
  weekview::EventTimes dragTimes(const QPoint& point) const;
  // Sets index's times to wanted through the model; editRefused or
  // editCommitted (and a command on the undo stack) follow.
  bool commitEdit(const QModelIndex& index, const weekview::EventTimes& wanted, bool move);
  // A key of editing (Escape during a drag, Delete, Ctrl/Shift+arrows):
  // handled and accepted, or false for the usual keys.
  bool editKey(QKeyEvent* event);
  // A release that ends a drag (true) rather than a click (false).
  bool finishEdit(QMouseEvent* event);
  void paintEditPreview(QPainter& painter) const;

  // ---- Now line ----
  void updateNowTimer();
};

}  // namespace hebdora
