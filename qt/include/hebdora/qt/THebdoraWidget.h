// SPDX-License-Identifier: MIT
// THebdoraWidget: the week-calendar control as a QWidget, with Qt properties
// and signals for use from Qt code, Qt Designer and .ui forms.
#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <memory>

#include "hebdora/Hebdora.h"
#include "hebdora/qt/HebdoraQtExport.h"
#include "hebdora/qt/host/ControlWidget.h"
#include "hebdora/qt/host/Convert.h"

class QPagedPaintDevice;

namespace hebdora {

// TDateTime <-> QDateTime in local time (days since 30 December 1899, the
// fraction the time of day); see vclqt::ToQDateTime and vclqt::ToTDateTime.
using vclqt::ToQDateTime;
using vclqt::ToTDateTime;

// A QWidget that owns one THebdora and shows it (see vclqt::ControlWidget for
// how painting, pointer moves, clicks and the hint reach the control).
//
// The Qt properties read the control and write through the control's own
// writers, with the control's effects:
//
//   ApptColor     SetApptColor: a different colour brings one deferred repaint
//   ShowAllUsers  SetShowAll: paints at once, also for an unchanged value
//   ShowUser      SetUser: paints at once, also for an unchanged value
//   DayStart      stored by the writer, which does not paint; the widget then
//                 schedules a repaint, so the form shows it at once
//   DayEnd        the same. The two are checked one by one, since a form sets
//                 them in either order: a DayStart and DayEnd in the same
//                 minute are taken, and each paint reports the empty day to
//                 vclqt's error handler until one of them changes
//   WeekDate      SetWeekDate, then a scheduled repaint, as the week slots below
//   DayDate       read-only: the date of the day under the pointer's last move
//   AppointmentToolTips  the widget's own: see appointmentToolTips()
//
// The property setters never throw: they are called by Qt's meta-object
// system (setProperty, QUiLoader), and nothing may cross into Qt. A value
// that cannot be taken (an invalid QColor or QDateTime, a DayStart or DayEnd
// that is not a time such as "8:00", a WeekDate whose week runs past the
// years 1 to 9999) is refused with a warning and changes nothing; an error of the paint that a
// writer runs goes to vclqt's error handler, and the value stays stored. C++ code that wants those
// errors as exceptions uses control() directly.
//
// Appointments the Qt way: addAppointment() and clearAppointments() never
// throw either. The control's own SetTime and ClearTimes, reached through
// control(), store unchecked and raise a paint's error to the caller (a
// SetTime with a start of "25:00" stores it, and that paint and every later
// one raise vcl::EConvertError until the list is cleared).
//
// Everything else (user colours, hints, MousetoDateTime, Times, the
// control's own events) is reached through control().
//
// Keyboard: the widget takes focus by Tab and by click and then marks the
// current day and, inside it, the current appointment or quarter-hour slot
// (drawn by the widget over the control's picture). Left and Right move the
// current day, Home and End go to the first and last day; Up and Down move
// through the day's shown appointments in time order or, on a day that shows
// none, through the quarter-hour slots from DayStart to DayEnd; PageUp and
// PageDown show the previous and next week; Enter and Space activate the
// current appointment (appointmentActivated) or slot (timeActivated).
// Appointments are named by their index in the control's Times list.
class HEBDORAQT_EXPORT THebdoraWidget : public vclqt::ControlWidget {
  Q_OBJECT
  Q_PROPERTY(QColor ApptColor READ apptColor WRITE setApptColor)
  Q_PROPERTY(bool ShowAllUsers READ showAllUsers WRITE setShowAllUsers)
  Q_PROPERTY(QString ShowUser READ showUser WRITE setShowUser)
  Q_PROPERTY(QString DayStart READ dayStart WRITE setDayStart)
  Q_PROPERTY(QString DayEnd READ dayEnd WRITE setDayEnd)
  Q_PROPERTY(QDateTime WeekDate READ weekDate WRITE setWeekDate)
  Q_PROPERTY(QDateTime DayDate READ dayDate STORED false)
  Q_PROPERTY(bool AppointmentToolTips READ appointmentToolTips WRITE setAppointmentToolTips)

 public:
  // Usable by Qt Designer and QUiLoader. Installs the Qt graphics driver for
  // the control's off-screen bitmap unless a driver is installed already.
  explicit THebdoraWidget(QWidget* parent = nullptr);
  ~THebdoraWidget() override;

  THebdora& control() noexcept;
  const THebdora& control() const noexcept;

  // 700 x 400, the calendar's natural size (columns of 100 pixels).
  QSize sizeHint() const override;

  // Prints the week the control shows now (its size, properties and
  // appointments) on one page of device (a QPrinter, a QPdfWriter), fitted to
  // the page's paintable area by one scale, centred across it at its top,
  // with system colours from the widget's palette. Lines, boxes and texts stay
  // vectors. The control itself is not painted and raises no events (see
  // RenderWeek in WeekExport.h). Returns false, with a warning for a null or
  // unpaintable device and the error passed to vclqt's error handler for a
  // week that cannot be drawn (a DayStart that is not a time, ...).
  bool print(QPagedPaintDevice* device);

  QColor apptColor() const;
  void setApptColor(const QColor& color);
  bool showAllUsers() const;
  void setShowAllUsers(bool value);
  QString showUser() const;
  void setShowUser(const QString& user);
  QString dayStart() const;
  void setDayStart(const QString& text);
  QString dayEnd() const;
  void setDayEnd(const QString& text);
  QDateTime weekDate() const;
  void setWeekDate(const QDateTime& value);
  QDateTime dayDate() const;

  // Adds an appointment on day (0 = Sunday ... 6 = Saturday) from start to
  // end, time texts on the 24-hour clock such as "9:00" and "10:30", with the
  // box's text, the user it belongs to (its colour, the ShowUser filter) and
  // the host's own misc text (overAppt hands it back), then paints as the
  // control's SetTime does. Returns false, with a warning and nothing added,
  // for a day outside 0..6 or a start or end that is not such a time. An
  // appointment that lies outside DayStart..DayEnd or ends before it starts
  // is added but not drawn. Once added it stays, also when the paint fails
  // for another reason (a DayStart written through control() that is not a
  // time, ...): that error goes to vclqt's error handler.
  bool addAppointment(int day, const QString& start, const QString& end, const QString& text,
                      const QString& user = QString(), const QString& misc = QString());
  // Removes every appointment and paints (the control's ClearTimes); a paint
  // error goes to vclqt's error handler.
  void clearAppointments();

  // The first day (Sunday) of the week that WeekDate falls in: the week the
  // control shows, or shows at its next paint. Invalid while WeekDate is not a
  // date of the years 1 to 9999.
  QDate week() const;

  // Off by default, so the tooltip is the control's Hint (while its ShowHint
  // is on). On, the tooltip over an appointment box shows that appointment's
  // time range, text and user; elsewhere the control's Hint as before.
  bool appointmentToolTips() const noexcept;
  void setAppointmentToolTips(bool on);

  // The current day (0 = Sunday ... 6 = Saturday) of keyboard navigation.
  int currentDay() const noexcept;
  // The current appointment, or -1 when there is none or it is no longer
  // shown on the current day. What was made current is the appointment's
  // record, not its index: once the entry at that index of Times holds
  // another record (after a ClearTimes and new SetTime calls, say), nothing
  // is current; the same records listed anew (SetTimes) stay current.
  int currentAppointment() const;
  // The current quarter-hour slot of a day without appointments, or an
  // invalid time.
  QTime currentSlot() const;
  // Makes day (0..6) current and, unless index is -1, the appointment index
  // shown on that day; anything else is refused with a warning. Raises
  // currentChanged when that changes the current position.
  void setCurrent(int day, int index = -1);

 public slots:
  // Week navigation. Each writes WeekDate through the control's writer and
  // asks for the paint that shows it. The next and previous week keep
  // WeekDate's time of day; a week beyond the years 1 to 9999 is refused with
  // a warning and changes nothing.
  void showNextWeek();
  void showPreviousWeek();
  // The week of today's date, with today as the current day.
  void showToday();
  // The week that contains date (WeekDate becomes date at 00:00). An invalid
  // date is refused with a warning, and so is one whose week runs past the
  // years 1 to 9999 (the shown weeks run from Sunday 7 January 1 to Saturday
  // 25 December 9999).
  void setWeek(const QDate& date);

 signals:
  // The shown week changed: first is its Sunday (see week()). Raised after
  // every write that moves WeekDate into another week: the slots, the
  // WeekDate property, and, by the next turn of the event loop after the
  // paint that shows it, a direct SetWeekDate on control(). A write within
  // the same week raises nothing.
  void weekChanged(const QDate& first);
  // The current position moved: day and appointment index (-1 for none,
  // also while a slot is current; see currentSlot()).
  void currentChanged(int day, int index);
  // Enter or Space on the current appointment, or a double click on its box.
  void appointmentActivated(int index);
  // Enter or Space on the current quarter-hour slot: its date and time.
  void timeActivated(const QDateTime& when);
  // A click of the left button (press and release on the widget): the date
  // and time of the position on the quarter-hour grid, from the control's
  // MousetoDateTime; an invalid QDateTime where that position has no time.
  void clicked(const QDateTime& when);
  // The click was on an appointment box (after clicked): the press and the
  // release were both on that box, as a Qt button needs them on itself.
  void appointmentClicked(int index);
  // After every paint of the control that completed (its OnPaint).
  void painted();
  // The pointer came onto an appointment box (OnOverAppt): x is the left edge
  // of its column, y the top of its box, misc the appointment's misc text.
  void overAppt(int x, int y, const QString& misc);
  // The pointer came off the appointment boxes (OnOffAppt).
  void offAppt();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  class Private;
  std::unique_ptr<Private> const d;
};

}  // namespace hebdora
