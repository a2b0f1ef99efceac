// SPDX-License-Identifier: MIT
// hebdora::WeekView: a week of dated events from any item model, as a Qt
// item view.
//
// Each row of the model is one event, read through the roles of
// hebdora/qt/EventRoles.h. The view lays the shown days out with the
// toolkit-free layout of hebdora/agenda/Layout.h: overlapping events side by
// side, all-day and multi-day events as bars in a lane above the grid, the
// whole day of 24 hours on a scale that scrolls. It paints each event through
// its item delegate (a hebdora::EventDelegate unless the host sets another)
// and keeps nothing of the model's data beyond the current layout.
//
// Everything is in viewport coordinates, as in Qt's views: at the top the day
// headings and the all-day lane, at the leading side the time labels, both
// fixed; the timed grid scrolls below and beside them. Right-to-left locales
// and layouts mirror the columns.
//
// Date-times that the view hands out (dateTimeAt, dateTimeClicked, ...) are
// in its timeZone(); events of the model may be in any zone and are shown in
// that one.
#pragma once

#include <QAbstractItemView>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>
#include <memory>

#include "hebdora/qt/HebdoraWeekViewExport.h"

class QPagedPaintDevice;
class QMimeData;
class QUndoStack;

namespace hebdora {

class WeekViewPrivate;
class WeekViewAccessible;

class HEBDORAWEEKVIEW_EXPORT WeekView : public QAbstractItemView {
  Q_OBJECT
  Q_PROPERTY(QDate week READ week WRITE setWeek NOTIFY weekChanged)
  Q_PROPERTY(int days READ days WRITE setDays NOTIFY daysChanged)
  Q_PROPERTY(Qt::DayOfWeek firstDayOfWeek READ firstDayOfWeek WRITE setFirstDayOfWeek RESET
                 resetFirstDayOfWeek NOTIFY firstDayOfWeekChanged)
  Q_PROPERTY(QTimeZone timeZone READ timeZone WRITE setTimeZone NOTIFY timeZoneChanged)
  Q_PROPERTY(QTime scrollTime READ scrollTime WRITE setScrollTime NOTIFY scrollTimeChanged)
  Q_PROPERTY(int hourHeight READ hourHeight WRITE setHourHeight NOTIFY hourHeightChanged)
  Q_PROPERTY(QTime workdayStart READ workdayStart WRITE setWorkdayStart NOTIFY workdayStartChanged)
  Q_PROPERTY(QTime workdayEnd READ workdayEnd WRITE setWorkdayEnd NOTIFY workdayEndChanged)
  Q_PROPERTY(bool showWeekNumbers READ showWeekNumbers WRITE setShowWeekNumbers NOTIFY
                 showWeekNumbersChanged)
  Q_PROPERTY(bool showNowLine READ showNowLine WRITE setShowNowLine NOTIFY showNowLineChanged)
  Q_PROPERTY(bool editable READ isEditable WRITE setEditable NOTIFY editableChanged)
  Q_PROPERTY(int snapMinutes READ snapMinutes WRITE setSnapMinutes NOTIFY snapMinutesChanged)

 public:
  // The layout's work so far, for tests and profiling: how many single days
  // and how many all-day lanes were laid out since the view was created.
  struct LayoutStatistics {
    qint64 days = 0;
    qint64 lanes = 0;
  };

  explicit WeekView(QWidget* parent = nullptr);
  ~WeekView() override;

  // The first shown day: always the firstDayOfWeek() on or before the date
  // given to setWeek. Default: the week of today. The shown days stay within
  // the years 1 to 9999: a date beyond shows the first or last week inside.
  QDate week() const;
  // The days shown from week(), 1 to 7 (default 7); others are clamped.
  int days() const;
  void setDays(int days);
  // The locale's first day of the week until set; resetFirstDayOfWeek()
  // returns to following the locale (also over later setLocale calls).
  Qt::DayOfWeek firstDayOfWeek() const;
  void setFirstDayOfWeek(Qt::DayOfWeek day);
  void resetFirstDayOfWeek();
  // The zone events are shown in (default: the system's). An invalid zone is
  // refused with a warning.
  QTimeZone timeZone() const;
  void setTimeZone(const QTimeZone& zone);
  // The time of day at the top of the grid when the view is first shown and
  // whenever it is set (default: workdayStart()). Scrolling does not change
  // it; scrollToTime() scrolls without storing.
  QTime scrollTime() const;
  void setScrollTime(const QTime& time);
  // Device-independent pixels per hour of the grid (16 to 400, default 48).
  // Ctrl+wheel changes it around the pointer.
  int hourHeight() const;
  void setHourHeight(int pixels);
  // The working hours, shaded apart from the rest of the day (default 8:00
  // to 17:00). An invalid time is refused.
  QTime workdayStart() const;
  void setWorkdayStart(const QTime& time);
  QTime workdayEnd() const;
  void setWorkdayEnd(const QTime& time);
  // The ISO week number in the corner above the time labels (default off).
  bool showWeekNumbers() const;
  void setShowWeekNumbers(bool show);
  // A line at the current time in today's column, moved once a minute while
  // today is shown (default on).
  bool showNowLine() const;
  void setShowNowLine(bool show);

  // Editing by pointer and keyboard (default off). When on, events whose
  // flags() have Qt::ItemIsEditable can be moved (drag, Ctrl+arrows) and
  // resized (their edges, Shift+Up/Down); a drag on free grid or the all-day
  // lane, or a double click on free grid, asks for a new event
  // (createRequested); Delete asks to delete the current event
  // (deleteRequested); text/calendar data dropped on the grid is handed out
  // by dropRequested. The view changes the model only through setData of
  // StartRole, EndRole and AllDayRole, one call per changed role.
  bool isEditable() const;
  void setEditable(bool editable);
  // The step of moves and resizes in minutes, 1 to 1440 (default 15); others
  // are clamped. An edit never leaves an event shorter than one step.
  int snapMinutes() const;
  void setSnapMinutes(int minutes);
  // Where each committed edit is pushed as one command (its text such as
  // "Move Review to Tue 10:00"), or null (default). Undo and redo find the
  // event by UidRole (by its persistent index when it has none), so they
  // work across a model reset that keeps the ids. The view does not own it.
  QUndoStack* undoStack() const;
  void setUndoStack(QUndoStack* stack);
  // What a drag of index out of the view carries (a move that leaves the
  // viewport becomes one, copying the event): the model's own mimeData when
  // it offers text/calendar, else a calendar with one VEVENT made of the
  // roles (UID, DTSTART and DTEND in UTC or as dates, SUMMARY, LOCATION) as
  // text/calendar and the title as text/plain. Null for an invalid index.
  // The caller owns it.
  QMimeData* eventMimeData(const QModelIndex& index) const;

  // The day and time on the grid under a viewport point, to the minute;
  // on the all-day lane, midnight of the day under it; invalid elsewhere
  // (headings, time labels, beyond the days).
  Q_INVOKABLE QDateTime dateTimeAt(const QPoint& point) const;
  // Scrolls the grid so that time is at its top (as far as the day allows).
  void scrollToTime(const QTime& time);

  LayoutStatistics layoutStatistics() const;

  // Prints the shown days on one page of device (a QPrinter, a QPdfWriter),
  // laid out for the page rather than copied from the screen: a title with
  // the date range, the day headings, the all-day lane and the hours from
  // the first event to the last (at least the working hours) over the rest
  // of the page, in the view's locale, zone and direction. Texts are
  // measured on the device, at its resolution, and drawn as text; a text
  // too long for its box is made smaller, and one that does not fit even
  // so is numbered in its box and given whole in a list below the grid,
  // which goes on over further pages when it is longer than half the page.
  // False when device is null or cannot be painted on.
  bool print(QPagedPaintDevice* device) const;

  // QAbstractItemView. visualRect is the rectangle of the event's first
  // shown piece (its bar, for an all-day or multi-day event), empty for an
  // event that is not shown; an event on several days of the grid is found
  // by indexAt on each.
  void setModel(QAbstractItemModel* model) override;
  // The events are the rows under index (default: the model's top level).
  void setRootIndex(const QModelIndex& index) override;
  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;

 public Q_SLOTS:
  void setWeek(QDate date);
  void showNextWeek();
  void showPreviousWeek();
  void showToday();
  void reset() override;

 Q_SIGNALS:
  void weekChanged(QDate first);
  void daysChanged(int days);
  void firstDayOfWeekChanged(Qt::DayOfWeek day);
  void timeZoneChanged(const QTimeZone& zone);
  void scrollTimeChanged(QTime time);
  void hourHeightChanged(int pixels);
  void workdayStartChanged(QTime time);
  void workdayEndChanged(QTime time);
  void showWeekNumbersChanged(bool show);
  void showNowLineChanged(bool show);
  // A click on free grid or on the lane: the date-time under the pointer
  // (see dateTimeAt). Clicks on events are clicked(QModelIndex).
  void dateTimeClicked(const QDateTime& dateTime);
  // A context menu asked for by the pointer or the keyboard: the event under
  // it (invalid on free grid), the date-time there (invalid off the grid)
  // and the global position for a menu.
  void contextMenuRequested(const QModelIndex& index, const QDateTime& dateTime,
                            const QPoint& globalPos);
  void editableChanged(bool editable);
  void snapMinutesChanged(int minutes);
  // A range selected on free grid (allDay: the days from start's date up to,
  // not including, end's date), in timeZone(). The view creates nothing.
  void createRequested(const QDateTime& start, const QDateTime& end, bool allDay);
  // Delete pressed on an editable current event. The view deletes nothing.
  void deleteRequested(const QModelIndex& index);
  // text/calendar data dropped at dateTime (see dateTimeAt): each string is
  // one VEVENT as a calendar of its own ("BEGIN:VCALENDAR" ... the source's
  // VTIMEZONEs, the VEVENT ... "END:VCALENDAR"), ready for a calendar parser.
  void dropRequested(const QStringList& events, const QDateTime& dateTime);
  // An edit that the model refused (a setData returned false); the event
  // stays where it was.
  void editRefused(const QModelIndex& index);
  // An edit that the model took: the event's times before and after.
  void editCommitted(const QModelIndex& index, const QDateTime& oldStart, const QDateTime& oldEnd,
                     const QDateTime& newStart, const QDateTime& newEnd);

 protected:
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex& index) const override;
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  void updateGeometries() override;
  void scrollContentsBy(int dx, int dy) override;

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 protected Q_SLOTS:
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles = QList<int>()) override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  friend class WeekViewPrivate;
  friend class WeekViewAccessible;  // the accessibility tree reads the layout
  std::unique_ptr<WeekViewPrivate> d;
  Q_DISABLE_COPY_MOVE(WeekView)
};

}  // namespace hebdora
