// SPDX-License-Identifier: MIT
// WeekView for QML (module Hebdora 1.0): the week of dated events of
// hebdora::WeekView as a QQuickItem, drawn through the scene graph.
//
// The model is any QAbstractItemModel whose rows are events: a C++ model
// (CalendarModel, a QStandardItemModel with the roles of
// hebdora/qt/EventRoles.h) or QML's ListModel. Roles are found by name
// ("title", "start", "end", "allDay", "calendar", "color", "location",
// "uid"), else by the numbers of EventRoles.h. Since a ListElement holds no
// date, start and end may be ISO 8601 texts ("2026-01-12T09:00", or a date
// alone for midnight) and color a colour name or "#rrggbb".
//
// The days are laid out by hebdora/agenda/Layout.h and placed with the
// widget's geometry: day headings and the all-day lane at the top, the time
// labels at the leading side, the 24-hour grid scrolling below them
// (contentY, by wheel or by dragging; Ctrl+wheel and a pinch zoom).
//
// Each event is drawn as a texture painted once and kept while its text,
// colour and size stay the same; eventDelegate replaces that drawing with
// an item of a QML component per shown piece, positioned over it, whose
// context holds the event's roles (title, start, end, allDay, calendar,
// color, location, uid), its row (index) and whether it is current.
#pragma once

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTime>
#include <QTimeZone>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "hebdora/agenda/Layout.h"

namespace hebdora {

class QuickWeekView : public QQuickItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(WeekView)
  Q_PROPERTY(QAbstractItemModel* model READ model WRITE setModel NOTIFY modelChanged)
  Q_PROPERTY(QDate week READ week WRITE setWeek NOTIFY weekChanged)
  Q_PROPERTY(int days READ days WRITE setDays NOTIFY daysChanged)
  Q_PROPERTY(Qt::DayOfWeek firstDayOfWeek READ firstDayOfWeek WRITE setFirstDayOfWeek RESET
                 resetFirstDayOfWeek NOTIFY firstDayOfWeekChanged)
  // The zone events are shown in (default: the system's). QML, which has no
  // QTimeZone values, sets and reads it by its IANA id, timeZoneId
  // ("Europe/Berlin"); an unknown id is refused with a warning.
  Q_PROPERTY(QTimeZone timeZone READ timeZone WRITE setTimeZone NOTIFY timeZoneChanged)
  Q_PROPERTY(QString timeZoneId READ timeZoneId WRITE setTimeZoneId NOTIFY timeZoneChanged)
  Q_PROPERTY(QTime scrollTime READ scrollTime WRITE setScrollTime NOTIFY scrollTimeChanged)
  Q_PROPERTY(int hourHeight READ hourHeight WRITE setHourHeight NOTIFY hourHeightChanged)
  Q_PROPERTY(QTime workdayStart READ workdayStart WRITE setWorkdayStart NOTIFY workdayStartChanged)
  Q_PROPERTY(QTime workdayEnd READ workdayEnd WRITE setWorkdayEnd NOTIFY workdayEndChanged)
  Q_PROPERTY(bool showWeekNumbers READ showWeekNumbers WRITE setShowWeekNumbers NOTIFY
                 showWeekNumbersChanged)
  Q_PROPERTY(bool showNowLine READ showNowLine WRITE setShowNowLine NOTIFY showNowLineChanged)
  Q_PROPERTY(QLocale locale READ locale WRITE setLocale RESET resetLocale NOTIFY localeChanged)
  Q_PROPERTY(QQmlComponent* eventDelegate READ eventDelegate WRITE setEventDelegate NOTIFY
                 eventDelegateChanged)
  // Editing by keyboard (default off): Ctrl+arrows move the current event
  // (a step of snapMinutes, or a day), Shift+Up/Down resize it, Delete asks
  // for its deletion (deleteRequested), a double click on free grid or the
  // lane asks for a new event (createRequested). Only events whose flags()
  // have Qt::ItemIsEditable are changed, through setData of the start and
  // end roles (ISO 8601 texts where the model holds texts).
  Q_PROPERTY(bool editable READ isEditable WRITE setEditable NOTIFY editableChanged)
  Q_PROPERTY(int snapMinutes READ snapMinutes WRITE setSnapMinutes NOTIFY snapMinutesChanged)
  // The row of the current event (-1: none).
  Q_PROPERTY(int currentRow READ currentRow WRITE setCurrentRow NOTIFY currentRowChanged)
  // Grid pixels scrolled out at the top (0 to maximumContentY).
  Q_PROPERTY(qreal contentY READ contentY WRITE setContentY NOTIFY contentYChanged)
  Q_PROPERTY(qreal maximumContentY READ maximumContentY NOTIFY contentYChanged)
  // How many events of the model the shown days hold.
  Q_PROPERTY(int shownEvents READ shownEvents NOTIFY layoutChanged)

 public:
  explicit QuickWeekView(QQuickItem* parent = nullptr);
  ~QuickWeekView() override;

  QAbstractItemModel* model() const;
  void setModel(QAbstractItemModel* model);
  QDate week() const;
  int days() const;
  void setDays(int days);
  Qt::DayOfWeek firstDayOfWeek() const;
  void setFirstDayOfWeek(Qt::DayOfWeek day);
  void resetFirstDayOfWeek();
  QTimeZone timeZone() const;
  void setTimeZone(const QTimeZone& zone);
  QString timeZoneId() const;
  void setTimeZoneId(const QString& id);
  QTime scrollTime() const;
  void setScrollTime(const QTime& time);
  int hourHeight() const;
  void setHourHeight(int pixels);
  QTime workdayStart() const;
  void setWorkdayStart(const QTime& time);
  QTime workdayEnd() const;
  void setWorkdayEnd(const QTime& time);
  bool showWeekNumbers() const;
  void setShowWeekNumbers(bool show);
  bool showNowLine() const;
  void setShowNowLine(bool show);
  QLocale locale() const;
  void setLocale(const QLocale& locale);
  void resetLocale();
  QQmlComponent* eventDelegate() const;
  void setEventDelegate(QQmlComponent* component);
  bool isEditable() const;
  void setEditable(bool editable);
  int snapMinutes() const;
  void setSnapMinutes(int minutes);
  int currentRow() const;
  void setCurrentRow(int row);
  qreal contentY() const;
  void setContentY(qreal pixels);
  qreal maximumContentY() const;
  int shownEvents() const;

  // The day and time under a point of the item, to the minute; midnight of
  // the day on the all-day lane; invalid elsewhere.
  Q_INVOKABLE QDateTime dateTimeAt(const QPointF& point) const;
  // The row of the event under a point, or -1.
  Q_INVOKABLE int rowAt(const QPointF& point) const;
  // The rectangle of the first shown piece of the event of row (its bar for
  // an all-day or long event), empty when it is not shown.
  Q_INVOKABLE QRectF eventRect(int row) const;
  // Every shown piece of the event of row, in day order (bars first).
  Q_INVOKABLE QVariantList eventRects(int row) const;
  // Scrolls so that time is at the top of the grid, without storing it.
  Q_INVOKABLE void scrollToTime(const QTime& time);

 public Q_SLOTS:
  void setWeek(QDate date);
  void showNextWeek();
  void showPreviousWeek();
  void showToday();

 Q_SIGNALS:
  void modelChanged();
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
  void localeChanged();
  void eventDelegateChanged();
  void currentRowChanged(int row);
  void contentYChanged();
  void layoutChanged();
  // A click on an event: its row.
  void clicked(int row);
  // A double click or Enter on an event.
  void activated(int row);
  // A click on free grid or the lane (see dateTimeAt).
  void dateTimeClicked(QDateTime dateTime);
  void editableChanged(bool editable);
  void snapMinutesChanged(int minutes);
  // A new event asked for (allDay: the days from start's date up to, not
  // including, end's date). The view creates nothing.
  void createRequested(QDateTime start, QDateTime end, bool allDay);
  // Delete pressed on an editable current event. The view deletes nothing.
  void deleteRequested(int row);
  // An edit the model took, with the event's times before and after.
  void editCommitted(int row, QDateTime oldStart, QDateTime oldEnd, QDateTime newStart,
                     QDateTime newEnd);
  // An edit the model refused (a setData returned false).
  void editRefused(int row);

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void componentComplete() override;
  void updatePolish() override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;
  void releaseResources() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  struct Private;
  std::unique_ptr<Private> d;
};

}  // namespace hebdora
